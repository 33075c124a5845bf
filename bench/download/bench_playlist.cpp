// A playlist of short clips on loopback: GO on the page through the download flow (background
// resolution, the playlist question answered Yes, the queue) against the extractor's own command
// line fetching the same playlist, in alternating runs; prints each run and the median of the
// per-run ratios (flow / command line).
//   bench_playlist [--clips N] [--rounds N]
// RK_BENCH_TRACE=1 also prints when the playlist question came.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "download/DownloadFlow.h"
#include "download/ResolveScheduler.h"
#include "download/list/DownloadQueue.h"
#include "download/resolve/ResolverChoice.h"

namespace {

// Answers the playlist question with yes and passes events on to flowOnce. Both callbacks are
// optional and tested before use, since calling an empty std::function throws. flowOnce fills them
// in later because they need its loop and clock.
struct Yes : shell::Prompts {
  std::function<void()> onMessage;
  void ShowMessage(const QString& text) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
    if (onMessage) onMessage();
  }
  bool Confirm(const QString&) override {
    // Runs before the answer is returned, so the traced time is the moment of the question and
    // excludes the queueing that follows it.
    if (onConfirm) onConfirm();
    return true;
  }
  std::function<void()> onConfirm;
};

// Gives a program 600000 ms, ten minutes. On a timeout it returns false, and QProcess's destructor
// kills the child that is still running. A crash or a non-zero exit code counts as failure too.
bool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(program, args);
  if (!p.waitForFinished(600000)) return false;
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Seconds from GO until every entry of the playlist is complete; -1 on a failure.
double flowOnce(const QString& page, const QString& output, int clips) {
  shell::WindowState state;
  download::HttpGetFile transfer;
  download::QueueHooks hooks;
  // The folder already ends in a slash, as main builds it. Queue, scheduler and flow are all given
  // this same hook, so they agree on where files go.
  hooks.outputFolder = [&] { return output; };
  download::DownloadQueue queue(state, transfer, platform::QtTimers(), hooks);
  download::ResolverChoice resolver([] { return QString(); });
  Yes prompts;
  download::ResolveScheduler scheduler(queue, resolver, prompts, hooks.outputFolder);
  download::DownloadFlow flow(queue, resolver, prompts, hooks.outputFolder);
  flow.setBackground(&scheduler, [] { return true; });
  QEventLoop loop;
  bool failed = false;
  // Recounts the whole list on each change instead of keeping a tally, so repeated signals for one
  // entry cannot count it twice. The count is compared with `clips`, not with the list's length: 3
  // complete entries in a list of 3 do not end a run of 20.
  auto check = [&] {
    const download::DownloadListModel& m = queue.model();
    int complete = 0;
    for (int row = 0; row < m.count(); ++row) {
      complete += m.entry(row).complete();
      // Once set, the flag stays set, so one failed entry ends the run and makes the result -1
      // however many others completed.
      failed = failed || m.entry(row).Failed;
    }
    if (failed || complete == clips) loop.quit();
  };
  QObject::connect(&queue.model(), &QAbstractItemModel::dataChanged, &loop, check);
  // Whatever went wrong is told through a message.
  prompts.onMessage = [&] {
    // The flag has to be set as well as the loop ended; otherwise an aborted run would return its
    // short time as a valid result.
    failed = true;
    loop.quit();
  };
  QElapsedTimer clock;
  prompts.onConfirm = [&] {
    if (qEnvironmentVariableIsSet("RK_BENCH_TRACE"))
      std::fprintf(stderr, "question at %.3f s\n", clock.nsecsElapsed() / 1e9);
  };
  // Started after all objects and connections are in place, so only the flow's work from GO on is
  // measured.
  clock.start();
  flow.Go(page);
  loop.exec();
  return failed ? -1 : clock.nsecsElapsed() / 1e9;
}

// Times the extractor from launch to exit, including its start-up. The file name template is
// appended directly to `output`, which therefore has to end in a slash.
double commandLineOnce(const QString& extractor, const QString& page, const QString& output) {
  QElapsedTimer clock;
  clock.start();
  const bool ok =
      run(extractor, {"--no-warnings", "-q", "-o", output + "%(title)s.%(ext)s", "--", page});
  return ok ? clock.nsecsElapsed() / 1e9 : -1;
}

