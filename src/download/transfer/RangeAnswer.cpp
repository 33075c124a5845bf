#include "download/transfer/RangeAnswer.h"

#include <limits>

namespace download {

qint64 ParseByteCount(const QByteArray& text) {
  // 18 digits stay below 2^63, so no sum of two counts overflows either.
  if (text.isEmpty() || text.size() > 18) return -1;
  qint64 n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool ParseContentRange(const QByteArray& text, ContentRange* out) {
  const QByteArray t = text.trimmed();
  if (!t.startsWith("bytes ")) return false;
  const QByteArray rest = t.mid(6).trimmed();
  const qsizetype slash = rest.indexOf('/');
  if (slash < 0) return false;
  ContentRange r;
  r.Size = ParseByteCount(rest.mid(slash + 1));
  if (r.Size < 0) return false;
  const QByteArray span = rest.left(slash);
  if (span == "*") {
    *out = r;
    return true;
  }
  const qsizetype dash = span.indexOf('-');
  if (dash < 0) return false;
  r.First = ParseByteCount(span.left(dash));
  r.Last = ParseByteCount(span.mid(dash + 1));
  if (r.First < 0 || r.Last < r.First || r.Last >= r.Size) return false;
  *out = r;
  return true;
}

bool AcceptsPartial(const RangeRequest& asked, const PartialAnswer& answer) {
  ContentRange r;
  if (!ParseContentRange(answer.ContentRange, &r) || r.First < 0) return false;
  if (r.First != asked.From) return false;
  if (asked.Size >= 0 && r.Size != asked.Size) return false;
  const qint64 last = asked.To >= 0 ? qMin(asked.To, r.Size - 1) : r.Size - 1;
  if (r.Last != last) return false;
  if (answer.Length != r.Last - r.First + 1) return false;
  // The answer must name the same file: the validator that was sent, of the same kind.
  // Without one (the server names none) only the pieces of one running transfer go on: the
  // length checked above is all there is.
  if (asked.Validator.isEmpty()) return asked.From == 0 || asked.Size >= 0;
  const bool strong = asked.Validator.startsWith('"');
  return (strong ? answer.ETag : answer.LastModified) == asked.Validator;
}

qint64 PieceEnd(qint64 from, qint64 chunk, qint64 size) {
  if (chunk <= 0) return -1;
  const qint64 end = from > std::numeric_limits<qint64>::max() - chunk
                         ? std::numeric_limits<qint64>::max() - 1
                         : from + chunk - 1;
  return size > 0 ? qMin(end, size - 1) : end;
}

QByteArray RangeValue(qint64 from, qint64 to) {
  QByteArray v = "bytes=" + QByteArray::number(from) + "-";
  if (to >= 0) v += QByteArray::number(to);
  return v;
}

bool IsSendableValidator(const QByteArray& validator) {
  if (validator.isEmpty() || validator.size() > 1024) return false;
  for (const char c : validator) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

}  // namespace download
