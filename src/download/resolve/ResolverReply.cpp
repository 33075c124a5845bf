#include "download/resolve/ResolverReply.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace download {

QString TagValue(const QString& reply, const QString& openTag, const QString& closeTag,
                 int window) {
  const qsizetype open = reply.indexOf(openTag);
  if (open < 0) return {};
  const QString tail = reply.mid(open + openTag.size(), window);
  const qsizetype close = tail.indexOf(closeTag);
  if (close < 0) return {};
  return tail.left(close);
}

ResolverValues ReplyValues(const QString& reply) {
  ResolverValues v;
  v.MP4 = TagValue(reply, "<VideoURLMP4>", "</VideoURLMP4>", 512);
  v.FLV = TagValue(reply, "<VideoURLFLV>", "</VideoURLFLV>", 512);
  v.Title = TagValue(reply, "<VideoName>", "</VideoName>", 255);
  v.ReplyText = reply;
  return v;
}

ResolvedVideo ResolvedFromValues(const ResolverValues& values) {
  ResolvedVideo v;
  v.MediaExtension = QStringLiteral(".mp4");
  v.MediaAddress = values.MP4;
  if (v.MediaAddress.isEmpty()) {
    v.MediaAddress = values.FLV;
    v.MediaExtension = QStringLiteral(".flv");
  }
  v.MediaAddress.replace("&amp;", "&");
  // A picture-only MP4 stream comes with its sound stream; the join writes one MP4.
  if (!values.MP4.isEmpty() && !values.Audio.isEmpty()) {
    v.AudioAddress = values.Audio;
    v.AudioSize = values.AudioSize;
  }
  if (values.SoundOnly) v.MediaExtension = QStringLiteral(".m4a");
  v.VideoTitle = CleanTitle(values.Title);
  return v;
}

ResolvedVideo ParseResolverReply(const QString& reply) {
  return ResolvedFromValues(ReplyValues(reply));
}

QString FormatResolverReply(const ResolverValues& values) {
  // A value never carries angle brackets, so a title cannot smuggle in a tag of its own.
  auto plain = [](QString v) { return v.remove('<').remove('>'); };
  QString r;
  if (!values.MP4.isEmpty()) r += "<VideoURLMP4>" + plain(values.MP4) + "</VideoURLMP4>\n";
  if (!values.FLV.isEmpty()) r += "<VideoURLFLV>" + plain(values.FLV) + "</VideoURLFLV>\n";
  r += "<VideoName>" + plain(values.Title) + "</VideoName>\n";
  return r;
}

QString CleanTitle(const QString& title) {
  // The order matters: "&amp;" and "&quot;" go before "quot" and the single characters, and
  // "YouTube-" before "- ", which would otherwise take the hyphen of a "YouTube- " prefix.
  static const QStringList removals = {"\t", "\n", "\r", "/", "\\",       "&amp;", "&quot;", "quot",
                                       "\"", "'",  "?",  "%", "*",        ":",     "|",      "\"",
                                       "<",  ">",  ";",  "!", "YouTube-", "- "};
  QString t = title;
  // No control character (C0, DEL, C1) may reach a file name: a NUL would cut it short.
  t.removeIf([](QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
  });
  for (const QString& r : removals) t.remove(r, Qt::CaseSensitive);
  qsizetype begin = 0;
  qsizetype end = t.size();
  while (begin < end && t.at(begin).unicode() <= ' ') ++begin;
  while (end > begin && t.at(end - 1).unicode() <= ' ') --end;
  return t.mid(begin, end - begin);
}

QString FitTitle(const QString& cleanedTitle, const QString& extension) {
  const qsizetype room = kMaxFileNameBytes - extension.toUtf8().size();
  if (cleanedTitle.toUtf8().size() <= room) return cleanedTitle;
  qsizetype bytes = 0;
  qsizetype end = 0;
  while (end < cleanedTitle.size()) {
    // A surrogate pair is one character: four bytes, never split.
    const bool pair = cleanedTitle.at(end).isHighSurrogate() && end + 1 < cleanedTitle.size() &&
                      cleanedTitle.at(end + 1).isLowSurrogate();
    const qsizetype units = pair ? 2 : 1;
    const qsizetype size = cleanedTitle.mid(end, units).toUtf8().size();
    if (bytes + size > room) break;
    bytes += size;
    end += units;
  }
  while (end > 0 && cleanedTitle.at(end - 1) == QLatin1Char(' ')) --end;
  return cleanedTitle.left(end);
}

bool IsUnavailableTitle(const QString& cleanedTitle) {
  return cleanedTitle.contains("Broadcast Yourself");
}

bool IsWebAddress(const QString& text) {
  const QString lower = text.toLower();
  if (!lower.startsWith("http://") && !lower.startsWith("https://")) return false;
  if (text.contains(QRegularExpression("\\s"))) return false;
  const QUrl url(text, QUrl::StrictMode);
  return url.isValid() && !url.host().isEmpty();
}

QString PastedAddress(const QString& clipboardText) {
  // A copied address often ends with a line break; several lines are not one address.
  const QString text = clipboardText.trimmed();
  return IsWebAddress(text) ? text : QString();
}

}  // namespace download
