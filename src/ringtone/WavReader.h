#pragma once
// A streaming reader of RIFF/WAVE files: finds the "fmt " and "data" chunks wherever they lie
// and reads the samples in blocks, never the whole file at once.
#include <QFile>
#include <QString>

namespace ringtone {

struct WavFormat {
  int formatTag = 0;  // 1 PCM, 0xFFFE extensible
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  int blockAlign = 0;  // bytes of one frame
  qint64 bytesPerSecond = 0;
};

class WavReader {
 public:
  // False when the file is no RIFF/WAVE file, lacks a "fmt " or "data" chunk, or its block
  // alignment is not channels x bytes per sample (a damaged header).
  bool open(const QString& path);
  void close();
  bool isValid() const { return valid_; }
  QString fileName() const { return file_.fileName(); }
  const WavFormat& format() const { return format_; }
  // Bytes of sound data: the "data" chunk's size, cut to what the file really holds.
  qint64 dataSize() const { return dataSize_; }
  // Byte offset of the first sample in the file.
  qint64 dataOffset() const { return dataOffset_; }
  // Whole frames of sound.
  qint64 frames() const { return format_.blockAlign > 0 ? dataSize_ / format_.blockAlign : 0; }
  // Length in whole seconds, rounded to the nearest (halves to even).
  int totalSeconds() const;
  // Length in milliseconds, truncated.
  qint64 totalMilliseconds() const;

  // Reads up to `max` bytes of sound from the current position; 0 at the end of the data.
  qint64 read(char* buffer, qint64 max);
  // Moves to `offset` bytes into the sound data (cut to a whole frame and to the data's size).
  bool seekData(qint64 offset);
  qint64 position() const { return position_; }

 private:
  QFile file_;
  WavFormat format_;
  qint64 dataOffset_ = 0;
  qint64 dataSize_ = 0;
  qint64 position_ = 0;
  bool valid_ = false;
};

// Reads just the two chunks' facts of a file: its format and data size. False when unreadable.
bool ReadWavFacts(const QString& path, WavFormat* format, qint64* dataSize);

}  // namespace ringtone
