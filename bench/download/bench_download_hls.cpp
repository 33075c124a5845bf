// A stream in 2-second segments (HLS) on loopback: Reelkeep's whole entry (GO on the page as the
// window makes it, resolution by the extractor in the background, the extractor's downloader
// feeding the transcoder, "Download Complete") beside
// the extractor's own command line on the same page (`yt-dlp -o FILE URL`), alternating run for
// run. Prints each run and the median of the per-run ratios (target: at most 1.1).
//   bench_download_hls [--mb N] [--runs N] [--dir FOLDER]
// RK_BENCH_TRACE=1 also prints when the entry was resolved and when its first progress came.
// The stream is made once with ffmpeg and kept in ~/.cache/reelkeep-bench/hls-<N>mb/.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "download/DownloadFlow.h"
#include "download/ResolveScheduler.h"
#include "download/resolve/ResolverChoice.h"
#include "helpers/HelperLookup.h"
#include "shell/Prompts.h"

namespace {

// Stands in for the window's dialogs so that a run needs nobody at the screen: questions are
// answered yes, and messages are collected for reelkeepOnce to print if the download does not
// complete.
struct SilentPrompts : shell::Prompts {
  QStringList messages;
  void ShowMessage(const QString& text) override { messages << text; }
  bool Confirm(const QString&) override { return true; }
};

// Counts the files directly in the folder, not those in subfolders. For the stream folder that
// includes the playlist and the page beside the segments. A missing folder gives 0.
qint64 folderBytes(const QString& folder) {
  qint64 n = 0;
  for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) n += f.size();
  return n;
}

// About `mb` MB of MPEG-2 picture and AAC sound at 40 Mbit/s in 2 s segments.
bool makeStream(const QString& folder, int mb) {
  // The playlist's presence alone decides that the stream is already made; a later run with the
  // same size then skips ffmpeg and the page as well.
  if (QFile::exists(folder + "/stream.m3u8")) return true;
  QDir().mkpath(folder);
  // Megabytes times 8 are megabits, divided by 40 Mbit/s: 200 MB gives 40 s, or 20 segments. The
  // integer division gives 0 for 1 MB, and qMax raises that to 2 s, one whole segment.
  const int seconds = qMax(2, mb * 8 / 40);
  // The group length of 50 frames at 25 frames a second puts a key frame every 2 s. The HLS muxer
  // cuts at key frames, so changing the frame rate or the group length alone would change the
  // segment length too.
  QProcess ffmpeg;
  ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Constant bit rate (padded), so the size follows the duration.
  ffmpeg.start("ffmpeg", {"-v",
                          "error",
                          "-y",
                          "-f",
                          "lavfi",
                          "-i",
                          "testsrc=size=1280x720:rate=25",
                          "-f",
                          "lavfi",
                          "-i",
                          "sine=frequency=440:sample_rate=48000",
                          "-t",
                          QString::number(seconds),
                          "-c:v",
                          "mpeg2video",
                          "-b:v",
                          "40M",
                          "-minrate",
                          "40M",
                          "-maxrate",
                          "40M",
                          "-bufsize",
                          "20M",
                          "-muxrate",
                          "42M",
                          "-g",
                          "50",
                          "-c:a",
                          "aac",
                          "-f",
                          "hls",
                          "-hls_time",
                          "2",
                          "-hls_playlist_type",
                          "vod",
                          "-hls_segment_filename",
                          folder + "/seg%03d.ts",
                          folder + "/stream.m3u8"});
  if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) return false;
  QFile page(folder + "/page.html");
  // Both sides are given this page, not the playlist. The relative src resolves against the page's
  // own address, so the cached page works with whatever port a later run gets.
  return page.open(QIODevice::WriteOnly) &&
         page.write(
             "<html><head><title>Bench stream</title></head><body>"
             "<video src=\"stream.m3u8\"></video></body></html>") > 0;
}

