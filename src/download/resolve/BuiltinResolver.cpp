#include "download/resolve/BuiltinResolver.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include "download/resolve/PageScan.h"
#include "download/resolve/ResolverClient.h"
#include "download/resolve/ResolverReply.h"
#include "helpers/HelperLookup.h"

namespace download {
namespace {

constexpr int kRememberedHeaders = 64;

bool isWeb(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

bool isMediaType(const QString& contentType) {
  const QString t = contentType.trimmed().toLower();
  return t.startsWith("video/") || t.startsWith("audio/");
}

bool isFlv(const QString& extension) { return extension.toLower() == "flv"; }

}  // namespace

bool HasMediaExtension(const QUrl& url) {
  static const QStringList extensions = {"mp4", "m4v", "mov",  "flv", "webm", "mkv", "avi",
                                         "wmv", "mpg", "mpeg", "3gp", "ogv",  "ts",  "mp3",
                                         "m4a", "aac", "ogg",  "oga", "opus", "wav", "flac"};
  return extensions.contains(QFileInfo(url.path()).suffix().toLower());
}

QString TitleFromAddress(const QUrl& url) {
  return QFileInfo(url.path(QUrl::FullyDecoded)).completeBaseName();
}

// One resolution: the page request, then the extractor, then the page's tags.
class ResolveJob : public QObject {
 public:
  ResolveJob(BuiltinResolver& owner, QString address, std::function<void(const Resolution&)> done)
      : QObject(&owner), owner_(owner), address_(std::move(address)), done_(std::move(done)) {}

  void start() {
    url_ = QUrl(address_.trimmed(), QUrl::StrictMode);
    if (isWeb(url_) && HasMediaExtension(url_)) {
      QMetaObject::invokeMethod(
          this, [this] { finishDirect(url_, {}); }, Qt::QueuedConnection);
      return;
    }
    if (isWeb(url_))
      fetchPage();
    else
      QMetaObject::invokeMethod(
          this, [this] { runExtractor(); }, Qt::QueuedConnection);
  }

