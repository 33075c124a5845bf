/*
 * Judges by declared type or by opening bytes whether an answer is media, two independent tests
 * that keep no state.
 */
#include "download/transfer/BodySniff.h"

#include <QByteArrayList>

namespace download {

bool IsNotMediaType(const QByteArray& contentType) {
  // Parameters are cut off, so "Text/HTML; charset=utf-8" compares as "text/html".
  const QByteArray type = contentType.split(';').first().trimmed().toLower();
  static const QByteArrayList types = {"text/html",
                                       "application/xhtml+xml",
                                       "application/vnd.apple.mpegurl",
                                       "application/x-mpegurl",
                                       "audio/mpegurl",
                                       "audio/x-mpegurl",
                                       "application/dash+xml"};
  return types.contains(type);
}

BodyKind SniffBody(const QByteArray& start, bool whole) {
  static const QByteArrayList marks = {"#extm3u", "<?xml", "<!doctype", "<html"};
  qsizetype at = 0;
  if (start.startsWith("\xEF\xBB\xBF")) at = 3;
  while (at < start.size() && QByteArray(" \t\r\n\f\v").contains(start[at])) ++at;
  // Nothing but white space so far: at kSniffLimit bytes the wait ends as Media.
  if (at >= start.size())
    return whole || start.size() >= kSniffLimit ? BodyKind::Media : BodyKind::Undecided;
  // Nine bytes are enough, the length of the longest mark, "<!doctype".
  const QByteArray head = start.mid(at, 9).toLower();
  bool couldBe = false;
  for (const QByteArray& mark : marks) {
    if (head.startsWith(mark)) return BodyKind::NotMedia;
    if (mark.startsWith(head)) couldBe = true;  // a mark cut off by the end of what came
  }
  // "<!d" waits for more; with `whole` set the same bytes are Media.
  return couldBe && !whole ? BodyKind::Undecided : BodyKind::Media;
}

}  // namespace download