// Seconds from GO to "Download Complete" through the Download panel's flow, or -1.
double reelkeepOnce(const QString& page, const QString& out) {
  // Deletes the whole folder, so `out` must be one that holds nothing else; main passes a
  // subfolder of --dir for that reason. Each run then starts without the previous run's file.
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  shell::WindowState state;
  download::HttpGetFile transfer;
  download::ResolverChoice choice([] { return QString(); });
  SilentPrompts prompts;
  download::QueueHooks hooks;
  hooks.outputFolder = [&] { return out + "/"; };
  // The hooks hold references to `choice` and `out`. `choice` is declared before the queue and
  // therefore destroyed after it, and that order has to stay.
  hooks.extractorJob = [&](const QString& media) { return choice.builtin().JobFor(media); };
  download::DownloadQueue queue(state, transfer, platform::QtTimers(), hooks);
  // GO as the window makes it: the resolution in the background.
  download::ResolveScheduler scheduler(queue, choice, prompts, [&] { return out + "/"; });
  download::DownloadFlow flow(queue, choice, prompts, [&] { return out + "/"; });
  flow.setBackground(&scheduler, [] { return true; });
  QEventLoop loop;
  bool ok = false;
  QElapsedTimer clock;
  const bool trace = qEnvironmentVariableIsSet("RK_BENCH_TRACE");
  bool resolvedSeen = false;
  bool progressSeen = false;
  // Serves the trace only and has no part in ending the run. The two flags make each line print
  // once, although dataChanged comes many times.
  QObject::connect(&queue.model(), &QAbstractItemModel::dataChanged, [&] {
    if (!trace || queue.model().count() == 0) return;
    const download::DownloadEntry& e = queue.model().entry(0);
    if (!resolvedSeen && e.resolved()) {
      resolvedSeen = true;
      std::fprintf(stderr, "  resolved at %.3f s\n", clock.nsecsElapsed() / 1e9);
    }
    if (!progressSeen && !e.ProgressText.isEmpty()) {
      progressSeen = true;
      std::fprintf(stderr, "  first progress at %.3f s\n", clock.nsecsElapsed() / 1e9);
    }
  });
  // The only place where ok becomes true; every other way out of the loop yields -1.
  QObject::connect(&queue, &download::DownloadQueue::downloadComplete, [&] {
    ok = true;
    loop.quit();
  });
  // The second way out, for runs that never reach downloadComplete. It quits once nothing is
  // downloading or being resolved and the list is either empty or its first entry resolved.
  // Without it a page that could not be resolved would leave the loop waiting forever.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!state.DownloadBusy && scheduler.Running() == 0 &&
        (queue.model().count() == 0 || queue.model().entry(0).resolved()))
      loop.quit();
  });
  // Started right before Go, so building the queue, scheduler and flow is not counted. A completed
  // download quits through its signal, so the 50 ms poll step does not round the measured time.
  clock.start();
  flow.Go(page);
  poll.start(50);
  loop.exec();
  const double seconds = clock.nsecsElapsed() / 1e9;
  if (!ok) std::fprintf(stderr, "Reelkeep: %s\n", qPrintable(prompts.messages.join(' ')));
  return ok ? seconds : -1;
}

