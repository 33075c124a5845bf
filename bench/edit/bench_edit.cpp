// Trim of a 1 GB H.264 MP4: the Edit panel's lossless trim against a re-encoding trim of the same
// range (the MP4 edit preset) and against plain `ffmpeg -ss -i -t -c copy`. Prints the medians and
// whether the lossless trim stays within plain ffmpeg + 0.3 s. The big clip is made once and kept
// in $XDG_CACHE_HOME/reelkeep-bench (argument 2 names another folder).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "convert/PresetTranslation.h"
#include "edit/EditJobs.h"
#include "edit/EditPresets.h"
#include "edit/LosslessTrim.h"
#include "platform/Tools.h"

namespace {
constexpr qint64 kGigabyte = 1000LL * 1000 * 1000;
constexpr qint64 kStartMs = 100300;  // between key frames (one every 2 s)
constexpr qint64 kLengthMs = 30000;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool run(const QString& exe, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(exe, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

double timed(const QString& exe, const QStringList& args) {
  QElapsedTimer t;
  t.start();
  return run(exe, args) ? t.elapsed() / 1000.0 : -1;
}

// A noisy 720p segment at a high rate, then looped by stream copy until the file passes 1 GB.
QString bigClip(const QString& ffmpeg, const QString& folder) {
  const QString clip = folder + "/h264-1gb.mp4";
  if (QFileInfo(clip).size() >= kGigabyte) return clip;
  QDir().mkpath(folder);
  const QString segment = folder + "/segment.mp4";
  std::fprintf(stderr, "making %s once (a few minutes)...\n", qPrintable(clip));
  if (!run(ffmpeg, {"-hide_banner",
                    "-nostdin",
                    "-loglevel",
                    "error",
                    "-y",
                    "-f",
                    "lavfi",
                    "-i",
                    "testsrc2=size=1280x720:rate=25:duration=20,noise=alls=40:allf=t",
                    "-f",
                    "lavfi",
                    "-i",
                    "sine=frequency=440:duration=20",
                    "-c:v",
                    "libx264",
                    "-preset",
                    "ultrafast",
                    "-b:v",
                    "40M",
                    "-g",
                    "50",
                    "-sc_threshold",
                    "0",
                    "-c:a",
                    "aac",
                    "-shortest",
                    segment}))
    return {};
  const qint64 size = QFileInfo(segment).size();
  if (size <= 0) return {};
  const qint64 loops = kGigabyte / size;  // -stream_loop n plays the input n + 1 times
  const bool ok =
      run(ffmpeg, {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-stream_loop",
                   QString::number(loops), "-i", segment, "-c", "copy", clip});
  QFile::remove(segment);
  return ok && QFileInfo(clip).size() >= kGigabyte ? clip : QString();
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  const QString cache =
      argc > 2 ? QString::fromLocal8Bit(argv[2])
               : QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                     "/reelkeep-bench";
  const QString ffmpeg = platform::LocateTool(platform::kCoreTool);
  const QString ffprobe = platform::LocateTool(platform::kProbeTool);
  if (ffmpeg.isEmpty() || ffprobe.isEmpty()) {
    std::fprintf(stderr, "ffmpeg or ffprobe missing\n");
    return 1;
  }
  const QString clip = bigClip(ffmpeg, cache);
  if (clip.isEmpty()) {
    std::fprintf(stderr, "could not make the 1 GB clip\n");
    return 1;
  }
  QTemporaryDir dir(cache + "/work-XXXXXX");  // on the same disk as the clip
  const QString out = dir.path() + "/";

  edit::TrimMarks marks;
  marks.SetStart(kStartMs);
  marks.SetEnd(kStartMs + kLengthMs);
  QStringList said;
  edit::EditHooks hooks;
  hooks.message = [&](const QString& m) { said << m; };
  hooks.showBusy = [&](const QString&, const QString&, const QString& line2) {
    if (!line2.isEmpty()) said << line2;
  };
  edit::EditJobs jobs({ffmpeg, QString(), out, ffprobe}, hooks);

  const QStringList plainArgs{
      "-hide_banner", "-nostdin", "-loglevel", "error",  "-y", "-ss",  "100.300",
      "-i",           clip,       "-t",        "30.000", "-c", "copy", out + "plain.mp4"};
  std::vector<double> lossless, plain;
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer t;
    t.start();
    jobs.Trim(clip, marks);
    lossless.push_back(t.elapsed() / 1000.0);
    QFile::remove(out + QFileInfo(clip).fileName());
    plain.push_back(timed(ffmpeg, plainArgs));
  }
  // The re-encoding trim of the same range, with the MP4 edit preset (once: it is slow).
  const double reencode = timed(
      ffmpeg, convert::TranscoderArgs(clip,
                                      edit::EditPresetFor(clip) + " -ss " + marks.TrimStartText +
                                          " -t " + marks.TrimLengthText + " ",
                                      out + "reencoded.mp4"));

  // Where the lossless trim's time goes, step by step.
  QElapsedTimer step;
  step.start();
  const edit::TrimProbe found = edit::ProbeForTrim(ffprobe, clip, kStartMs);
  const double probeS = step.restart() / 1000.0;
  run(ffmpeg, edit::LosslessTrimArgs(clip, kStartMs, kLengthMs, out + "steps.mp4"));
  const double cutS = step.restart() / 1000.0;
  edit::ProbeSource(ffprobe, out + "steps.mp4");
  const double checkS = step.restart() / 1000.0;
  std::printf("steps: probe %.3f s (readable %d, key frame %lld ms), cut %.3f s, check %.3f s\n",
              probeS, int(found.info.readable), static_cast<long long>(found.keyFrame), cutS,
              checkS);

  const double l = median(lossless), p = median(plain);
  std::printf("clip %s, %.2f GB, range %s + %s\n", qPrintable(clip),
              QFileInfo(clip).size() / double(kGigabyte), qPrintable(marks.TrimStartText),
              qPrintable(marks.TrimLengthText));
  for (const QString& s : said) std::printf("said: %s\n", qPrintable(s));
  std::printf("lossless_trim_s  plain_copy_s  reencoding_trim_s  rounds\n");
  std::printf("%15.3f  %12.3f  %17.3f  %6d\n", l, p, reencode, rounds);
  std::printf("lossless <= plain + 0.3 s: %s (%.3f <= %.3f)\n", l <= p + 0.3 ? "yes" : "NO", l,
              p + 0.3);
  return 0;
}