// Works on a copy and averages the middle pair for an even count: 1.0 and 1.2 give 1.1. An empty
// vector is not allowed.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOption({"clips", "clips in the playlist", "N", "20"});
  parser.addOption({"rounds", "alternating runs of each", "N", "3"});
  parser.process(app);
  const int clips = parser.value("clips").toInt();
  const int rounds = parser.value("rounds").toInt();
  qunsetenv("RK_RESOLVER_BASE");

  // RK_EXTRACTOR replaces the search for yt-dlp on the PATH. The result is passed to the
  // command-line side only; the flow is not given it here. A variable that is set but empty ends
  // in the same message as a failed search.
  const QString extractor = qEnvironmentVariableIsSet("RK_EXTRACTOR")
                                ? qEnvironmentVariable("RK_EXTRACTOR")
                                : QStandardPaths::findExecutable("yt-dlp");
  if (extractor.isEmpty()) {
    std::fprintf(stderr, "no yt-dlp\n");
    return 1;
  }
  // The site and every round's downloads live below this folder, and its destructor removes them
  // all when main returns.
  QTemporaryDir dir;
  const QString site = dir.path() + "/site/";
  QDir().mkpath(site);
  QString html = "<html><head><title>Bench clips</title></head><body>\n";
  // Each clip gets its own tone, 320 Hz for the first and 700 Hz for the twentieth, so no two
  // files have the same content. The page lists them in this order with relative addresses, which
  // do not depend on the port.
  for (int i = 1; i <= clips; ++i) {
    const QString name = QString("clip%1.mp4").arg(i);
    if (!run("ffmpeg", {"-loglevel",
                        "error",
                        "-y",
                        "-f",
                        "lavfi",
                        "-i",
                        "testsrc=size=320x240:rate=25",
                        "-f",
                        "lavfi",
                        "-i",
                        QString("sine=frequency=%1").arg(300 + 20 * i),
                        "-t",
                        "2",
                        "-c:v",
                        "libx264",
                        "-pix_fmt",
                        "yuv420p",
                        "-c:a",
                        "aac",
                        "-shortest",
                        site + name})) {
      std::fprintf(stderr, "ffmpeg failed\n");
      return 1;
    }
    html += "<video src=\"" + name + "\"></video>\n";
  }
  html += "</body></html>\n";
  QFile page(site + "list.html");
  if (!page.open(QIODevice::WriteOnly) || page.write(html.toUtf8()) < 0) return 1;
  // `page` lives until the end of main, so without this close the text could still sit in its
  // buffer when the server reads the file.
  page.close();

  // A threaded file server on a free port, for both.
  QProcess server;
  // Port 0 lets the system choose, and the script prints the number once the socket is bound, so
  // reading that line also tells that the server is ready. The flush is needed because Python
  // buffers output to a pipe; without it the wait below would time out. The site folder arrives as
  // sys.argv[1].
  server.start("python3", {"-c",
                           "import http.server,functools,sys\n"
                           "h=functools.partial(http.server.SimpleHTTPRequestHandler,"
                           "directory=sys.argv[1])\n"
                           "h.log_message=lambda *a:None\n"
                           "s=http.server.ThreadingHTTPServer(('127.0.0.1',0),h)\n"
                           "print(s.server_address[1],flush=True)\n"
                           "s.serve_forever()\n",
                           site});
  if (!server.waitForReadyRead(10000)) return 1;
  const QString url =
      QString("http://127.0.0.1:%1/list.html").arg(server.readLine().trimmed().toInt());

  std::printf("%d clips of 2 s, extractor %s\n", clips, qPrintable(extractor));
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    // New folders for each round keep either side from finding files of an earlier round, which
    // yt-dlp would skip as already downloaded.
    const QString a = dir.path() + QString("/flow%1/").arg(round);
    const QString b = dir.path() + QString("/cli%1/").arg(round);
    QDir().mkpath(a);
    QDir().mkpath(b);
    // Alternating order, so neither side always meets a warm cache.
    double flow = 0;
    double cli = 0;
    if (round % 2 == 0) {
      flow = flowOnce(url, a, clips);
      cli = commandLineOnce(extractor, url, b);
    } else {
      cli = commandLineOnce(extractor, url, b);
      flow = flowOnce(url, a, clips);
    }
    // Checked before dividing: two failures would give -1 / -1 = 1 and look like a tie. On this
    // return the server is ended by its QProcess destructor.
    if (flow < 0 || cli < 0) {
      std::fprintf(stderr, "round %d failed (flow %.2f, command line %.2f)\n", round, flow, cli);
      return 1;
    }
    ratios.push_back(flow / cli);
    std::printf("round %d: flow %.2f s, command line %.2f s, ratio %.2f\n", round, flow, cli,
                flow / cli);
    std::fflush(stdout);
  }
  std::printf("median ratio (flow / command line): %.2f\n", median(ratios));
  // serve_forever does not return by itself, so the server has to be killed before waiting for it.
  server.kill();
  server.waitForFinished();
  return 0;
}
