/*
 * Turns a page address into a media address, asynchronously, with one self-deleting job per
 * request. An address with a media extension is answered as it stands. For other web addresses the
 * page is fetched and the extractor run, and the first to yield a media address ends the job; an
 * address that is not http or https goes to the extractor alone. The page's tags are read once the
 * extractor has found nothing and the page fetch is over. On success the job leaves request
 * headers, chunk sizes and extractor jobs with the resolver, keyed by media address, for the later
 * transfer.
 */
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
#include "platform/Proxy.h"

namespace download {
namespace {

// Caps the header table and the job table separately; past it the entry stored longest ago is
// dropped.
constexpr int kRememberedHeaders = 64;

// An address without a scheme, such as "example.org/video", fails here, which sends it to the
// extractor without a page fetch.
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

// Looks at the path alone, so "/a/clip.MP4?id=7" counts as mp4, while "/watch?file=clip.mp4" does
// not.
bool HasMediaExtension(const QUrl& url) {
  static const QStringList extensions = {"mp4", "m4v", "mov",  "flv", "webm", "mkv", "avi",
                                         "wmv", "mpg", "mpeg", "3gp", "ogv",  "ts",  "mp3",
                                         "m4a", "aac", "ogg",  "oga", "opus", "wav", "flac"};
  return extensions.contains(QFileInfo(url.path()).suffix().toLower());
}

// Cuts at the last dot and decodes percent signs: "/a/my%20clip.v2.mp4" gives "my clip.v2".
QString TitleFromAddress(const QUrl& url) {
  return QFileInfo(url.path(QUrl::FullyDecoded)).completeBaseName();
}

// One resolution: the page request and the extractor, then the page's tags.
class ResolveJob : public QObject {
 public:
  // Sound only, playlists and subtitle languages are copied, so changing them on the resolver does
  // not affect a running job. The other settings are read from the owner when a step needs them.
  // As a child of the owner the job cannot outlive it.
  ResolveJob(BuiltinResolver& owner, QString address, std::function<void(const Resolution&)> done)
      : QObject(&owner),
        owner_(owner),
        address_(std::move(address)),
        done_(std::move(done)),
        soundOnly_(owner.soundOnly_),
        playlists_(owner.playlists_),
        languages_(owner.subtitleLanguages_) {}
  ~ResolveJob() override {
    // A cancelled job: the extractor run (a child) ends its process; the request ends here.
    if (reply_) {
      // Disconnected first because abort() emits finished() at once, which would otherwise call
      // pageFinished() on a job being destroyed.
      reply_->disconnect(this);
      reply_->abort();
      reply_->deleteLater();
    }
  }

  void start() {
    url_ = QUrl(address_.trimmed(), QUrl::StrictMode);
    if (isWeb(url_) && HasMediaExtension(url_)) {
      // Queued, so the caller has its handle before the answer arrives; if the job is deleted
      // first, Qt drops the call.
      QMetaObject::invokeMethod(
          this, [this] { finishDirect(url_, {}); }, Qt::QueuedConnection);
      return;
    }
    if (!isWeb(url_)) {
      // No page will come, so afterExtractor() must not wait for one. pageOk_ stays false, and
      // scanPage() then just reports the failure.
      pageDone_ = true;
      QMetaObject::invokeMethod(
          this, [this] { runExtractor(); }, Qt::QueuedConnection);
      return;
    }
    fetchPage();
    // The page is needed only if the extractor finds nothing, so both run at once; where
    // redirects are checked, the extractor waits for the page, or it would follow them itself.
    if (!owner_.redirectGuard_) runExtractor();
  }

