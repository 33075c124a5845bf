/*
 * Composes the extractor's command line, runs it through ExtractorProcess and turns the outcome
 * into an ExtractorResult. The run's handler gives a failed run its reason and passes the output
 * of a successful one to the parser, which looks for a playlist first, then for two separate
 * streams, then for one file. Leading arguments and format are read when the run starts, so they
 * must be set before that.
 */
#include "download/resolve/ExtractorRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

#include "download/resolve/PageScan.h"
#include "platform/Processes.h"

namespace download {

// The extractor tries the choices from left to right. With 720, each of the first three carries
// [height<=720], and b[ext=mp4] without a limit follows before the final b. With 0 the limit is
// empty, so the third choice already is b[ext=mp4] and adding it again would be pointless.
QString TwoStreamFormat(int maxHeight) {
  const QString limit = maxHeight > 0 ? QString("[height<=%1]").arg(maxHeight) : QString();
  QStringList choices = {"bv[ext=mp4][vcodec^=avc1]" + limit + "+ba[ext=m4a]",
                         "bv[ext=mp4]" + limit + "+ba[ext=m4a]", "b[ext=mp4]" + limit};
  if (maxHeight > 0) choices << "b[ext=mp4]";
  choices << "b";
  return choices.join('/');
}

QStringList ExtractorArguments(const QString& pageAddress, const QString& format) {
  return {"--no-playlist",
          "--flat-playlist",
          "--no-warnings",
          "--no-progress",
          "-f",
          format,
          "--dump-single-json",
          "--",
          pageAddress};
}

bool IsSafeRequestHeader(const QByteArray& name, const QByteArray& value) {
  static const QByteArrayList managed = {"host",
                                         "content-length",
                                         "transfer-encoding",
                                         "connection",
                                         "accept-encoding",
                                         "te",
                                         "upgrade",
                                         "keep-alive",
                                         "trailer",
                                         "expect",
                                         "range",
                                         "cache-control",
                                         "pragma",
                                         "proxy-authorization",
                                         "proxy-connection"};
  // The sizes are in bytes, after encoding. An empty value is allowed, an empty name is not.
  if (name.isEmpty() || name.size() > 256 || value.size() > 8192) return false;
  for (const char c : name) {
    const bool token = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       QByteArray("!#$%&'*+-.^_`|~").contains(c);
    if (!token) return false;
  }
  for (const char c : value)
    if (c == '\r' || c == '\n' || c == '\0') return false;
  // The list is in lower case, so "Range" is refused just as "range" is.
  return !managed.contains(name.toLower());
}

namespace {

RequestHeaders headersOf(const QJsonObject& info) {
  RequestHeaders list;
  const QJsonObject headers = info.value("http_headers").toObject();
  for (auto it = headers.begin(); it != headers.end(); ++it) {
    if (!it.value().isString()) continue;
    const QByteArray name = it.key().toLatin1();
    const QByteArray value = it.value().toString().toUtf8();
    // A refused header is left out without failing the result; the others still go with the
    // address.
    if (IsSafeRequestHeader(name, value)) list.append({name, value});
  }
  return list;
}

// The address of one stream (for a segmented one, its manifest's).
QString streamAddress(const QJsonObject& info) { return WebAddress(info.value("url").toString()); }

// Not a plain web transfer: the extractor's own downloader fetches it.
bool segmented(const QJsonObject& info) {
  // A missing protocol counts as https, so such a stream is a plain transfer; "m3u8_native", for
  // one, is not.
  const QString protocol = info.value("protocol").toString("https");
  return protocol != "http" && protocol != "https";
}

// A missing key and the word "none" both mean that the stream lacks this kind of content.
bool hasCodec(const QJsonObject& info, const char* key) {
  const QString codec = info.value(key).toString();
  return !codec.isEmpty() && codec != "none";
}

// A size the extractor names; 0 when missing or not a plausible byte count.
qint64 sizeOf(const QJsonObject& info, const char* key) {
  // A value that is missing or not a number reads as 0. The upper bound also keeps the conversion
  // to qint64 within range.
  const double size = info.value(key).toDouble();
  return size > 0 && size < 1e15 ? qint64(size) : 0;
}

// What a stream's bit rate (kbit/s, "abr", else "tbr") and the duration give, for a size the
// extractor does not name; 0 when either is missing or implausible.
qint64 estimatedSize(const QJsonObject& stream, const QJsonObject& info) {
  double kbps = stream.value("abr").toDouble();
  if (!(kbps > 0)) kbps = stream.value("tbr").toDouble();
  const double seconds = info.value("duration").toDouble();
  if (!(kbps > 0 && kbps < 1e6 && seconds > 0 && seconds < 1e7)) return 0;
  // Kilobits per second become bytes: 128 kbit/s over 60 seconds gives 128 * 1000 / 8 * 60 =
  // 960000.
  return qint64(kbps * 1000.0 / 8.0 * seconds);
}

qint64 chunkSizeOf(const QJsonObject& stream) {
  return sizeOf(stream.value("downloader_options").toObject(), "http_chunk_size");
}

}  // namespace

// Ok is set only once an address is known; each earlier return leaves it false with a Reason. What
// was learnt until then, such as the playlist's listing, stays in the result.
ExtractorResult ParseExtractorOutput(const QByteArray& output) {
  ExtractorResult r;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(output.trimmed(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    r.Reason = "The extractor's output is not a JSON document.";
    return r;
  }
  QJsonObject info = doc.object();
  if (info.value("_type").toString() == "playlist") {
    const QJsonArray entries = info.value("entries").toArray();
    // Filled in before the entries are checked, so that the caller has the listing even when the
    // first entry gives no media address.
    r.PlaylistCount = int(entries.size());
    r.Playlist = ParsePlaylistListing(info);
    if (entries.isEmpty() || !entries.first().isObject()) {
      r.Reason = "The extractor found no video on the page.";
      return r;
    }
    // From here on `info` is the first entry, so the title, the streams and Info below describe
    // that video and not the playlist.
    info = entries.first().toObject();
    const QString type = info.value("_type").toString();
    if (type == "url" || type == "url_transparent") {
      // Listed only: its page is resolved on its own.
      r.FirstEntryListed = true;
      r.Reason = "The playlist's first entry is only listed.";
      return r;
    }
  }
  const QJsonArray formats = info.value("requested_formats").toArray();
  // Any other number of formats, or a top-level url, goes on to the single-file case below.
  if (!info.contains("url") && formats.size() == 2) {
    QJsonObject video;
    QJsonObject audio;
    for (const QJsonValue& f : formats) {
      const QJsonObject o = f.toObject();
      // A format with both codecs, or with neither, matches no side. An object that stays empty
      // names no url, so a pair of two pictures does not pass as picture and sound.
      if (hasCodec(o, "vcodec") && !hasCodec(o, "acodec")) video = o;
      if (hasCodec(o, "acodec") && !hasCodec(o, "vcodec")) audio = o;
    }
    const QString videoAddress = streamAddress(video);
    const QString audioAddress = streamAddress(audio);
    if (videoAddress.isEmpty() || audioAddress.isEmpty()) {
      r.Reason = "The extractor found no picture and sound streams to transfer.";
      return r;
    }
    r.Ok = true;
    r.MediaAddress = videoAddress;
    r.Extension = "mp4";  // what the join writes
    r.Title = info.value("title").toString();
    r.Info = QJsonDocument(info).toJson(QJsonDocument::Compact);
    // One segmented stream is enough to hand over both. AudioAddress and the headers stay empty
    // then, while MediaAddress still names the picture stream; the transfer works from Info.
    if (segmented(video) || segmented(audio)) {
      // The extractor fetches and joins both streams itself.
      r.Segmented = true;
      return r;
    }
    r.AudioAddress = audioAddress;
    r.Headers = headersOf(video);
    r.AudioHeaders = headersOf(audio);
    // The exact size comes first, then the extractor's approximation, then the estimate from bit
    // rate and duration; 0 remains when none is usable.
    r.AudioSize = sizeOf(audio, "filesize");
    if (r.AudioSize <= 0) r.AudioSize = sizeOf(audio, "filesize_approx");
    if (r.AudioSize <= 0) r.AudioSize = estimatedSize(audio, info);
    r.ChunkSize = chunkSizeOf(video);
    r.AudioChunkSize = chunkSizeOf(audio);
    return r;
  }
  const QString address = streamAddress(info);
  if (address.isEmpty()) {
    r.Reason = "The extractor found no single media file to transfer.";
    return r;
  }
  r.Ok = true;
  r.MediaAddress = address;
  r.Extension = info.value("ext").toString().toLower();
  r.Title = info.value("title").toString();
  r.Headers = headersOf(info);
  r.ChunkSize = chunkSizeOf(info);
  r.Info = QJsonDocument(info).toJson(QJsonDocument::Compact);
  r.Segmented = segmented(info);
  // Replaces the extension read above, which describes the stream and not the joined file.
  if (r.Segmented) r.Extension = "mp4";  // what the extractor's join writes
  return r;
}

// The process is a member, so destroying the run also kills a program still at work, and
// `finished` is then not emitted.
ExtractorRun::ExtractorRun(QString program, QString pageAddress, int timeoutMs, QObject* parent)
    : QObject(parent),
      program_(std::move(program)),
      pageAddress_(std::move(pageAddress)),
      timeoutMs_(timeoutMs),
      process_(timeoutMs) {
  connect(&process_, &ExtractorProcess::ended, this, &ExtractorRun::ended);
}

void ExtractorRun::start() {
  // The leading arguments must come first: after the "--" near the end they would be read as
  // addresses.
  process_.start(program_, leadingArguments_ + ExtractorArguments(pageAddress_, format_));
}

void ExtractorRun::ended(const ExtractorOutcome& o) {
  ExtractorResult r;
  // A run killed for time or output has not succeeded either, so those cases are tested before the
  // general failure to keep their own reasons.
  if (!o.Started) {
    r.Reason = "The extractor program could not be started.";
  } else if (o.TimedOut) {
    // Divided as a floating-point number, so 1500 ms reads as 1.5 seconds and 30000 ms as 30.
    r.Reason = QString("The extractor gave no answer within %1 seconds.").arg(timeoutMs_ / 1000.0);
  } else if (o.Overflow) {
    r.Reason = "The extractor's output is too long.";
  } else if (!o.Succeeded) {
    // Its own explanation, when it gave one: the last line of its error output.
    r.Reason = o.Said.isEmpty() ? QString("The extractor failed (exit code %1).").arg(o.ExitCode)
                                : "The extractor failed: " + o.Said;
    // A crash, or a failure without any message, does not count as the extractor's own error.
    r.OwnError = o.NormalExit && !o.Said.isEmpty();
  } else {
    r = ParseExtractorOutput(o.Output);
  }
  emit finished(r);
}

}  // namespace download
