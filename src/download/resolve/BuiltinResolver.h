#pragma once
// Resolves a page address inside the program, without a resolver service. In this order, the
// first media address found wins:
//   1. the address itself is a media file (a media extension, or a video/audio content type);
//   2. the extractor program (helpers::LocateExtractor), told which JavaScript runtime to use;
//   3. the page's own tags (PageScan), read up to a size limit.
// The page is read while the extractor runs, unless redirects are checked (setRedirectGuard):
// then the extractor starts only after the page's read, so that it never follows a refused one.
// Used by the Download panel directly and by the reelkeep-resolver service for its answers.
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "download/resolve/AddressResolver.h"
#include "download/resolve/ExtractorRun.h"
#include "download/transfer/ExtractorJob.h"

namespace download {

inline constexpr const char* kNeedsExtractor =
    "Cannot find download URL! This address needs a video extractor program; install yt-dlp and "
    "try again.";

struct Resolution {
  bool Found = false;
  ResolverValues Values;        // the media address in MP4 or FLV by its kind, the raw title
  RequestHeaders Headers;       // for the media address
  RequestHeaders AudioHeaders;  // for the sound stream (Values.Audio)
  qint64 ChunkSize = 0;         // range size the extractor asks for (0: none), by stream
  qint64 AudioChunkSize = 0;
  QString Source;               // "direct", "extractor" or "page"
  QString Message;              // for the user when nothing was found; empty: the generic one
  QString Reason;               // what went wrong, for logs
  bool ExtractorError = false;  // nothing found after the extractor ended with its own error
  QString ExtractorReason;      // the extractor's one-line reason when it found nothing
  // The extractor read the address as a playlist of this many entries (0: one video); the
  // values then describe its first entry.
  int PlaylistCount = 0;
  PlaylistInfo Playlist;  // the playlist's title and entries as listed
  ExtractorJob Job;       // what the entry asks beyond a plain transfer
};

// Whether the address's path ends in the extension of a media file.
bool HasMediaExtension(const QUrl& url);
// The title a media file's address gives: its file name without the extension.
QString TitleFromAddress(const QUrl& url);

class BuiltinResolver : public QObject, public AddressResolver {
  Q_OBJECT
 public:
  static constexpr qint64 kDefaultPageLimit = 2 * 1024 * 1024;

  explicit BuiltinResolver(QObject* parent = nullptr);
  ~BuiltinResolver() override;

  void setReadTimeout(int ms) { readTimeoutMs_ = ms; }
  void setExtractorTimeout(int ms) { extractorTimeoutMs_ = ms; }
  int extractorTimeout() const { return extractorTimeoutMs_; }
  // Two streams (picture and sound) may answer, the picture up to `maxHeight` lines (0: no
  // limit). Off: one progressive file, as the resolver service's reply can carry only one.
  void setTwoStreams(bool on, int maxHeight = kDefaultMaxHeight) {
    twoStreams_ = on;
    maxHeight_ = maxHeight;
  }
  // Whether a stream in segments answers (the Download panel's extractor downloader fetches
  // it). Off: such a stream counts as no media address, as for a service whose reply must name a
  // file.
  void setSegmentedStreams(bool on) { segmented_ = on; }
  // The sound alone (M4A), and the subtitle languages wanted, for the next resolutions.
  void setSoundOnly(bool on) { soundOnly_ = on; }
  void setSubtitleLanguages(QStringList languages) { subtitleLanguages_ = std::move(languages); }
  // Whether the caller lists playlists itself: a playlist whose first entry is only listed then
  // answers with its listing alone (Found false). Off: that entry is resolved as the answer.
  void setPlaylists(bool on) { playlists_ = on; }
  // Bytes of a page that are read; the rest is not fetched.
  void setPageLimit(qint64 bytes) { pageLimit_ = bytes; }
  // Longest a page read may take in all (0: only the idle time-out counts).
  void setPageTimeLimit(int ms) { pageTimeLimitMs_ = ms; }
  // Asked before a page read follows a redirect: `verdict` gets an empty text to follow it, or
  // why not, which ends the resolution with nothing found (nothing else is tried for the page).
  // Unset: redirects are followed as the network stack does.
  using RedirectGuard = std::function<void(const QUrl& target, QObject* context,
                                           std::function<void(const QString& refusal)> verdict)>;
  void setRedirectGuard(RedirectGuard guard) { redirectGuard_ = std::move(guard); }

  // Starts a resolution; `done` is called once, later, on this object's thread. Several may run
  // at the same time. The handle stops it (cancel()); it is null once `done` was called.
  QPointer<QObject> resolve(const QString& pageAddress,
                            std::function<void(const Resolution&)> done);
  // Stops a resolution that has not answered yet, its extractor process included; `done` is
  // not called.
  static void cancel(const QPointer<QObject>& handle);

  // resolve() and wait, the window painting but taking no input meanwhile.
  bool Resolve(const QString& pageAddress, ResolverValues* values, QString* message) override;
  Resolution ResolveAndWait(const QString& pageAddress);

  // The request headers that the extractor named for a media address of a recent resolution.
  RequestHeaders HeadersFor(const QString& mediaAddress) const;
  // The range size the extractor asked for with a media address of a recent resolution, 0: none.
  qint64 ChunkSizeFor(const QString& mediaAddress) const { return chunks_.value(mediaAddress); }
  // What an entry of a recent resolution's media address asks beyond a plain transfer.
  ExtractorJob JobFor(const QString& mediaAddress) const;

  // Whether the last resolution found nothing after the extractor ended with its own error
  // (an out-of-date extractor is the likely cause).
  bool LastExtractorError() const { return lastExtractorError_; }

 private:
  friend class ResolveJob;
  void remember(const QString& mediaAddress, const RequestHeaders& headers, qint64 chunkSize);
  void remember(const QString& mediaAddress, const RequestHeaders& headers);
  void rememberJob(const QString& mediaAddress, const ExtractorJob& job);

  QNetworkAccessManager network_;
  int readTimeoutMs_ = 30000;
  int extractorTimeoutMs_ = 30000;
  qint64 pageLimit_ = kDefaultPageLimit;
  int pageTimeLimitMs_ = 0;
  RedirectGuard redirectGuard_;
  bool twoStreams_ = false;
  int maxHeight_ = kDefaultMaxHeight;
  bool segmented_ = false;
  bool soundOnly_ = false;
  bool playlists_ = false;
  QStringList subtitleLanguages_;
  QHash<QString, RequestHeaders> headers_;
  QHash<QString, qint64> chunks_;
  QHash<QString, ExtractorJob> jobs_;
  QStringList jobOrder_;
  QStringList headerOrder_;  // oldest first, so the table stays small
  bool lastExtractorError_ = false;
};

}  // namespace download
