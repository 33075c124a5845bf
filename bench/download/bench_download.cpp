// Downloads one large body from a local server through the download queue and its transfer
// component, and the same body with curl, and prints throughput and peak memory of both; then
// the body once more with the connection dropped at half, continued by the transfer's next try.
//   bench_download [--mib N] [--dir FOLDER] [--rounds N]
// The target files go into FOLDER (default: a temporary folder) and are removed afterwards.
#include <sys/resource.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "download/list/DownloadQueue.h"

namespace {

long peakKiB(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_maxrss;
}

// Seconds for one transfer through the queue, or -1 when it did not complete. The wait before
// a try after a drop (1 s) is policy, not cost: it is left out (the timer fires at once).
double transferOnce(const QString& url, const QString& file, int* retries = nullptr) {
  shell::WindowState state;
  download::HttpGetFile transfer;
  transfer.setTimers([](int) -> std::unique_ptr<platform::Timer> {
    return std::make_unique<platform::QtTimer>(0);
  });
  download::QueueHooks hooks;
  hooks.outputFolder = [&] { return QFileInfo(file).absolutePath() + "/"; };
  download::DownloadQueue queue(state, transfer, platform::QtTimers(), hooks);
  QEventLoop loop;
  bool ok = false;
  QObject::connect(&transfer, &download::HttpGetFile::doneFile, [&] {
    ok = true;
    loop.quit();
  });
  QObject::connect(&transfer, &download::HttpGetFile::failed, [&](const QString& reason, bool) {
    std::fprintf(stderr, "transfer failed: %s\n", qPrintable(reason));
    loop.quit();
  });
  queue.Append(QFileInfo(file).fileName(), url);
  QElapsedTimer clock;
  clock.start();
  queue.StartNext();
  loop.exec();
  const double seconds = clock.nsecsElapsed() / 1e9;
  if (retries) *retries = transfer.retries();
  QFile::remove(file);
  return ok ? seconds : -1;
}

// The child's own peak (VmHWM), read while it runs: a forked child's rusage would also count
// the parent's pages from before the exec.
long childPeakKiB(qint64 pid) {
  QFile status(QString("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

double curlOnce(const QString& url, const QString& file, long* peak) {
  QProcess curl;
  QElapsedTimer clock;
  clock.start();
  curl.start("curl", {"-s", "-f", "-o", file, url});
  if (!curl.waitForStarted()) return -1;
  const qint64 pid = curl.processId();
  while (!curl.waitForFinished(10)) *peak = qMax(*peak, childPeakKiB(pid));
  const double seconds = clock.nsecsElapsed() / 1e9;
  if (file != "/dev/null") QFile::remove(file);
  return curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser args;
  args.addOption({"mib", "Body size in MiB.", "N", "1024"});
  args.addOption({"dir", "Folder for the downloaded files.", "FOLDER"});
  args.addOption({"rounds", "Transfers of each kind; the best counts.", "N", "3"});
  args.addHelpOption();
  args.process(app);
  const qint64 bytes = args.value("mib").toLongLong() << 20;
  const int rounds = qMax(1, args.value("rounds").toInt());
  QTemporaryDir temp;
  const QString dir = args.isSet("dir") ? args.value("dir") : temp.path();
  // Files, not /dev/null: a transfer writes a work file beside its output and renames it.
  auto target = [&](const QString& name) { return dir + "/" + name; };

  QProcess server;
  server.start("python3", {QString(RK_BENCH_DIR) + "/serve_body.py"});
  if (!server.waitForReadyRead(10000)) {
    std::fprintf(stderr, "the local server did not start\n");
    return 1;
  }
  const QString base = QString("http://127.0.0.1:%1/").arg(server.readLine().trimmed());
  const QString url = base + QString::number(bytes);

  // A small transfer first: its peak memory is the baseline that a large one must not exceed
  // by much.
  transferOnce(base + QString::number(16 << 20), target("warmup.bin"));
  const long baseline = peakKiB(RUSAGE_SELF);

  double ours = 1e300;
  double theirs = 1e300;
  long curlPeak = 0;
  for (int i = 0; i < rounds; ++i) {
    // Alternate who goes first, so that neither always meets the other's dirty pages.
    double c = 0;
    double o = 0;
    if (i % 2 == 0) {
      c = curlOnce(url, target("curl.bin"), &curlPeak);
      o = transferOnce(url, target("reelkeep.bin"));
    } else {
      o = transferOnce(url, target("reelkeep.bin"));
      c = curlOnce(url, target("curl.bin"), &curlPeak);
    }
    if (c < 0 || o < 0) {
      std::fprintf(stderr, "a transfer failed\n");
      server.kill();
      server.waitForFinished();
      return 1;
    }
    theirs = qMin(theirs, c);
    ours = qMin(ours, o);
  }
  const long oursPeak = peakKiB(RUSAGE_SELF);

  const double mib = double(bytes) / (1 << 20);
  std::printf("body: %.0f MiB, best of %d, written to %s\n", mib, rounds, qPrintable(dir));
  std::printf("%-22s %10s %12s %14s\n", "", "seconds", "MiB/s", "peak RSS MiB");
  std::printf("%-22s %10.3f %12.1f %14.1f\n", "HttpGetFile + queue", ours, mib / ours,
              oursPeak / 1024.0);
  std::printf("%-22s %10.3f %12.1f %14.1f\n", "curl", theirs, mib / theirs, curlPeak / 1024.0);
  std::printf("throughput ratio: %.1f%% of curl (target: at least 90%%)\n", 100.0 * theirs / ours);
  std::printf("peak RSS after a 16 MiB transfer: %.1f MiB; after %.0f MiB: %.1f MiB\n",
              baseline / 1024.0, mib, oursPeak / 1024.0);

  // The same body with one drop at half: the next try continues from there.
  double dropped = 1e300;
  const QString dropUrl = url + "?drop=" + QString::number(bytes / 2);
  for (int i = 0; i < rounds; ++i) {
    int retries = 0;
    const double d = transferOnce(dropUrl, target("dropped.bin"), &retries);
    if (d < 0 || retries != 1) {
      std::fprintf(stderr, "the transfer with a drop failed (%d tries after the first)\n", retries);
      server.kill();
      server.waitForFinished();
      return 1;
    }
    dropped = qMin(dropped, d);
  }
  const long droppedPeak = peakKiB(RUSAGE_SELF);
  server.kill();
  server.waitForFinished();
  std::printf(
      "with one drop at half: %.3f s, %.2fx the time without (target: at most 1.1x; the "
      "1 s wait before the try left out); peak RSS %.1f MiB\n",
      dropped, dropped / ours, droppedPeak / 1024.0);
  return 0;
}