 private:
  void fetchPage() {
    QNetworkRequest request(url_);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kBrowserAgent));
    request.setRawHeader("Accept", "text/html, */*");
    request.setTransferTimeout(owner_.readTimeoutMs_);
    if (owner_.redirectGuard_)
      request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                           QNetworkRequest::UserVerifiedRedirectPolicy);
    reply_ = owner_.network_.get(request);
    if (owner_.redirectGuard_)
      connect(reply_, &QNetworkReply::redirected, this, [this](const QUrl& target) {
        owner_.redirectGuard_(target, this, [this](const QString& refusal) {
          if (ended_ || !reply_) return;
          if (refusal.isEmpty()) {
            emit reply_->redirectAllowed();
            return;
          }
          reasons_ << "Redirect refused: " + refusal;
          Resolution res;
          res.Reason = reasons_.join(' ');
          finish(res);
        });
      });
    if (owner_.pageTimeLimitMs_ > 0)
      QTimer::singleShot(owner_.pageTimeLimitMs_, reply_, [this] {
        if (ended_ || !reply_) return;
        pageOverTime_ = true;
        reply_->abort();
      });
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { checkContentType(); });
    connect(reply_, &QNetworkReply::readyRead, this, [this] { readPage(); });
    connect(reply_, &QNetworkReply::finished, this, [this] { pageFinished(); });
  }

  int status() const { return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

  // A media file served under an address without a media extension.
  void checkContentType() {
    if (ended_ || !reply_ || status() < 200 || status() >= 300) return;
    const QString type = reply_->header(QNetworkRequest::ContentTypeHeader).toString();
    if (!isMediaType(type)) return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    finishDirect(reply->url(), type);
  }

  void readPage() {
    if (ended_ || !reply_) return;
    checkContentType();
    if (!reply_) return;
    page_ += reply_->read(owner_.pageLimit_ - page_.size());
    if (page_.size() >= owner_.pageLimit_) {
      // Enough: the tags that matter stand near the top; the rest is not fetched.
      pageTruncated_ = true;
      reply_->abort();
    }
  }

  void pageFinished() {
    if (ended_ || !reply_) return;
    checkContentType();
    if (!reply_) return;
    if (!pageTruncated_) page_ += reply_->read(owner_.pageLimit_ - page_.size());
    served_ = status() > 0;
    pageOk_ = status() >= 200 && status() < 300 &&
              (reply_->error() == QNetworkReply::NoError || pageTruncated_);
    pageUrl_ = reply_->url();
    if (pageOverTime_)
      reasons_
          << QString("The page took longer than %1 seconds.").arg(owner_.pageTimeLimitMs_ / 1000.0);
    else if (!served_)
      reasons_ << "The page could not be fetched: " + reply_->errorString();
    else if (!pageOk_)
      reasons_ << QString("The page answered with status %1.").arg(status());
    reply_->deleteLater();
    reply_ = nullptr;
    runExtractor();
  }

  void runExtractor() {
    helpers::PrepareExtractorCommand(
        this, owner_.extractorTimeoutMs_,
        [this](const helpers::ExtractorCommand& c) { runExtractor(c); });
  }

  void runExtractor(const helpers::ExtractorCommand& command) {
    if (command.Program.isEmpty()) {
      extractorMissing_ = true;
      reasons_ << "No extractor program is installed.";
      scanPage();
      return;
    }
    auto* run =
        new ExtractorRun(command.Program, address_.trimmed(), owner_.extractorTimeoutMs_, this);
    run->setLeadingArguments(command.LeadingArguments);
    if (owner_.twoStreams_) run->setFormat(TwoStreamFormat(owner_.maxHeight_));
    connect(run, &ExtractorRun::finished, this, [this, run](const ExtractorResult& r) {
      run->deleteLater();
      if (r.Ok) {
        Resolution res;
        res.Found = true;
        res.Source = "extractor";
        (isFlv(r.Extension) ? res.Values.FLV : res.Values.MP4) = r.MediaAddress;
        res.Values.Title = r.Title;
        res.Values.Audio = r.AudioAddress;
        res.Values.AudioSize = r.AudioSize;
        res.Headers = r.Headers;
        res.AudioHeaders = r.AudioHeaders;
        finish(res);
        return;
      }
      extractorError_ = r.OwnError;
      reasons_ << r.Reason;
      scanPage();
    });
    run->start();
  }

  void scanPage() {
    if (pageOk_) {
      const PageFindings f = ScanPage(page_, pageUrl_);
      if (!f.MediaAddress.isEmpty()) {
        Resolution res;
        res.Found = true;
        res.Source = "page";
        const bool flv = isFlv(QFileInfo(QUrl(f.MediaAddress).path()).suffix());
        (flv ? res.Values.FLV : res.Values.MP4) = f.MediaAddress;
        res.Values.Title = f.Title;
        finish(res);
        return;
      }
      reasons_ << "The page names no media file.";
    }
    Resolution res;
    // Without an extractor, a page that answered but names no media needs one, and so does an
    // address the program cannot fetch itself (no scheme, "example.org/video"); when a web page
    // could not be reached at all, the connection is the likelier cause.
    if (extractorMissing_ && (served_ || !isWeb(url_)))
      res.Message = QString::fromLatin1(kNeedsExtractor);
    res.Reason = reasons_.join(' ');
    res.ExtractorError = extractorError_;
    finish(res);
  }

  void finishDirect(const QUrl& url, const QString& contentType) {
    Resolution res;
    res.Found = true;
    res.Source = "direct";
    const bool flv = isFlv(QFileInfo(url.path()).suffix()) ||
                     contentType.trimmed().toLower().startsWith("video/x-flv");
    (flv ? res.Values.FLV : res.Values.MP4) = url.toString(QUrl::FullyEncoded);
    res.Values.Title = TitleFromAddress(url);
    finish(res);
  }

  void finish(Resolution res) {
    if (ended_) return;
    ended_ = true;
    owner_.lastExtractorError_ = res.ExtractorError;
    if (res.Found) {
      res.Values.ReplyText = FormatResolverReply(res.Values);
      owner_.remember(res.Values.MP4.isEmpty() ? res.Values.FLV : res.Values.MP4, res.Headers);
      owner_.remember(res.Values.Audio, res.AudioHeaders);
    }
    if (reply_) {
      reply_->disconnect(this);
      reply_->abort();
      reply_->deleteLater();
      reply_ = nullptr;
    }
    auto done = std::move(done_);
    deleteLater();
    if (done) done(res);
  }

  BuiltinResolver& owner_;
  QString address_;
  std::function<void(const Resolution&)> done_;
  QUrl url_;
  QPointer<QNetworkReply> reply_;
  QByteArray page_;
  QUrl pageUrl_;
  QStringList reasons_;
  bool pageTruncated_ = false;
  bool pageOverTime_ = false;
  bool served_ = false;
  bool pageOk_ = false;
  bool extractorMissing_ = false;
  bool extractorError_ = false;
  bool ended_ = false;
};

BuiltinResolver::BuiltinResolver(QObject* parent) : QObject(parent) {}

BuiltinResolver::~BuiltinResolver() = default;

void BuiltinResolver::resolve(const QString& pageAddress,
                              std::function<void(const Resolution&)> done) {
  auto* job = new ResolveJob(*this, pageAddress, std::move(done));
  job->start();
}

Resolution BuiltinResolver::ResolveAndWait(const QString& pageAddress) {
  Resolution result;
  bool finished = false;
  QEventLoop loop;
  resolve(pageAddress, [&](const Resolution& r) {
    result = r;
    finished = true;
    loop.quit();
  });
  if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
  return result;
}

bool BuiltinResolver::Resolve(const QString& pageAddress, ResolverValues* values,
                              QString* message) {
  const Resolution r = ResolveAndWait(pageAddress);
  if (!r.Found) {
    if (message) *message = r.Message;
    return false;
  }
  *values = r.Values;
  return true;
}

void BuiltinResolver::remember(const QString& mediaAddress, const RequestHeaders& headers) {
  if (mediaAddress.isEmpty()) return;
  headers_.remove(mediaAddress);
  headerOrder_.removeAll(mediaAddress);
  if (headers.isEmpty()) return;
  headers_.insert(mediaAddress, headers);
  headerOrder_.append(mediaAddress);
  while (headerOrder_.size() > kRememberedHeaders) headers_.remove(headerOrder_.takeFirst());
}

RequestHeaders BuiltinResolver::HeadersFor(const QString& mediaAddress) const {
  return headers_.value(mediaAddress);
}

}  // namespace download
