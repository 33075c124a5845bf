#pragma once
// The transcoder's own report of how far it got (`-progress pipe:1`: blocks of key=value lines,
// each ending with "progress=continue", the last with "progress=end").
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace convert {

// Arguments that make the transcoder write its report to its standard output.
inline constexpr const char* kProgressOption = "-progress";
inline constexpr const char* kProgressTarget = "pipe:1";

class ProgressReport {
 public:
  // Takes the next bytes of the report; lines may arrive in pieces.
  void feed(const QByteArray& bytes);
  void reset() { *this = ProgressReport(); }

  // Output time reached, in ms; -1 before the first position. It never decreases.
  qint64 positionMs() const { return positionMs_; }
  bool ended() const { return ended_; }

 private:
  void line(const QByteArray& line);

  QByteArray pending_;
  qint64 positionMs_ = -1;
  bool ended_ = false;
};

// "42% · 0:13 left"; only "42%" when the time left is unknown (negative).
QString ProgressText(int percent, qint64 leftMs);

}  // namespace convert
