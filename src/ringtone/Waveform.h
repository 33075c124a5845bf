#pragma once
// The waveform strip: the sound reduced to one 8-bit channel (silence 128), one low/high pair per
// pixel column, and the colour and line of each column.
#include <QVector>
#include <vector>

#include "ringtone/WavReader.h"

namespace ringtone {

inline constexpr int kWaveformWidth = 1024;  // columns of the picture
inline constexpr int kWaveformHeight = 103;  // rows of the picture
inline constexpr int kImageHeight = 105;     // height of the control showing it
inline constexpr int kDrawingConstant = 60;  // divisor and offset of the column line

// Reads a wave file as 8-bit unsigned mono: the channels are averaged, then the sample's most
// significant byte is moved so that silence is 128.
class MonoConverter {
 public:
  explicit MonoConverter(WavReader& reader);
  // Bytes of output: one per frame.
  qint64 outputSize() const { return size_; }
  // Fills up to `max` bytes; 0 at the end.
  qint64 read(unsigned char* out, qint64 max);

 private:
  WavReader& reader_;
  qint64 size_ = 0;
  std::vector<char> block_;
};

struct WaveColumn {
  unsigned char low = 0;
  unsigned char high = 0;
  bool operator==(const WaveColumn&) const = default;
};

// One column per `width` of the sound, each the mean of the samples below 128 and the mean of
// those at or above 128, both divided by the count of all the column's samples.
QVector<WaveColumn> ComputeWaveform(MonoConverter& converter, int width = kWaveformWidth);

enum class ColumnColour { Lime, Yellow, Red };

struct DrawState {
  int maximum = 0;  // of the start slider, tenths of a second
  int start = 0;    // slider positions, tenths
  int end = 0;
  bool playing = false;  // RingPlaying
  int progress = 0;      // RingProgress, percent of the range
};

// Colour of column `x` of a picture `width` wide; `withProgress` marks the played part red.
ColumnColour ColumnColourAt(int x, int width, const DrawState& s, bool withProgress);

// Top and bottom of a column's line: Round(v / 60 * 105) - 60, halves to even.
int ColumnY(int value);

}  // namespace ringtone
