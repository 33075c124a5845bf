#include "ringtone/WavReader.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace ringtone {

namespace {
quint32 le32(const char* p) { return qFromLittleEndian<quint32>(p); }
quint16 le16(const char* p) { return qFromLittleEndian<quint16>(p); }
}  // namespace

bool WavReader::open(const QString& path) {
  close();
  file_.setFileName(path);
  if (!file_.open(QIODevice::ReadOnly)) return false;
  char riff[12];
  if (file_.read(riff, 12) != 12 || memcmp(riff, "RIFF", 4) != 0 ||
      memcmp(riff + 8, "WAVE", 4) != 0)
    return false;
  bool haveFmt = false;
  const qint64 fileSize = file_.size();
  qint64 at = 12;
  while (at + 8 <= fileSize) {
    char head[8];
    if (!file_.seek(at) || file_.read(head, 8) != 8) break;
    const qint64 size = le32(head + 4);
    if (memcmp(head, "fmt ", 4) == 0) {
      if (size < 16) return false;
      char fmt[16];
      if (file_.read(fmt, 16) != 16) return false;
      format_.formatTag = le16(fmt);
      format_.channels = le16(fmt + 2);
      format_.sampleRate = int(le32(fmt + 4));
      format_.bytesPerSecond = le32(fmt + 8);
      format_.blockAlign = le16(fmt + 12);
      format_.bitsPerSample = le16(fmt + 14);
      haveFmt = true;
    } else if (memcmp(head, "data", 4) == 0) {
      if (!haveFmt) return false;
      dataOffset_ = at + 8;
      // Writers that could not go back leave a huge or zero size: the file decides.
      dataSize_ = std::min(size, fileSize - dataOffset_);
      if (size == 0 || size == 0xFFFFFFFF) dataSize_ = fileSize - dataOffset_;
      if (format_.blockAlign > 0) dataSize_ -= dataSize_ % format_.blockAlign;
      // One frame is one sample of each channel: any other alignment is a damaged header, and
      // the readers would step past their buffers.
      const int sampleBytes = (format_.bitsPerSample + 7) / 8;
      valid_ = format_.channels > 0 && sampleBytes > 0 &&
               format_.blockAlign == format_.channels * sampleBytes && format_.sampleRate > 0;
      if (!valid_) return false;
      return seekData(0);
    }
    at += 8 + size + (size & 1);  // chunks are padded to even sizes
  }
  return false;
}

void WavReader::close() {
  file_.close();
  format_ = {};
  dataOffset_ = dataSize_ = position_ = 0;
  valid_ = false;
}

int WavReader::totalSeconds() const {
  if (!valid_ || format_.bitsPerSample <= 0) return 0;
  const double rate = double(format_.sampleRate) * format_.channels * (format_.bitsPerSample / 8.0);
  if (rate <= 0) return 0;
  return int(std::nearbyint(double(dataSize_) / rate));
}

qint64 WavReader::totalMilliseconds() const {
  if (!valid_ || format_.bytesPerSecond <= 0) return 0;
  return dataSize_ * 1000 / format_.bytesPerSecond;
}

qint64 WavReader::read(char* buffer, qint64 max) {
  if (!valid_) return 0;
  const qint64 want = std::min(max, dataSize_ - position_);
  if (want <= 0) return 0;
  const qint64 got = file_.read(buffer, want);
  if (got <= 0) return 0;
  position_ += got;
  return got;
}

bool WavReader::seekData(qint64 offset) {
  if (!valid_) return false;
  offset = std::clamp<qint64>(offset, 0, dataSize_);
  offset -= offset % format_.blockAlign;
  if (!file_.seek(dataOffset_ + offset)) return false;
  position_ = offset;
  return true;
}

bool ReadWavFacts(const QString& path, WavFormat* format, qint64* dataSize) {
  WavReader r;
  if (!r.open(path)) return false;
  if (format) *format = r.format();
  if (dataSize) *dataSize = r.dataSize();
  return true;
}

}  // namespace ringtone
