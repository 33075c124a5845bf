/*
 * Requests a page's video values from the resolver service over HTTP and limits how much of a
 * reply is accepted. fetch does the work and reports through a callback; Fetch wraps it in a local
 * event loop, and Resolve adds the parsing of the tagged reply. proxyFailure_ is shared by all
 * requests and describes the one that finished last, which is how Resolve learns of a proxy
 * problem after Fetch returns.
 */
#include "download/resolve/ResolverClient.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>

#include "download/resolve/ResolverReply.h"
#include "platform/Config.h"
#include "platform/Proxy.h"

namespace download {

ResolverClient::ResolverClient(QObject* parent) : QObject(parent) {
  platform::UseEnvironmentProxy(manager_);
}

QUrl ResolverClient::RequestUrl(const QString& resolverBase, const QString& pageAddress) {
  // A page address containing "a&fmt=22" is sent as "a%26fmt%3D22" and so stays inside the v
  // parameter.
  const QString text = resolverBase + "getvideourl.php?v=" +
                       QString::fromLatin1(QUrl::toPercentEncoding(pageAddress)) + "&fmt=18";
  return QUrl(text, QUrl::StrictMode);
}

void ResolverClient::fetch(const QString& pageAddress, Fetched done) {
  QNetworkRequest request(
      RequestUrl(base_.isEmpty() ? platform::config::ResolverBase() : base_, pageAddress));
  request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kBrowserAgent));
  request.setRawHeader("Accept", "text/html, */*");
  request.setHeader(QNetworkRequest::ContentTypeHeader, "text/html");
  request.setTransferTimeout(readTimeoutMs_);

  QNetworkReply* reply = manager_.get(request);
  // Both handlers run after fetch has returned, so the flag they share must live on the heap.
  auto tooLarge = std::make_shared<bool>(false);
  // Stop reading as soon as the body (announced or received) passes the limit.
  connect(reply, &QNetworkReply::downloadProgress, reply,
          [reply, tooLarge](qint64 received, qint64 total) {
            // An unannounced length is reported as -1 and passes this test, leaving the received
            // count to decide. Once the flag is set, later progress is ignored and abort is not
            // repeated.
            if (*tooLarge || (received <= kMaxReplySize && total <= kMaxReplySize)) return;
            *tooLarge = true;
            // abort emits finished before it returns, so the flag has to be set first for that
            // handler to see why the request ended.
            reply->abort();
          });
  connect(reply, &QNetworkReply::finished, this, [this, reply, tooLarge, done = std::move(done)] {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray body;
    bool large = *tooLarge;
    if (!large && reply->error() == QNetworkReply::NoError) {
      // Reading one byte past the limit tells a full reply from an oversized one: 65536 bytes are
      // accepted, 65537 are not.
      body = reply->read(kMaxReplySize + 1);
      large = body.size() > kMaxReplySize;
    }
    proxyFailure_ = large ? QString() : platform::ProxyFailureText(*reply);
    const bool ok =
        !large && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    // Size is checked first because an aborted reply also carries a network error, whose text
    // would hide the real reason.
    const QString error = ok                         ? QString()
                          : large                    ? QString("The reply is too large.")
                          : !proxyFailure_.isEmpty() ? proxyFailure_
                          : reply->error() != QNetworkReply::NoError
                              ? reply->errorString()
                              : QString("HTTP status %1").arg(status);
    reply->disconnect();
    // The reply is still emitting its signal here, so it can only be deleted once control is back
    // in the event loop.
    reply->deleteLater();
    if (done) done(ok, ok ? QString::fromUtf8(body) : QString(), error);
  });
}

bool ResolverClient::Fetch(const QString& pageAddress, QString* replyText, QString* error) {
  QEventLoop loop;
  bool finished = false;
  bool ok = false;
  // Capturing locals by reference works because Fetch waits for this callback before it returns.
  fetch(pageAddress, [&](bool fetched, const QString& text, const QString& why) {
    finished = true;
    ok = fetched;
    if (ok && replyText) *replyText = text;
    if (!ok && error) *error = why;
    loop.quit();
  });
  // Quitting a loop that has not started has no effect, so entering it after the callback has
  // already run would wait with nothing left to end it.
  if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
  return ok;
}

// `values` must not be null and is written only on success; `message` may be null.
bool ResolverClient::Resolve(const QString& pageAddress, ResolverValues* values, QString* message) {
  QString reply;
  if (!Fetch(pageAddress, &reply)) {
    // A proxy in the way is named; other failures keep the generic message.
    if (message) *message = proxyFailure_;
    return false;
  }
  *values = ReplyValues(reply);
  return true;
}

}  // namespace download
