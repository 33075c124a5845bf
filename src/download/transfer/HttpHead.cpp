/*
 * Finds the end of an HTTP answer's head and parses it into a status, a field list and a
 * keep-alive flag. HeadEnd() tells how many bytes belong to the head that ParseHttpHead() takes.
 * The parser fills a local result and copies it to `out` only on success, so a refused head leaves
 * the caller's object as it was. Names are stored in lower case and compared exactly, so lookups
 * must use lower case too.
 */
#include "download/transfer/HttpHead.h"

namespace download {
namespace {

// HTAB is the only control character a field may hold.
bool hasControl(const QByteArray& line) {
  for (const char c : line) {
    // With a signed char, bytes from 0x80 up would be negative and count as control characters.
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7f) return true;
  }
  return false;
}

bool isToken(const QByteArray& name) {
  if (name.isEmpty()) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    QByteArray("!#$%&'*+-.^_`|~").contains(c);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

QByteArray HttpHead::value(const QByteArray& name) const {
  for (const auto& [n, v] : Fields)
    if (n == name) return v;
  return {};
}

bool HttpHead::has(const QByteArray& name) const {
  for (const auto& field : Fields)
    if (field.first == name) return true;
  return false;
}

qsizetype HeadEnd(const QByteArray& data) {
  // The blank line: LF, then an optional CR, then LF.
  for (qsizetype at = data.indexOf('\n'); at >= 0; at = data.indexOf('\n', at + 1)) {
    if (at + 1 < data.size() && data[at + 1] == '\n') return at + 2;
    // In "A\r\n\r\nB" the LF at index 2 is followed by CR and LF, which gives 5, the index of B.
    if (at + 2 < data.size() && data[at + 1] == '\r' && data[at + 2] == '\n') return at + 3;
  }
  return -1;
}

bool ParseHttpHead(const QByteArray& head, HttpHead* out) {
  HttpHead h;
  QList<QByteArray> lines = head.split('\n');
  // Only one CR is removed; a further one stays and hasControl() refuses the line.
  for (QByteArray& line : lines)
    if (line.endsWith('\r')) line.chop(1);
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  if (lines.isEmpty()) return false;
  for (const QByteArray& line : lines)
    if (hasControl(line)) return false;

  // "HTTP/1.1 200 OK"
  const QByteArray& status = lines.first();
  // The size test comes before status[8] is read; the shortest form, "HTTP/1.1 200", has 12
  // characters.
  if (!status.startsWith("HTTP/1.") || status.size() < 12 || status[8] != ' ') return false;
  const QByteArray code = status.mid(9, 3);
  for (const char c : code)
    if (c < '0' || c > '9') return false;
  if (status.size() > 12 && status[12] != ' ') return false;
  h.Status = code.toInt();
  bool close = status.startsWith("HTTP/1.0");  // 1.0 closes unless told otherwise

  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    // A folded line continues a field in a way nobody needs any more: not taken.
    if (line.startsWith(' ') || line.startsWith('\t')) return false;
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return false;
    const QByteArray name = line.left(colon).toLower();
    if (!isToken(name)) return false;
    const QByteArray value = line.mid(colon + 1).trimmed();
    h.Fields.append({name, value});
    if (name == "connection") {
      const QByteArray v = value.toLower();
      if (v.contains("close")) close = true;
      // Tested last, so keep-alive wins when one value names both.
      if (v.contains("keep-alive")) close = false;
    }
  }
  h.KeepAlive = !close;
  *out = h;
  return true;
}

}  // namespace download
