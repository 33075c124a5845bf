#pragma once
// One run of the installed video extractor program for a page address: started with an argument
// vector, bounded in time and output, its single JSON document parsed (never evaluated).
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "download/resolve/ExtractorProcess.h"
#include "download/resolve/PlaylistListing.h"
#include "download/transfer/RequestHeaders.h"

namespace download {

struct ExtractorResult {
  bool Ok = false;
  QString MediaAddress;  // http or https only; the picture-only stream of two
  QString Extension;     // as the extractor names it: "mp4", "flv", "webm"...
  QString Title;
  RequestHeaders Headers;  // what the media address needs sent with it
  QString AudioAddress;    // the sound-only stream when the video comes as two, else empty
  RequestHeaders AudioHeaders;
  qint64 AudioSize = 0;  // the sound stream's size as the extractor knows or guesses it
  // downloader_options.http_chunk_size: the stream is fetched in ranges of this many bytes
  // (0: in one request).
  qint64 ChunkSize = 0;
  qint64 AudioChunkSize = 0;
  QString Reason;         // why there is no media address
  bool OwnError = false;  // the extractor ran and ended with an error message of its own
  // The address is a playlist of this many entries (0: a single video); the rest describes
  // its first entry, unless that entry is only listed (FirstEntryListed: no media address yet).
  int PlaylistCount = 0;
  PlaylistInfo Playlist;  // its title and entries, in order
  bool FirstEntryListed = false;
  // A stream served in segments (HLS, DASH segments...): the extractor's own downloader
  // transfers it, from `Info`, into one file.
  bool Segmented = false;
  QByteArray Info;  // the chosen video's JSON document, as the extractor gave it
};

inline constexpr int kDefaultMaxHeight = 1080;
// One progressive file holding video and audio, MP4 preferred.
inline constexpr const char* kSingleFileFormat = "best[ext=mp4]/best";
// The best sound alone, M4A first; else a file with picture and sound, whose sound is kept.
inline constexpr const char* kSoundOnlyFormat = "ba[ext=m4a]/ba/b[ext=mp4]/b";

// The format selection for HQ: the best picture up to `maxHeight` lines (0: no limit) that plays
// in an MP4, H.264 first, plus the best MP4 sound; else the best single MP4 file (within the
// limit, then any); else what there is.
QString TwoStreamFormat(int maxHeight);

// The arguments for the `format` selection, described as one JSON document; a playlist only
// listed (its entries' pages and titles), so that a channel answers as quickly as a video. "--"
// ends the options, so the address is never read as one.
QStringList ExtractorArguments(const QString& pageAddress,
                               const QString& format = QString::fromLatin1(kSingleFileFormat));

// Reads the extractor's JSON document (a playlist gives its listing and its first entry). Two
// `requested_formats` (picture only and sound only) without a top-level `url` are two streams.
// A format that is not a plain web transfer (its `protocol`) marks the result Segmented.
ExtractorResult ParseExtractorOutput(const QByteArray& output);

// Whether a header named by the extractor may go into a request: a plain token name, a value
// without line breaks, and not one of the headers the transfer itself manages.
bool IsSafeRequestHeader(const QByteArray& name, const QByteArray& value);

class ExtractorRun : public QObject {
  Q_OBJECT
 public:
  ExtractorRun(QString program, QString pageAddress, int timeoutMs, QObject* parent = nullptr);

  // Options put before the extractor's own (which runtime it uses).
  void setLeadingArguments(QStringList arguments) { leadingArguments_ = std::move(arguments); }
  // The format selection asked for; kSingleFileFormat unless set.
  void setFormat(const QString& format) { format_ = format; }

  // Starts the program; `finished` follows exactly once, never from inside start().
  void start();

 signals:
  void finished(const download::ExtractorResult& result);

 private:
  void ended(const ExtractorOutcome& outcome);

  QString program_;
  QString pageAddress_;
  QStringList leadingArguments_;
  int timeoutMs_;
  QString format_ = QString::fromLatin1(kSingleFileFormat);
  ExtractorProcess process_;
};

}  // namespace download
