// Time from GO to "Conversion Complete" for a 60-second 640x480 clip, MP3 and AVI, beside plain
// ffmpeg run with the same arguments in the same run. Prints one line per format with the
// medians; the target is within 10% or 0.6 s of plain ffmpeg, whichever is larger.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "convert/ConvertBatch.h"
#include "convert/OutputFormats.h"
#include "convert/PresetTranslation.h"
#include "platform/Tools.h"

using namespace convert;

namespace {
// Sorts its own copy, so the caller's vector keeps its order. An even count gives the upper of the
// two middle values: with 4 rounds it is index 2, the third smallest. The vector must not be
// empty, which main ensures by running at least one round.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The clock starts before the process is created, so launching ffmpeg counts here just as it does
// after go() in timeBatch.
double timePlain(const QString& ffmpeg, const QStringList& args) {
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(ffmpeg, args);
  p.waitForFinished(-1);
  return t.elapsed() / 1000.0;
}

// State and batch are new for each call, so entry 0 is this round's clip. Adding the clip and
// choosing the format happen before the clock starts and stay out of the result.
double timeBatch(shell::Workspace& ws, const QString& clip, int format) {
  shell::WindowState state;
  state.ActiveMode = shell::Mode::Convert;
  ConvertBatch batch(state, ws);
  batch.setMessageSink(
      [](const QString& m) { std::fprintf(stderr, "message: %s\n", qPrintable(m)); });
  if (!batch.AddFile(clip)) return -1;
  batch.setFormatIndex(format);
  QEventLoop loop;
  // The loop ends only through idle, so the connection has to exist before go() starts the work.
  QObject::connect(&batch, &ConvertBatch::idle, &loop, &QEventLoop::quit);
  QElapsedTimer t;
  t.start();
  batch.go();  // GO
  loop.exec();
  const double s = t.elapsed() / 1000.0;
  // Going idle is not taken as success: unless the entry carries the completion text, -1 is
  // returned in place of a time.
  return batch.entries()[0].status == QLatin1String(kConversionComplete) ? s : -1;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // atoi gives 0 for text that is no number, and max raises that to one round.
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  shell::Workspace ws;
  ws.CoreExePath = platform::LocateTool(platform::kCoreTool);
  ws.InfoExePath = platform::LocateTool(platform::kInfoTool);
  ws.IndexitExePath = platform::LocateTool(platform::kIndexitTool);
  if (ws.CoreExePath.isEmpty() || ws.InfoExePath.isEmpty()) {
    std::fprintf(stderr, "ffmpeg or mediainfo missing\n");
    return 1;
  }
  QTemporaryDir dir;
  ws.OutputFolder = dir.path() + "/out/";
  ws.TempFolder = dir.path() + "/";
  QDir().mkpath(ws.OutputFolder);
  const QString clip = dir.path() + "/clip60.avi";
  QProcess make;
  make.start(ws.CoreExePath, {"-hide_banner",
                              "-nostdin",
                              "-loglevel",
                              "error",
                              "-y",
                              "-f",
                              "lavfi",
                              "-i",
                              "testsrc=size=640x480:rate=25:duration=60",
                              "-f",
                              "lavfi",
                              "-i",
                              "sine=frequency=440:sample_rate=44100:duration=60",
                              "-ac",
                              "2",
                              "-c:v",
                              "mpeg4",
                              "-q:v",
                              "5",
                              "-shortest",
                              clip});
  // waitForFinished also returns false when ffmpeg could not be started, so that case ends here
  // too.
  if (!make.waitForFinished(-1) || make.exitCode() != 0) {
    std::fprintf(stderr, "could not make the clip\n");
    return 1;
  }

  std::printf("format  plain_ffmpeg_s  go_to_complete_s  overhead_s  limit_s  rounds\n");
  // One index picks the preset for plain ffmpeg and the batch's format, which keeps the two sides
  // comparable.
  for (int format : {2, 1}) {  // MP3, AVI
    const OutputFormat& f = OutputFormats()[format];
    const QString plainOut = dir.path() + "/plain" + f.extension;
    const QStringList args = TranscoderArgs(clip, QLatin1String(f.preset), plainOut);
    std::vector<double> plain, batch;
    for (int i = 0; i < rounds; ++i) {
      plain.push_back(timePlain(ws.CoreExePath, args));
      batch.push_back(timeBatch(ws, clip, format));
    }
    const double p = median(plain), b = median(batch);
    // The fixed 0.6 s rules up to a plain time of 6 s: 4 s allows 0.6 s of overhead, 10 s allows 1
    // s.
    const double limit = std::max(p * 0.10, 0.6);
    // b must be tested for a negative value first: a failed -1 minus p would lie below the limit
    // and read as ok.
    std::printf("%-6s  %14.3f  %16.3f  %10.3f  %7.3f  %6d  %s\n", f.extension + 1, p, b, b - p,
                limit, rounds, b >= 0 && b - p <= limit ? "ok" : "OVER");
  }
  return 0;
}
