// Prints the time from process start to the first video frame and the resident memory after
// three seconds of playing a 720p clip, for the player window and for the mpv command-line
// player on the same clip, run alternately in the same session. Both use OpenGL and null audio.
//
//   bench_player_startup [--runs N] [clip]      (a 10 s 1280x720 clip is made when none given)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>

#include "media/MediaView.h"
#include "player/window/TfrmPlova.h"

namespace {

constexpr char kMarker[] = "FIRST_FRAME";
constexpr int kSettleMs = 3000;

// Child: the player window as rkplayer builds it, printing the marker at its first frame.
int runPlayerChild(int argc, char** argv, const QString& clip) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  media::MediaView::Config config;
  config.nullAudio = true;
  media::MediaView::setDefaultConfig(config);
  player::TfrmPlova window;
  bool restarted = false, printed = false;
  QObject::connect(window.videoWindow()->core(), &media::MpvCore::playbackRestarted,
                   [&] { restarted = true; });
  QObject::connect(window.videoWindow(), &media::MediaView::frameDrawn, [&] {
    if (!restarted || printed) return;
    printed = true;
    std::fputs("FIRST_FRAME\n", stdout);
    std::fflush(stdout);
  });
  window.OpenAndPlay(clip, true);
  window.show();
  return app.exec();
}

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

Sample measure(const QString& program, const QStringList& args) {
  Sample sample;
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setStandardErrorFile(QProcess::nullDevice());
  QEventLoop loop;
  QElapsedTimer clock;
  QByteArray out;
  QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
    out += process.readAllStandardOutput();
    if (sample.firstFrameMs < 0 && out.contains(kMarker)) {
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

qint64 median(QList<qint64> values) {
  values.removeAll(-1);
  if (values.isEmpty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && QByteArray(argv[1]) == "--child") return runPlayerChild(argc, argv, argv[2]);

  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  int runs = 3;
  if (args.size() >= 2 && args[0] == "--runs") {
    runs = std::max(1, args[1].toInt());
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
  const QString script = work.filePath("first-frame.lua");
  QFile lua(script);
  if (lua.open(QIODevice::WriteOnly))
    lua.write(
        "mp.register_event('playback-restart', function()\n"
        "  if not done then done = true; io.stdout:write('FIRST_FRAME\\n'); "
        "io.stdout:flush() end\nend)\n");
  lua.close();

  const QString self = QCoreApplication::applicationFilePath();
  const QStringList playerArgs{"--child", clip};
  const QStringList mpvArgs{"--no-config",        "--vo=gpu",           "--gpu-context=x11egl",
                            "--ao=null",          "--hwdec=no",         "--keep-open=yes",
                            "--geometry=718x468", "--script=" + script, clip};

  QList<qint64> ourFrame, ourRss, mpvFrame, mpvRss;
  for (int i = 0; i < runs; ++i) {
    const Sample ours = measure(self, playerArgs);
    const Sample theirs = measure("mpv", mpvArgs);
    ourFrame << ours.firstFrameMs;
    ourRss << ours.rssKb;
    mpvFrame << theirs.firstFrameMs;
    mpvRss << theirs.rssKb;
    cout << QStringLiteral("run %1: player %2 ms %3 MB | mpv %4 ms %5 MB\n")
                .arg(i + 1)
                .arg(ours.firstFrameMs)
                .arg(ours.rssKb / 1024.0, 0, 'f', 1)
                .arg(theirs.firstFrameMs)
                .arg(theirs.rssKb / 1024.0, 0, 'f', 1);
    cout.flush();
  }
  const qint64 of = median(ourFrame), orss = median(ourRss), mf = median(mpvFrame),
               mrss = median(mpvRss);
  auto ratio = [](qint64 a, qint64 b) { return b > 0 && a >= 0 ? double(a) / b : -1.0; };
  cout << "\nclip: " << QDir::toNativeSeparators(clip) << "\n"
       << QStringLiteral("median of %1 runs      first frame   resident memory\n").arg(runs)
       << QStringLiteral("player window         %1 ms      %2 MB\n")
              .arg(of, 6)
              .arg(orss / 1024.0, 6, 'f', 1)
       << QStringLiteral("mpv                   %1 ms      %2 MB\n")
              .arg(mf, 6)
              .arg(mrss / 1024.0, 6, 'f', 1)
       << QStringLiteral("player / mpv          %1         %2        (target: at most 1.50)\n")
              .arg(ratio(of, mf), 6, 'f', 2)
              .arg(ratio(orss, mrss), 6, 'f', 2);
  return 0;
}
