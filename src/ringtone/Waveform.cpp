/*
 * Turns the sound of a wave file into a low/high pair per pixel column, and works out the colour
 * and vertical position of a column's line. ComputeWaveform pulls 8-bit mono blocks from a
 * MonoConverter, which pulls raw frames from its WavReader. The reader's position is shared:
 * building a converter rewinds it and a pass uses it up, so a second pass needs a new converter.
 */
#include "ringtone/Waveform.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace ringtone {

namespace {
constexpr qint64 kReadBlock = 64 * 1024;

// The most significant byte of a sample as a signed value (-128..127).
inline int signedTop(const char* p, int bytes) {
  // 8-bit wave samples are unsigned around 128; wider ones are signed little-endian, so their top
  // byte comes last.
  if (bytes == 1) return int(static_cast<unsigned char>(p[0])) - 128;
  return int(static_cast<signed char>(p[bytes - 1]));
}
}  // namespace

MonoConverter::MonoConverter(WavReader& reader) : reader_(reader) {
  reader_.seekData(0);
  size_ = reader_.frames();
}

qint64 MonoConverter::read(unsigned char* out, qint64 max) {
  const WavFormat& f = reader_.format();
  const int align = f.blockAlign;
  const int channels = std::max(1, f.channels);
  const int bytes = std::max(1, f.bitsPerSample / 8);
  if (align <= 0 || max <= 0) return 0;
  // A call may return fewer bytes than asked, at most one block's worth of frames, so callers must
  // loop until 0.
  const qint64 want = std::min<qint64>(max, kReadBlock / align);
  block_.resize(size_t(want * align));
  const qint64 got = reader_.read(block_.data(), want * align) / align;
  const char* p = block_.data();
  if (bytes == 2 && channels == 2) {
    // The usual working file: mix in 16 bits, keep the top byte.
    for (qint64 i = 0; i < got; ++i, p += align) {
      const int l = qFromLittleEndian<qint16>(p);
      const int r = qFromLittleEndian<qint16>(p + 2);
      // Shifting by 9 halves the sum and drops the low byte: 1000 and 3000 give 4000 >> 9 = 7,
      // stored as 135.
      out[i] = static_cast<unsigned char>(((l + r) >> 9) + 128);
    }
    return got;
  }
  for (qint64 i = 0; i < got; ++i, p += align) {
    int sum = 0;
    for (int c = 0; c < channels; ++c) sum += signedTop(p + c * bytes, bytes);
    // floor rounds downwards as the shift above does: a sum of -3 over two channels gives -2,
    // stored as 126.
    out[i] = static_cast<unsigned char>(
        std::clamp(int(std::floor(double(sum) / channels)), -128, 127) + 128);
  }
  return got;
}

QVector<WaveColumn> ComputeWaveform(MonoConverter& converter, int width) {
  QVector<WaveColumn> columns(width);
  const qint64 s = converter.outputSize();
  qint64 c = s;
  qint64 n = 0, low = 0, high = 0;
  int k = 0;
  unsigned char block[1024];
  for (;;) {
    qint64 filled = 0;
    while (filled < qint64(sizeof block)) {
      const qint64 got = converter.read(block + filled, qint64(sizeof block) - filled);
      if (got <= 0) break;
      filled += got;
    }
    if (filled == 0) break;
    for (qint64 i = 0; i < filled; ++i) {
      const unsigned char b = block[i];
      // Spreads the frames over the columns without fractions: 10 frames over 4 columns close
      // after 3, 2, 3 and 2 frames.
      c -= width;
      if (b >= 128)
        high += b;
      else
        low += b;
      ++n;
      if (c <= 0) {
        if (k < width) {
          // Both sums share one divisor, so 100, 100, 156, 156 give low 50 and high 78; n is at
          // least 1 here.
          columns[k].low = static_cast<unsigned char>(low / n);
          columns[k].high = static_cast<unsigned char>(high / n);
        }
        ++k;
        low = high = n = 0;
        c += s;
      }
    }
  }
  return columns;
}

ColumnColour ColumnColourAt(int x, int width, const DrawState& s, bool withProgress) {
  // Column 512 of 1024 with a maximum of 300 lies at 150; with start 100, end 200 and progress 50,
  // that is the last red point.
  const qint64 t = width > 0 ? qint64(x) * s.maximum / width : 0;
  ColumnColour colour = (t < s.start || t > s.end) ? ColumnColour::Lime : ColumnColour::Yellow;
  if (withProgress && s.playing && t >= s.start &&
      s.start + qint64(s.progress) * (s.end - s.start) / 100 >= t)
    colour = ColumnColour::Red;
  return colour;
}

int ColumnY(int value) {
  // value * 105 / 60 = value * 7 / 4, rounded half to even.
  const int num = value * kImageHeight;
  const int den = kDrawingConstant;
  int q = num / den;
  const int r2 = 2 * (num % den);
  // Value 2 gives 3.5, which goes up to the even 4; value 6 gives 10.5, which stays at 10. The
  // remainder test expects a value of 0 or more.
  if (r2 > den || (r2 == den && (q & 1))) ++q;
  return q - kDrawingConstant;
}

}  // namespace ringtone
