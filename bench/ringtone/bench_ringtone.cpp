// The waveform of a long working file: ComputeWaveform on one hour of 44.1 kHz stereo WAV, beside
// one plain pass over the same file by the audio effects tool ("sox <file> -n stat") and the
// transcoder drawing a 1024-column waveform picture ("showwavespic"), in the same run. Also
// prints the peak memory after a ten-minute and after the one-hour file, to show it stays flat.
// Target: ComputeWaveform not slower than sox's single pass.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/Tools.h"
#include "ringtone/Waveform.h"

using namespace ringtone;

namespace {

// Writes `seconds` of a swelling tone in blocks, never holding the file in memory.
bool writeLongWav(const QString& path, int seconds) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const quint32 frames = quint32(seconds) * 44100;
  const quint32 data = frames * 4;
  auto u32 = [&](quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    f.write(b, 4);
  };
  auto u16 = [&](quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    f.write(b, 2);
  };
  f.write("RIFF");
  u32(36 + data);
  f.write("WAVEfmt ");
  u32(16);
  u16(1);
  u16(2);
  u32(44100);
  u32(44100 * 4);
  u16(4);
  u16(16);
  f.write("data");
  u32(data);
  std::vector<qint16> block(44100 * 2);
  for (int s = 0; s < seconds; ++s) {
    const double amp = 8000 + 7000 * std::sin(s / 5.0);
    for (int i = 0; i < 44100; ++i) {
      const auto v = qint16(amp * std::sin(2 * M_PI * 440 * i / 44100.0));
      block[size_t(i) * 2] = qToLittleEndian(v);
      block[size_t(i) * 2 + 1] = qToLittleEndian(v);
    }
    if (f.write(reinterpret_cast<const char*>(block.data()), qint64(block.size() * 2)) <= 0)
      return false;
  }
  return true;
}

long peakKb() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

double timeComputeWaveform(const QString& path) {
  QElapsedTimer t;
  t.start();
  WavReader reader;
  if (!reader.open(path)) return -1;
  MonoConverter conv(reader);
  const auto columns = ComputeWaveform(conv);
  return columns.size() == kWaveformWidth ? t.elapsed() / 1000.0 : -1;
}

double timeTool(const QString& exe, const QStringList& args) {
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(exe, args);
  if (!p.waitForFinished(-1)) return -1;
  return t.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString shortWav = dir.filePath("ten-minutes.wav");
  const QString longWav = dir.filePath("one-hour.wav");
  if (!writeLongWav(shortWav, 600) || !writeLongWav(longWav, 3600)) {
    std::fprintf(stderr, "bench_ringtone: cannot write the test files\n");
    return 1;
  }
  const QString sox = platform::LocateTool(platform::kFadeTool);
  const QString ffmpeg = platform::LocateTool(platform::kCoreTool);

  const long before = peakKb();
  const double tenMinutes = timeComputeWaveform(shortWav);
  const long afterShort = peakKb();
  // Read once so that every contender finds the file in the page cache.
  timeTool(sox, {longWav, "-n", "stat"});
  const double ours = timeComputeWaveform(longWav);
  const long afterLong = peakKb();
  const double soxPass = timeTool(sox, {longWav, "-n", "stat"});
  const double picture =
      timeTool(ffmpeg, {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i", longWav,
                        "-filter_complex", "showwavespic=s=1024x103:split_channels=0", "-frames:v",
                        "1", dir.filePath("wave.png")});

  std::printf("ComputeWaveform, 10 min WAV (106 MB):   %.2f s\n", tenMinutes);
  std::printf("ComputeWaveform, 60 min WAV (635 MB):   %.2f s\n", ours);
  std::printf("sox <file> -n stat, same file:          %.2f s\n", soxPass);
  std::printf("ffmpeg showwavespic 1024 columns:       %.2f s\n", picture);
  std::printf("peak memory: start %ld kB, after 10 min %ld kB, after 60 min %ld kB\n", before,
              afterShort, afterLong);
  std::printf("target (not slower than sox's pass): %s\n", ours <= soxPass ? "met" : "missed");
  return 0;
}
