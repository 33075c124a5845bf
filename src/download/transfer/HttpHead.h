#pragma once
// The head of an HTTP/1.1 answer, read strictly: lines end with CRLF or LF, and a line holding
// any other control character (a bare CR, a NUL...) makes the answer unreadable, so no such byte
// can travel on into a later request.
#include <QByteArray>
#include <QList>
#include <QPair>

namespace download {

struct HttpHead {
  int Status = 0;
  QList<QPair<QByteArray, QByteArray>> Fields;  // names in lower case, values trimmed
  // The first field of that (lower-case) name; empty when none.
  QByteArray value(const QByteArray& name) const;
  bool has(const QByteArray& name) const;
  // The server keeps the connection open for another request.
  bool KeepAlive = false;
};

// Where the head in `data` ends: the index of the first body byte, -1 while the blank line
// has not arrived.
qsizetype HeadEnd(const QByteArray& data);

// Parses the head (the bytes before the body). False when it is not a well-formed answer.
bool ParseHttpHead(const QByteArray& head, HttpHead* out);

}  // namespace download
