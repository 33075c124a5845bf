#pragma once
// Small wave files written sample by sample, so tests know every byte.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <functional>

namespace rtest {

struct WavSpec {
  int channels = 2;
  int rate = 44100;
  int bits = 16;
  bool listChunk = false;  // an extra LIST chunk between "fmt " and "data"
};

// `sample(frame, channel)` gives each sample as a signed 16-bit value (8-bit files keep its top
// byte, moved so that 0 is 128).
inline QByteArray wavBytes(const WavSpec& s, qint64 frames,
                           const std::function<int(qint64, int)>& sample) {
  QByteArray data;
  const int bytes = s.bits / 8;
  data.reserve(int(frames * s.channels * bytes));
  for (qint64 i = 0; i < frames; ++i)
    for (int c = 0; c < s.channels; ++c) {
      const int v = sample(i, c);
      if (bytes == 1) {
        data.append(char((v >> 8) + 128));
      } else {
        // Wider samples keep the value in their top two bytes.
        data.append(QByteArray(bytes - 2, '\0'));
        char b[2];
        qToLittleEndian<qint16>(qint16(v), b);
        data.append(b, 2);
      }
    }
  auto u32 = [](quint32 v) {
    char b[4];
    qToLittleEndian<quint32>(v, b);
    return QByteArray(b, 4);
  };
  auto u16 = [](quint16 v) {
    char b[2];
    qToLittleEndian<quint16>(v, b);
    return QByteArray(b, 2);
  };
  QByteArray fmt = u16(1) + u16(quint16(s.channels)) + u32(quint32(s.rate)) +
                   u32(quint32(s.rate * s.channels * bytes)) + u16(quint16(s.channels * bytes)) +
                   u16(quint16(s.bits));
  QByteArray body = "WAVE" + QByteArray("fmt ") + u32(16) + fmt;
  if (s.listChunk) {
    // An odd size, so the reader must skip the pad byte too.
    const QByteArray info = QByteArray("INFOISFT") + u32(5) + QByteArray("test\0", 5);
    body += "LIST" + u32(quint32(info.size())) + info + QByteArray(1, '\0');
  }
  body += "data" + u32(quint32(data.size())) + data;
  return "RIFF" + u32(quint32(body.size())) + body;
}

inline bool writeWav(const QString& path, const WavSpec& s, qint64 frames,
                     const std::function<int(qint64, int)>& sample) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         f.write(wavBytes(s, frames, sample)) > 0;
}

// The sound data of a wave file (after its "data" chunk header), as written by wavBytes.
inline QByteArray pcmOf(const QByteArray& wav) {
  const qsizetype at = wav.indexOf("data");
  return at < 0 ? QByteArray() : wav.mid(at + 8);
}

}  // namespace rtest
