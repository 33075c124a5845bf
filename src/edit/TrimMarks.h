#pragma once
// The trim marks of the Edit preview and the time text the transcoder's -ss and -t take.
#include <QString>
#include <QtGlobal>

namespace edit {

// hh:mm:ss.mmm; whole days are dropped, so the hours wrap after 24.
QString TimeText(qint64 ms);

struct TrimMarks {
  qint64 TrimStart = 0;
  qint64 TrimEnd = 0;
  qint64 TrimLength = 0;  // TrimEnd - TrimStart when the end lies after the start, else 0
  QString TrimStartText;  // both texts empty unless TrimLength is not 0
  QString TrimLengthText;

  void SetStart(qint64 positionMs);
  void SetEnd(qint64 positionMs);

 private:
  void recompute();
};

}  // namespace edit
