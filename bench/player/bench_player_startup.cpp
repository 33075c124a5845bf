// Prints the time from process start to the first video frame on the screen and the resident
// memory after three seconds of playing a 720p clip, for rkplayer started with the clip on its
// command line and for the mpv command-line player on the same clip. The two alternate run for
// run (and which goes first alternates too), so both see the same machine load; the figures
// that count are the medians of the per-run ratios, which a busy machine moves least.
//
//   bench_player_startup [--runs N] [--player path/to/rkplayer] [clip]
// A 10 s 1280x720 clip is made when none is given. Needs an X server.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int kSettleMs = 3000;
constexpr double kFrameTarget = 1.2;
constexpr double kMemoryTarget = 1.1;

qint64 residentKb(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

struct Sample {
  qint64 firstFrameMs = -1;
  qint64 rssKb = -1;
};

// Starts the program, waits for `marker` on its standard output, then for the memory to settle.
Sample measure(const QString& program, const QStringList& args, const QByteArray& marker,
               const QProcessEnvironment& env) {
  Sample sample;
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setStandardErrorFile(QProcess::nullDevice());
  QEventLoop loop;
  QElapsedTimer clock;
  QByteArray out;
  QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
    out += process.readAllStandardOutput();
    if (sample.firstFrameMs < 0 && out.contains(marker)) {
      sample.firstFrameMs = clock.elapsed();
      QTimer::singleShot(kSettleMs, &loop, [&] {
        sample.rssKb = residentKb(process.processId());
        loop.quit();
      });
    }
  });
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  clock.start();
  process.start(program, args);
  loop.exec();
  process.kill();
  process.waitForFinished(5000);
  return sample;
}

double median(QList<double> values) {
  values.removeIf([](double v) { return v < 0; });
  if (values.isEmpty()) return -1;
  std::sort(values.begin(), values.end());
  const qsizetype n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double ratio(qint64 a, qint64 b) { return a >= 0 && b > 0 ? double(a) / double(b) : -1.0; }

QString verdict(double value, double target) {
  return value >= 0 && value <= target ? QStringLiteral("PASS") : QStringLiteral("FAIL");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  int runs = 11;
  QString player = QStringLiteral(RK_PLAYER_PATH);
  while (args.size() >= 2 && args[0].startsWith("--")) {
    if (args[0] == "--runs") runs = std::max(1, args[1].toInt());
    if (args[0] == "--player") player = args[1];
    args = args.mid(2);
  }
  QTextStream cout(stdout);
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    cout << "needs an X server, e.g. xvfb-run -a -s \"-screen 0 1280x1024x24\" " << argv[0] << "\n";
    return 2;
  }
  QTemporaryDir work;
  QString clip = args.value(0);
  if (clip.isEmpty()) {
    clip = work.filePath("bench-720p.mp4");
    const int rc = QProcess::execute(
        "ffmpeg",
        {"-nostdin",  "-loglevel", "error",   "-y",
         "-f",        "lavfi",     "-i",      "testsrc2=size=1280x720:rate=25:duration=10",
         "-f",        "lavfi",     "-i",      "sine=frequency=440:duration=10",
         "-c:v",      "libx264",   "-preset", "veryfast",
         "-pix_fmt",  "yuv420p",   "-c:a",    "aac",
         "-shortest", clip});
    if (rc != 0) {
      cout << "ffmpeg could not make the clip\n";
      return 1;
    }
  }
  clip = QFileInfo(clip).absoluteFilePath();
  const QString script = work.filePath("first-frame.lua");
  QFile lua(script);
  if (lua.open(QIODevice::WriteOnly))
    lua.write(
        "mp.register_event('playback-restart', function()\n"
        "  if not done then done = true; io.stdout:write('mpv: first frame\\n'); "
        "io.stdout:flush() end\nend)\n");
  lua.close();

  // Both start as a user would start them: a fresh home (no settings, no playlist), the
  // default audio output, the clip on the command line.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QString home = work.filePath("home");
  for (const char* sub : {"/share", "/config", "/cache", "/run"}) QDir().mkpath(home + sub);
  QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  env.insert("HOME", home);
  env.insert("XDG_DATA_HOME", home + "/share");
  env.insert("XDG_CONFIG_HOME", home + "/config");
  env.insert("XDG_CACHE_HOME", home + "/cache");
  env.insert("XDG_RUNTIME_DIR", home + "/run");
  QProcessEnvironment playerEnv = env;
  playerEnv.insert("RK_REPORT_FIRST_FRAME", "1");

  const QStringList playerArgs{clip};
  const QStringList mpvArgs{
      "--no-config",     "--vo=gpu",           "--gpu-context=x11egl", "--hwdec=no",
      "--keep-open=yes", "--geometry=718x468", "--script=" + script,   clip};

  QList<double> frameRatios, memoryRatios, ourFrames, mpvFrames;
  for (int i = 0; i < runs; ++i) {
    Sample ours, theirs;
    auto runOurs = [&] { ours = measure(player, playerArgs, "rkplayer: first frame", playerEnv); };
    auto runTheirs = [&] { theirs = measure("mpv", mpvArgs, "mpv: first frame", env); };
    if (i % 2 == 0) {
      runOurs();
      runTheirs();
    } else {
      runTheirs();
      runOurs();
    }
    frameRatios << ratio(ours.firstFrameMs, theirs.firstFrameMs);
    memoryRatios << ratio(ours.rssKb, theirs.rssKb);
    ourFrames << ours.firstFrameMs;
    mpvFrames << theirs.firstFrameMs;
    cout << QStringLiteral("run %1: rkplayer %2 ms %3 MB | mpv %4 ms %5 MB | ratio %6 %7\n")
                .arg(i + 1, 2)
                .arg(ours.firstFrameMs, 4)
                .arg(ours.rssKb / 1024.0, 6, 'f', 1)
                .arg(theirs.firstFrameMs, 4)
                .arg(theirs.rssKb / 1024.0, 6, 'f', 1)
                .arg(frameRatios.last(), 5, 'f', 2)
                .arg(memoryRatios.last(), 5, 'f', 2);
    cout.flush();
  }
  const double frame = median(frameRatios), memory = median(memoryRatios);
  cout << "\nclip: " << QDir::toNativeSeparators(clip) << "\n"
       << QStringLiteral("first frame, median: rkplayer %1 ms, mpv %2 ms\n")
              .arg(median(ourFrames), 0, 'f', 0)
              .arg(median(mpvFrames), 0, 'f', 0)
       << QStringLiteral(
              "rkplayer / mpv first frame, median of %1 per-run ratios: %2  "
              "(target at most %3)  %4\n")
              .arg(runs)
              .arg(frame, 0, 'f', 2)
              .arg(kFrameTarget, 0, 'f', 2)
              .arg(verdict(frame, kFrameTarget))
       << QStringLiteral(
              "rkplayer / mpv resident memory, median of %1 per-run ratios: %2  "
              "(target at most %3)  %4\n")
              .arg(runs)
              .arg(memory, 0, 'f', 2)
              .arg(kMemoryTarget, 0, 'f', 2)
              .arg(verdict(memory, kMemoryTarget));
  return 0;
}