// The command line's counterpart to reelkeepOnce: same page, an emptied folder of its own, and
// time from launch to exit, including the extractor's own start-up.
double extractorOnce(const QString& extractor, const QString& page, const QString& out) {
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  // The template names the file after the page title, and `--` ends the options so that the page
  // is read as an address.
  p.start(extractor, {"--no-progress", "-o", out + "/%(title)s.%(ext)s", "--", page});
  p.waitForFinished(-1);
  const double seconds = clock.nsecsElapsed() / 1e9;
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser args;
  args.addOption({"mb", "Stream size in MB.", "N", "200"});
  args.addOption({"runs", "Runs of each kind.", "N", "5"});
  args.addOption({"dir", "Folder for the downloaded files.", "FOLDER"});
  args.addHelpOption();
  args.process(app);
  // Text that is no number parses as 0 and becomes 1, here and for the runs.
  const int mb = qMax(1, args.value("mb").toInt());
  const int runs = qMax(1, args.value("runs").toInt());
  QTemporaryDir temp;
  const QString dir = args.isSet("dir") ? args.value("dir") : temp.path();
  const QString extractor = helpers::LocateExtractor();
  if (extractor.isEmpty()) {
    std::fprintf(stderr, "no extractor installed\n");
    return 1;
  }
  // The size is part of the folder name, so streams of different sizes are cached side by side and
  // a new --mb value does not reuse the wrong one.
  const QString stream = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                         QString("/reelkeep-bench/hls-%1mb").arg(mb);
  if (!makeStream(stream, mb)) {
    std::fprintf(stderr, "ffmpeg could not make the stream\n");
    return 1;
  }
  // http.server is told its port on the command line, so a free one is found first: the probe
  // listens on a port the system picks and notes the number. The inner scope closes the probe
  // before the server starts, since the port could not be bound while it was still held.
  quint16 port = 0;
  {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    port = probe.serverPort();
  }
  QProcess server;
  server.setProcessChannelMode(QProcess::MergedChannels);
  server.setStandardOutputFile(QProcess::nullDevice());
  server.start("python3", {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1",
                           "--directory", stream});
  // The server's output is discarded, so there is no line to wait for; the pause gives it time to
  // start listening.
  QThread::msleep(1000);
  const QString page = QString("http://127.0.0.1:%1/page.html").arg(port);
  // Both variables are settled before the first run, so every run sees the same values whatever
  // the calling shell had set.
  qputenv("RK_SITE_DOMAIN", "127.0.0.1");
  qunsetenv("RK_RESOLVER_BASE");

  std::printf("stream: %.1f MB in 2 s segments, %d runs each\n", folderBytes(stream) / 1e6, runs);
  std::printf("%-5s %12s %12s %8s\n", "run", "Reelkeep s", "extractor s", "ratio");
  QList<double> ratios;
  for (int i = 0; i < runs; ++i) {
    double ours = 0;
    double theirs = 0;
    // Alternate who goes first.
    if (i % 2 == 0) {
      ours = reelkeepOnce(page, dir + "/reelkeep");
      theirs = extractorOnce(extractor, page, dir + "/extractor");
    } else {
      theirs = extractorOnce(extractor, page, dir + "/extractor");
      ours = reelkeepOnce(page, dir + "/reelkeep");
    }
    // One failed side ends the whole benchmark, because a -1 would turn the ratio negative and
    // pull the median down.
    if (ours < 0 || theirs < 0) {
      std::fprintf(stderr, "a download failed\n");
      server.kill();
      server.waitForFinished();
      return 1;
    }
    // Each ratio compares two neighbouring runs, so a machine that slows down over time affects
    // both sides of it. Above 1 Reelkeep was slower: 6.6 s against 6.0 s gives 1.1, right at the
    // target.
    ratios << ours / theirs;
    std::printf("%-5d %12.2f %12.2f %8.3f\n", i + 1, ours, theirs, ours / theirs);
    // Output to a pipe or file is buffered in blocks; the flush shows each row as soon as its run
    // ends.
    std::fflush(stdout);
  }
  server.kill();
  server.waitForFinished();
  std::sort(ratios.begin(), ratios.end());
  // An even count averages the two middle values: sorted 0.9, 1.0, 1.1, 1.3 gives 1.05. With the
  // default five runs it is the third.
  const double median = ratios.size() % 2
                            ? ratios[ratios.size() / 2]
                            : (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2;
  std::printf("median of per-run ratios: %.3f (target: at most 1.1) %s\n", median,
              median <= 1.1 ? "PASS" : "FAIL");
  // A missed target also exits with 0; only the printed PASS or FAIL tells them apart.
  return 0;
}
