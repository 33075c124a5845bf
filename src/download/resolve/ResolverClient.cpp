#include "download/resolve/ResolverClient.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "download/resolve/ResolverReply.h"
#include "platform/Config.h"
#include "platform/Proxy.h"

namespace download {

ResolverClient::ResolverClient(QObject* parent) : QObject(parent) {
  platform::UseEnvironmentProxy(manager_);
}

QUrl ResolverClient::RequestUrl(const QString& resolverBase, const QString& pageAddress) {
  const QString text = resolverBase + "getvideourl.php?v=" +
                       QString::fromLatin1(QUrl::toPercentEncoding(pageAddress)) + "&fmt=18";
  return QUrl(text, QUrl::StrictMode);
}

bool ResolverClient::Fetch(const QString& pageAddress, QString* replyText, QString* error) {
  QNetworkRequest request(
      RequestUrl(base_.isEmpty() ? platform::config::ResolverBase() : base_, pageAddress));
  request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kBrowserAgent));
  request.setRawHeader("Accept", "text/html, */*");
  request.setHeader(QNetworkRequest::ContentTypeHeader, "text/html");
  request.setTransferTimeout(readTimeoutMs_);

  QNetworkReply* reply = manager_.get(request);
  QEventLoop loop;
  bool tooLarge = false;
  connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Stop reading as soon as the body (announced or received) passes the limit.
  connect(reply, &QNetworkReply::downloadProgress, reply,
          [reply, &tooLarge](qint64 received, qint64 total) {
            if (tooLarge || (received <= kMaxReplySize && total <= kMaxReplySize)) return;
            tooLarge = true;
            reply->abort();
          });
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  QByteArray body;
  if (!tooLarge && reply->error() == QNetworkReply::NoError) {
    body = reply->read(kMaxReplySize + 1);
    tooLarge = body.size() > kMaxReplySize;
  }
  proxyFailure_ = tooLarge ? QString() : platform::ProxyFailureText(*reply);
  const bool ok =
      !tooLarge && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
  if (ok) {
    if (replyText) *replyText = QString::fromUtf8(body);
  } else if (error) {
    *error = tooLarge                                   ? QString("The reply is too large.")
             : !proxyFailure_.isEmpty()                 ? proxyFailure_
             : reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                        : QString("HTTP status %1").arg(status);
  }
  reply->disconnect(reply);  // the size check refers to this call's locals
  reply->deleteLater();
  return ok;
}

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
