/*
 * Turns a typed language list into codes, and reads subtitle sources and sound tags out of the
 * extractor's JSON document. Each reader parses the document anew, and no state is shared between
 * calls. Input that cannot be parsed becomes an empty object, so the lookups yield empty values
 * instead of errors. Addresses go through WebAddress(), and an empty result counts as no address.
 */
#include "download/transfer/ExtractorJob.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "download/resolve/PageScan.h"

namespace download {

QStringList SubtitleLanguageList(const QString& text) {
  static const QRegularExpression separators("[,\\s]+");
  // The first character must be a letter or digit, so a part such as "-x" is dropped; a code has
  // at most 35 characters.
  static const QRegularExpression code("^[a-z0-9][a-z0-9-]{0,34}$");
  QStringList codes;
  for (const QString& part : text.toLower().split(separators, Qt::SkipEmptyParts))
    if (code.match(part).hasMatch() && !codes.contains(part)) codes << part;
  return codes;
}

namespace {

QJsonObject objectOf(const QByteArray& info) { return QJsonDocument::fromJson(info).object(); }

// The best usable format of one language's list; empty Address when none.
SubtitleSource pick(const QJsonArray& formats) {
  static const QStringList preferred = {"vtt", "srt", "ass", "ssa", "ttml"};
  SubtitleSource best;
  int bestRank = 1000;
  for (const QJsonValue& v : formats) {
    const QJsonObject f = v.toObject();
    const QString address = WebAddress(f.value("url").toString());
    if (address.isEmpty()) continue;
    const QString ext = f.value("ext").toString().toLower();
    // Listed formats rank 0 to 4 and others 100, all below the starting 1000. An unlisted format
    // therefore wins only without a listed one, and the strict comparison keeps the first of equal
    // rank.
    const int rank = preferred.contains(ext) ? int(preferred.indexOf(ext)) : 100;
    if (rank < bestRank) {
      bestRank = rank;
      best.Address = address;
      best.Extension = ext;
    }
  }
  return best;
}

}  // namespace

QList<SubtitleSource> ChooseSubtitles(const QByteArray& info, const QStringList& languages) {
  const QJsonObject o = objectOf(info);
  const QJsonObject own = o.value("subtitles").toObject();
  const QJsonObject automatic = o.value("automatic_captions").toObject();
  QList<SubtitleSource> chosen;
  for (const QString& language : languages) {
    SubtitleSource s = pick(own.value(language).toArray());
    // Also reached when the video's own list exists but holds no usable address.
    if (s.Address.isEmpty()) s = pick(automatic.value(language).toArray());
    if (s.Address.isEmpty()) continue;
    s.Language = language;
    chosen << s;
  }
  return chosen;
}

SoundTags SoundTagsOf(const QByteArray& info) {
  const QJsonObject o = objectOf(info);
  SoundTags t;
  t.Title = o.value("title").toString();
  t.Uploader = o.value("uploader").toString();
  if (t.Uploader.isEmpty()) t.Uploader = o.value("channel").toString();
  t.Thumbnail = WebAddress(o.value("thumbnail").toString());
  if (t.Thumbnail.isEmpty()) {
    const QJsonArray thumbnails = o.value("thumbnails").toArray();
    if (!thumbnails.isEmpty())
      t.Thumbnail = WebAddress(thumbnails.last().toObject().value("url").toString());
  }
  return t;
}

}  // namespace download
