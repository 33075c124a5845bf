#include "ringtone/TcbAudioFileReader.h"

#include <algorithm>

namespace ringtone {

bool TcbAudioFileReader::Open(const QString& path) {
  if (!wav_.open(path)) return false;
  startByte_ = 0;
  endByte_ = wav_.dataSize();
  return true;
}

qint64 TcbAudioFileReader::byteAt(qint64 ms) const {
  const WavFormat& f = wav_.format();
  if (f.blockAlign <= 0) return 0;
  const qint64 frame = ms * f.sampleRate / 1000;
  return std::clamp<qint64>(frame * f.blockAlign, 0, wav_.dataSize());
}

void TcbAudioFileReader::SetRange(qint64 startMs, qint64 lengthMs) {
  startByte_ = byteAt(startMs);
  endByte_ = byteAt(startMs + std::max<qint64>(10, lengthMs));
  Rewind();
}

void TcbAudioFileReader::Rewind() { wav_.seekData(startByte_); }

qint64 TcbAudioFileReader::Read(char* buffer, qint64 max) {
  const qint64 left = endByte_ - wav_.position();
  if (left <= 0) return 0;
  return wav_.read(buffer, std::min(max, left));
}

qint64 TcbAudioFileReader::PositionMs() const {
  const WavFormat& f = wav_.format();
  if (f.blockAlign <= 0 || f.sampleRate <= 0) return 0;
  return wav_.position() / f.blockAlign * 1000 / f.sampleRate;
}

}  // namespace ringtone