 private:
  void fetchPage() {
    QNetworkRequest request(url_);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kBrowserAgent));
    request.setRawHeader("Accept", "text/html, */*");
    // This limit is on silence between bytes; a page that trickles in can outlast it, which is
    // what pageTimeLimitMs_ below bounds.
    request.setTransferTimeout(owner_.readTimeoutMs_);
    if (owner_.redirectGuard_)
      request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                           QNetworkRequest::UserVerifiedRedirectPolicy);
    reply_ = owner_.network_.get(request);
    if (owner_.redirectGuard_)
      connect(reply_, &QNetworkReply::redirected, this, [this](const QUrl& target) {
        // The guard may answer later, when the job has ended or the reply is gone, hence the check
        // inside. An empty refusal means allowed: the reply stands still at the redirect until
        // redirectAllowed() is emitted. A refusal ends the whole job, so the extractor does not
        // get the address either.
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
        // The timer belongs to the reply and dies with it. The flag is set before abort() because
        // pageFinished() runs inside that call and reads it to word the reason.
        if (ended_ || !reply_) return;
        pageOverTime_ = true;
        reply_->abort();
      });
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { checkContentType(); });
    connect(reply_, &QNetworkReply::readyRead, this, [this] { readPage(); });
    connect(reply_, &QNetworkReply::finished, this, [this] { pageFinished(); });
  }

  // Gives 0 when no HTTP answer has arrived. reply_ must not be null.
  int status() const { return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

  // A media file served under an address without a media extension.
  void checkContentType() {
    if (ended_ || !reply_ || status() < 200 || status() >= 300) return;
    const QString type = reply_->header(QNetworkRequest::ContentTypeHeader).toString();
    if (!isMediaType(type)) return;
    QNetworkReply* reply = reply_;
    // Clearing reply_ tells readPage() and pageFinished(), which call this method first, that the
    // job has been answered and they must stop. The local pointer stays usable below, since
    // deleteLater() waits for the event loop.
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
    // Reads no more than the room left: with a limit of 1000 bytes and 900 held, at most 100.
    page_ += reply_->read(owner_.pageLimit_ - page_.size());
    if (page_.size() >= owner_.pageLimit_) {
      // Enough: the tags that matter stand near the top; the rest is not fetched.
      pageTruncated_ = true;
      // Runs pageFinished() before returning. pageTruncated_ is already set, so the cancel error
      // this causes still counts as a good page.
      reply_->abort();
    }
  }

  void pageFinished() {
    if (ended_ || !reply_) return;
    checkContentType();
    if (!reply_) return;
    // Picks up what arrived after the last readyRead().
    if (!pageTruncated_) page_ += reply_->read(owner_.pageLimit_ - page_.size());
    // A proxy's own answer (407) is no answer of the page.
    proxyFailure_ = platform::ProxyFailureText(*reply_);
    // served_ means the site answered at all, pageOk_ that its content can be scanned. A 404 sets
    // the first and not the second; a 200 cut off by the time limit does the same.
    served_ = status() > 0 && proxyFailure_.isEmpty();
    pageOk_ = status() >= 200 && status() < 300 &&
              (reply_->error() == QNetworkReply::NoError || pageTruncated_);
    pageUrl_ = reply_->url();
    if (pageOverTime_)
      reasons_
          << QString("The page took longer than %1 seconds.").arg(owner_.pageTimeLimitMs_ / 1000.0);
    else if (!served_)
      reasons_ << "The page could not be fetched: " +
                      (proxyFailure_.isEmpty() ? reply_->errorString() : proxyFailure_);
    else if (!pageOk_)
      reasons_ << QString("The page answered with status %1.").arg(status());
    reply_->deleteLater();
    reply_ = nullptr;
    pageDone_ = true;
    // With a redirect guard the extractor has waited for this point and starts even if the page
    // failed. Otherwise whichever of page and extractor ends last calls scanPage(), so it runs
    // once.
    if (!extractorStarted_)
      runExtractor();
    else if (extractorEnded_)
      scanPage();
  }

  // The extractor found nothing: the page's own tags, once the page is in.
  void afterExtractor() {
    extractorEnded_ = true;
    if (pageDone_) scanPage();
  }

  void runExtractor() {
    // Set before the command is asked for, so that pageFinished() does not start a second run
    // while the lookup is pending.
    extractorStarted_ = true;
    helpers::PrepareExtractorCommand(
        this, owner_.extractorTimeoutMs_,
        [this](const helpers::ExtractorCommand& c) { runExtractor(c); });
  }

  void runExtractor(const helpers::ExtractorCommand& command) {
    if (command.Program.isEmpty()) {
      extractorMissing_ = true;
      reasons_ << "No extractor program is installed.";
      afterExtractor();
      return;
    }
    // Kept for a possible second run on a playlist's first entry.
    command_ = command;
    runExtractorOn(address_.trimmed());
  }

  void runExtractorOn(const QString& address) {
    const helpers::ExtractorCommand& command = command_;
    // A child of the job, so deleting the job deletes the run too.
    auto* run = new ExtractorRun(command.Program, address, owner_.extractorTimeoutMs_, this);
    run->setLeadingArguments(command.LeadingArguments);
    if (soundOnly_)
      run->setFormat(QString::fromLatin1(kSoundOnlyFormat));
    else if (owner_.twoStreams_)
      run->setFormat(TwoStreamFormat(owner_.maxHeight_));
    connect(run, &ExtractorRun::finished, this, [this, run](const ExtractorResult& r) {
      run->deleteLater();
      if (ended_) return;
      // An address that yields a listing instead of a stream. The test for an empty playlist_ lets
      // this happen once: if the first entry comes back as a listing too, it is treated as a
      // failure and not followed further.
      if (!r.Ok && r.FirstEntryListed && r.Playlist.Ok && playlist_.Items.isEmpty()) {
        playlistCount_ = r.PlaylistCount;
        playlist_ = r.Playlist;
        if (playlists_) {
          // The caller asks about the playlist before any entry is resolved.
          Resolution res;
          res.Source = "extractor";
          res.Reason = r.Reason;
          res.PlaylistCount = playlistCount_;
          res.Playlist = playlist_;
          finish(res);
          return;
        }
        runExtractorOn(playlist_.Items.first().Address);
        return;
      }
      // The caller has not enabled segmented streams, so this find counts as none and the page's
      // tags get their turn.
      if (r.Ok && r.Segmented && !owner_.segmented_) {
        reasons_ << "The extractor found only a stream in segments.";
        afterExtractor();
        return;
      }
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
        res.ChunkSize = r.ChunkSize;
        res.AudioChunkSize = r.AudioChunkSize;
        // The first entry of a listed playlist answers for the playlist.
        const bool listed = !playlist_.Items.isEmpty();
        // After a second run r describes the single entry, so count and listing come from the
        // first run.
        res.PlaylistCount = listed ? playlistCount_ : r.PlaylistCount;
        res.Playlist = listed ? playlist_ : r.Playlist;
        res.Job.Info = r.Info;
        res.Job.Segmented = r.Segmented;
        finish(res);
        return;
      }
      // Held back until scanPage(), because the page may still supply a media address and make the
      // error irrelevant.
      extractorError_ = r.OwnError;
      extractorReason_ = r.Reason;
      reasons_ << r.Reason;
      afterExtractor();
    });
    run->start();
  }

  // Last resort, called when both page and extractor are done. It ends the job either way.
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
    // Message is for the user and stays empty when neither case below applies; Reason collects
    // what each step reported.
    Resolution res;
    // Without an extractor, a page that answered but names no media needs one, and so does an
    // address the program cannot fetch itself (no scheme, "example.org/video"); when a web page
    // could not be reached at all, the connection is the likelier cause.
    if (extractorMissing_ && (served_ || !isWeb(url_)))
      res.Message = QString::fromLatin1(kNeedsExtractor);
    else if (!proxyFailure_.isEmpty())
      res.Message = proxyFailure_;
    res.Reason = reasons_.join(' ');
    res.ExtractorError = extractorError_;
    res.ExtractorReason = extractorReason_;
    finish(res);
  }

  void finishDirect(const QUrl& url, const QString& contentType) {
    Resolution res;
    res.Found = true;
    res.Source = "direct";
    // Either sign is enough: an address without an extension is still FLV if served as
    // "video/x-flv". From start() the type is empty and the suffix decides.
    const bool flv = isFlv(QFileInfo(url.path()).suffix()) ||
                     contentType.trimmed().toLower().startsWith("video/x-flv");
    (flv ? res.Values.FLV : res.Values.MP4) = url.toString(QUrl::FullyEncoded);
    res.Values.Title = TitleFromAddress(url);
    finish(res);
  }

  // Every outcome passes through here, and ended_ makes the first one count; late answers from the
  // page, guard or extractor are ignored.
  void finish(Resolution res) {
    if (ended_) return;
    ended_ = true;
    owner_.lastExtractorError_ = res.ExtractorError;
    if (res.Found) {
      res.Values.SoundOnly = soundOnly_;
      res.Job.SoundOnly = soundOnly_;
      res.Job.SubtitleLanguages = languages_;
      res.Values.ReplyText = FormatResolverReply(res.Values);
      const QString media = res.Values.MP4.isEmpty() ? res.Values.FLV : res.Values.MP4;
      // Stored before the callback runs, so the caller can ask HeadersFor() and JobFor() from
      // inside it.
      owner_.remember(media, res.Headers, res.ChunkSize);
      owner_.remember(res.Values.Audio, res.AudioHeaders, res.AudioChunkSize);
      owner_.rememberJob(ResolvedFromValues(res.Values).MediaAddress, res.Job);
    }
    if (reply_) {
      reply_->disconnect(this);
      reply_->abort();
      reply_->deleteLater();
      reply_ = nullptr;
    }
    // Moved to a local so it does not depend on the job's lifetime. The job is deleted later and
    // not here, because callers such as readPage() still look at its members after this returns.
    auto done = std::move(done_);
    deleteLater();
    if (done) done(res);
  }

  BuiltinResolver& owner_;
  QString address_;
  std::function<void(const Resolution&)> done_;
  bool soundOnly_;         // as asked when GO was pressed
  bool playlists_;         // a listed playlist answers with its listing
  QStringList languages_;  // the subtitles wanted
  QUrl url_;
  helpers::ExtractorCommand command_;
  PlaylistInfo playlist_;  // the listing, when the first entry is resolved on its own
  int playlistCount_ = 0;
  QPointer<QNetworkReply> reply_;
  // Holds at most pageLimit_ bytes.
  QByteArray page_;
  QUrl pageUrl_;
  // One sentence per failed step, in order of occurrence, joined with spaces for
  // Resolution::Reason.
  QStringList reasons_;
  QString proxyFailure_;  // the page fetch's failure when the proxy caused it
  QString extractorReason_;
  bool pageTruncated_ = false;
  bool pageOverTime_ = false;
  bool served_ = false;
  bool pageOk_ = false;
  bool extractorMissing_ = false;
  bool extractorError_ = false;
  bool pageDone_ = false;  // the page is in, or was not to be fetched
  bool extractorStarted_ = false;
  bool extractorEnded_ = false;  // it ran and found nothing
  bool ended_ = false;
};

