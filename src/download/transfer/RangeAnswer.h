#pragma once
// Judging a server's answer to a range request, and the ranges a transfer asks for. A part of
// a file is taken only when it is exactly the part asked for, of the same file: otherwise the
// bytes already held and the bytes sent would make a file that is neither.
#include <QByteArray>
#include <QtGlobal>

namespace download {

// A decimal byte count of up to 18 digits (no sign, no spaces, no overflow); -1 otherwise.
qint64 ParseByteCount(const QByteArray& text);

// "bytes first-last/size": first <= last < size. "bytes */size" gives first = last = -1.
struct ContentRange {
  qint64 First = -1;
  qint64 Last = -1;
  qint64 Size = -1;
};
bool ParseContentRange(const QByteArray& text, ContentRange* out);

// What was asked for and which file it must come from.
struct RangeRequest {
  qint64 From = 0;       // the bytes held
  qint64 To = -1;        // the last byte asked for; -1: to the end
  qint64 Size = -1;      // the file's length from its first answer; -1: not known yet
  QByteArray Validator;  // sent in If-Range: a strong ETag or a Last-Modified date
};

// What came back with a 206.
struct PartialAnswer {
  QByteArray ContentRange;
  qint64 Length = -1;  // Content-Length, -1 when missing or not a number
  QByteArray ETag;
  QByteArray LastModified;
};

// Whether the 206 continues the file: it starts at the bytes held, ends at the last byte asked
// for (the file's last byte when asked to the end), names the file's length, carries the
// validator that was sent, and its length is that of the range.
bool AcceptsPartial(const RangeRequest& asked, const PartialAnswer& answer);

// The last byte of the next piece from `from` when a transfer goes in pieces of `chunk` bytes
// (0: in one request; -1: to the end), within a file of `size` bytes when known.
qint64 PieceEnd(qint64 from, qint64 chunk, qint64 size);

// The "Range" value for a request, e.g. "bytes=100-" or "bytes=100-199".
QByteArray RangeValue(qint64 from, qint64 to);

// A validator may go back to the server: no control characters, no line break.
bool IsSendableValidator(const QByteArray& validator);

}  // namespace download
