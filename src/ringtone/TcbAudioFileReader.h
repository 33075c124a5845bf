#pragma once
// Delivers the PCM of a wave file in its own format, from a start time and for a length.
#include <QString>

#include "ringtone/WavReader.h"

namespace ringtone {

class TcbAudioFileReader {
 public:
  bool Open(const QString& path);
  bool isOpen() const { return wav_.isValid(); }
  const WavFormat& format() const { return wav_.format(); }
  qint64 LengthMs() const { return wav_.totalMilliseconds(); }
  qint64 dataSize() const { return wav_.dataSize(); }

  // Seeks to `startMs` and stops after `lengthMs` (at least 10 ms).
  void SetRange(qint64 startMs, qint64 lengthMs);
  void Rewind();
  // Up to `max` bytes of the range; 0 at its end.
  qint64 Read(char* buffer, qint64 max);
  qint64 PositionMs() const;

 private:
  qint64 byteAt(qint64 ms) const;

  WavReader wav_;
  qint64 startByte_ = 0;
  qint64 endByte_ = 0;
};

}  // namespace ringtone