BuiltinResolver::BuiltinResolver(QObject* parent) : QObject(parent) {
  platform::UseEnvironmentProxy(network_);
}

BuiltinResolver::~BuiltinResolver() = default;

// The handle turns null once the job has deleted itself, so it may be kept past the answer.
QPointer<QObject> BuiltinResolver::resolve(const QString& pageAddress,
                                           std::function<void(const Resolution&)> done) {
  auto* job = new ResolveJob(*this, pageAddress, std::move(done));
  job->start();
  return job;
}

// Deletes at once and without calling `done`. A handle whose job is gone is null, and deleting
// null does nothing.
void BuiltinResolver::cancel(const QPointer<QObject>& handle) { delete handle.data(); }

Resolution BuiltinResolver::ResolveAndWait(const QString& pageAddress) {
  Resolution result;
  bool finished = false;
  QEventLoop loop;
  resolve(pageAddress, [&](const Resolution& r) {
    result = r;
    finished = true;
    loop.quit();
  });
  // Quitting a loop that has not started has no effect, so an answer given inside resolve() must
  // skip exec(). While waiting, painting, timers and network go on, but clicks and keys are held
  // back.
  if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
  return result;
}

// `message` may be null, `values` may not; `values` is left untouched on failure.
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

void BuiltinResolver::remember(const QString& mediaAddress, const RequestHeaders& headers,
                               qint64 chunkSize) {
  if (mediaAddress.isEmpty()) return;
  // Forgetting the address first drops stale headers and makes a repeated address the newest in
  // the order. With nothing to store it stays forgotten.
  headers_.remove(mediaAddress);
  chunks_.remove(mediaAddress);
  headerOrder_.removeAll(mediaAddress);
  if (headers.isEmpty() && chunkSize <= 0) return;
  // Stored even when empty, if there is a chunk size, so headers_ and headerOrder_ hold the same
  // addresses.
  headers_.insert(mediaAddress, headers);
  if (chunkSize > 0) chunks_.insert(mediaAddress, chunkSize);
  headerOrder_.append(mediaAddress);
  while (headerOrder_.size() > kRememberedHeaders) {
    const QString oldest = headerOrder_.takeFirst();
    headers_.remove(oldest);
    chunks_.remove(oldest);
  }
}

// Same scheme as remember(), with its own order list; an empty job just erases the earlier one.
void BuiltinResolver::rememberJob(const QString& mediaAddress, const ExtractorJob& job) {
  if (mediaAddress.isEmpty()) return;
  jobs_.remove(mediaAddress);
  jobOrder_.removeAll(mediaAddress);
  if (job.empty()) return;
  jobs_.insert(mediaAddress, job);
  jobOrder_.append(mediaAddress);
  while (jobOrder_.size() > kRememberedHeaders) jobs_.remove(jobOrder_.takeFirst());
}

// An unknown or dropped address gives a default-constructed job. Looking one up does not renew its
// place in the order.
ExtractorJob BuiltinResolver::JobFor(const QString& mediaAddress) const {
  return jobs_.value(mediaAddress);
}

RequestHeaders BuiltinResolver::HeadersFor(const QString& mediaAddress) const {
  return headers_.value(mediaAddress);
}

}  // namespace download
