#pragma once
// Level of each channel over a short window of the sound about to be played.
#include <QByteArray>
#include <array>

namespace ringtone {

class TAnalysis {
 public:
  // `windowSamples`: frames in the window (half a second at the file's rate); `columns` 110.
  TAnalysis(int channels, int bitsPerSample, int windowSamples, int columns = 110);

  int channels() const { return channels_; }
  int windowSamples() const { return window_; }
  int samplesPerColumn() const { return perColumn_; }
  // Bytes to ask of the channel's read window.
  int windowBytes() const { return window_ * channels_ * (bits_ / 8); }

  // Computes the levels from the bytes of the read window (the file's own format):
  // sqrt(max(|min - 128|, |max - 128|) / 128) of each channel's top byte plus the bias.
  void Compute(const QByteArray& window);
  float level(int channel) const { return channel >= 0 && channel < 2 ? levels_[channel] : 0.f; }

 private:
  int channels_;
  int bits_;
  int window_;
  int columns_;
  int perColumn_;
  int bias_;
  std::array<float, 2> levels_{0.f, 0.f};
};

}  // namespace ringtone
