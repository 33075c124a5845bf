// Entries that the installed extractor (the real one on PATH) resolves from pages served here:
// streams in segments transferred by its own downloader, the plain formats that stay with
// Reelkeep's transfer engine, sound only and subtitles. Media made with ffmpeg.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "download/DownloadFlow.h"
#include "download/ResolveScheduler.h"
#include "download/resolve/ResolverChoice.h"
#include "download/transfer/ExtractorDownload.h"
#include "download/transfer/ExtractorJob.h"
#include "helpers/HelperLookup.h"
#include "platform/Processes.h"
#include "platform/ProfileFile.h"
#include "platform/Tools.h"
#include "support/FakePrompts.h"
#include "support/LocalHttpServer.h"
#include "support/ManualTimer.h"
#include "support/RkTest.h"
#include "support/TestClips.h"

using download::DownloadQueue;
using rktest::HttpRequest;
using rktest::HttpResponse;
using rktest::LocalHttpServer;

namespace {

// Upper limit in milliseconds, not a pause: each wait returns as soon as its condition holds, so a
// large value costs time only when a test is about to fail. The work waited for includes starting
// external programs.
constexpr int kWait = 60000;

// The Download panel without widgets, resolving through the built-in resolver and reelkeep.ini in
// the background, as the window does.
struct Rig {
  // Runs after all members are built, so flow can be handed the scheduler declared above it. The
  // header lookup asks the built-in resolver at the moment of a transfer, because headers belong
  // to an address that is known only after resolving.
  explicit Rig(QString out) : outDir(std::move(out)) {
    flow.setBackground(&scheduler, [] { return true; });
    transfer.setTimers(rktest::ManualTimers());
    transfer.setHeaderLookup(
        [this](const QString& url) { return choice.builtin().HeadersFor(url); });
  }
  // Read through lambdas by the queue, the scheduler and the flow, so they see the value at the
  // time of the call. Ends with a slash in these tests.
  QString outDir;
  // Lives in the test home, not the user's profile. init() deletes it before each test, and a test
  // that needs a setting writes it here before go().
  QString ini = rktest::homeDir() + "/reelkeep.ini";
  shell::WindowState state;
  download::HttpGetFile transfer;
  download::ResolverChoice choice{[this] { return ini; }};
  rktest::FakePrompts prompts;
  // hooks() runs while the queue is still being built. That works because its lambdas capture only
  // `this` and touch the other members when they are called. Members are built in the order
  // declared, so state and transfer must stay above the queue, and the queue above scheduler and
  // flow.
  DownloadQueue queue{state, transfer, rktest::ManualTimers(), hooks()};
  download::ResolveScheduler scheduler{queue, choice, prompts, [this] { return outDir; }};
  download::DownloadFlow flow{queue, choice, prompts, [this] { return outDir; }};

  // GO on `address`; true once its one entry is resolved.
  bool go(const QString& address) {
    // An empty answer from Go means the address was accepted; any text makes this false at once.
    // qWaitFor keeps the event loop running, which background resolving needs to deliver its
    // result. The count is tested before entry(0) so that an empty list is never indexed, and a
    // page giving two entries ends as false after kWait.
    return flow.Go(address).isEmpty() &&
           QTest::qWaitFor([this] { return queue.model().count() == 1 && entry(0).resolved(); },
                           kWait);
  }

  download::QueueHooks hooks() {
    download::QueueHooks h;
    h.outputFolder = [this] { return outDir; };
    // Failures end up in prompts.messages, in the wording the panel would show. This is why tests
    // can take an empty message list as "no transfer failed" and print the list when a check does
    // not hold.
    h.transferFailed = [this](const QString& caption, const QString& reason) {
      prompts.ShowMessage(download::TransferFailedMessage(caption, reason));
    };
    // Connects an entry's media address to the extractor job that the built-in resolver keeps for
    // it; the job's Info is the JSON found while resolving.
    h.extractorJob = [this](const QString& media) { return choice.builtin().JobFor(media); };
    return h;
  }
  const download::DownloadEntry& entry(int row) { return queue.model().entry(row); }
};

// Gives standard output, or nothing after a non-zero exit code. A command that succeeds silently
// gives nothing too, so callers that make files check for the files instead of the result.
QByteArray run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

// ffprobe's JSON of a file's streams and tags.
QJsonObject probe(const QString& file) {
  // If ffprobe fails, the empty output parses to an empty object, so a broken or absent file shows
  // up in the tests as an empty stream list instead of a crash.
  return QJsonDocument::fromJson(run("ffprobe", {"-v", "error", "-show_entries",
                                                 "stream=codec_type,codec_name:stream_disposition="
                                                 "attached_pic:format=duration:format_tags",
                                                 "-of", "json", file}))
      .object();
}

// Keeps ffprobe's stream order, such as "video:h264" then "audio:aac", so comparisons also check
// which stream comes first in the file.
QStringList streamsOf(const QJsonObject& probed) {
  QStringList streams;
  for (const QJsonValue& s : probed.value("streams").toArray())
    streams << s["codec_type"].toString() + ":" + s["codec_name"].toString();
  return streams;
}

// Everything in a folder, hidden files and folders included.
QStringList everything(const QString& folder) {
  // Sorted by name so the result can be compared with a fixed list. Hidden entries count because a
  // temporary file or folder left behind must make the comparison fail.
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Processes whose command line names `text` or that work in a folder below it (the extractor, the
// transcoder it started, the two ends of a pipe).
int processesNaming(const QString& text) {
  int n = 0;
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    // Names that are not numbers, such as "self", convert to 0 and are passed over. The test
    // program itself is left out because its own command line or folder must not count.
    if (pid.toInt() <= 0 || pid.toInt() == QCoreApplication::applicationPid()) continue;
    QFile f("/proc/" + pid + "/cmdline");
    // The arguments in cmdline are separated by zero bytes, so the search is done on raw bytes. A
    // process that ended since the listing cannot be opened and simply does not count by name.
    const bool named = f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toUtf8());
    const bool within = QFileInfo("/proc/" + pid + "/cwd").symLinkTarget().startsWith(text);
    // The bool adds 0 or 1, so a process that matches both ways is counted once.
    n += named || within;
  }
  return n;
}

}  // namespace

// Qt Test runs initTestCase() once before everything else, wherever it is declared, and init()
// before every test function and every data row. A skip in initTestCase() therefore skips the
// parsing tests as well, although they start no program.
class TestDownloadExtractor : public QObject {
  Q_OBJECT
 private slots:
  void progressLine_data();
  void progressLine();
  void subtitleChoice_data();
  void subtitleChoice();
  void piped_data();
  void piped();
  void initTestCase();
  void init();
  void segmentedStream();
  void cancelMidStream();
  void missingSegmentFails();
  void transcoderFailureFails();
  void plainFormats_data();
  void plainFormats();
  void soundOnly_data();
  void soundOnly();
  void subtitles();

 private:
  // The name is appended bare, so base() has to end with a slash; the same request then arrives
  // with the target "/" + name.
  QString page(const QString& name) const { return server_->base() + name; }
  int requestsFor(const QByteArray& target) const;
  // Output folder of the current test or data row, with a slash at the end so that file names can
  // be appended directly.
  QString out_;
  // Source media made once in initTestCase() and only read afterwards.
  QString media_;
  // What the server answers, keyed by request target with its leading slash. It is looked up at
  // each request, so a test can replace an entry after init() and before go().
  QMap<QByteArray, HttpResponse> answers_;
  // Made anew in init(), so the requests counted by requestsFor() belong to the current test
  // alone.
  std::unique_ptr<LocalHttpServer> server_;
};

void TestDownloadExtractor::progressLine_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<qint64>("received");
  QTest::addColumn<qint64>("total");
  QTest::addColumn<bool>("finished");
  // The fields after the prefix are bytes received, exact size, estimated size and status, with NA
  // for an unknown number. Here the exact size 4000 is the total.
  QTest::newRow("size known") << QByteArray("rk-progress 1000 4000 NA downloading") << true
                              << qint64(1000) << qint64(4000) << false;
  // Without an exact size the estimate is used. It is written with a decimal point, so 106032.0
  // has to be read as the whole number 106032.
  QTest::newRow("an estimate only") << QByteArray("rk-progress 35804 NA 106032.0 downloading")
                                    << true << qint64(35804) << qint64(106032) << false;
  // With neither size known the total is 0, which stands for "unknown" and not for an empty file.
  QTest::newRow("size unknown") << QByteArray("rk-progress 512 NA NA downloading") << true
                                << qint64(512) << qint64(0) << false;
  // The carriage return at the end must not become part of the status, or "finished" would not be
  // recognised.
  QTest::newRow("finished") << QByteArray("rk-progress 104528 104528 NA finished\r") << true
                            << qint64(104528) << qint64(104528) << true;
  // Other output of the extractor shares the stream with the progress lines; it gives ok = false
  // and leaves the numbers at 0.
  QTest::newRow("another line") << QByteArray("[hlsnative] Total fragments: 3") << false
                                << qint64(0) << qint64(0) << false;
}

// The extractor's progress lines, as the progress template writes them.
void TestDownloadExtractor::progressLine() {
  QFETCH(QByteArray, line);
  QFETCH(bool, ok);
  QFETCH(qint64, received);
  QFETCH(qint64, total);
  QFETCH(bool, finished);
  const download::ExtractorProgress p = download::ParseExtractorProgress(line);
  QCOMPARE(p.ok, ok);
  QCOMPARE(p.received, received);
  QCOMPARE(p.total, total);
  QCOMPARE(p.finished, finished);
}

void TestDownloadExtractor::subtitleChoice_data() {
  QTest::addColumn<QString>("wanted");
  QTest::addColumn<QByteArray>("info");
  QTest::addColumn<QStringList>("chosen");  // "lang address"
  // German exists both as the page's own subtitle and as an automatic caption, English only as an
  // automatic one, French not at all.
  const QByteArray both =
      R"({"subtitles":{"de":[{"ext":"vtt","url":"https://s.test/de.vtt"}]},)"
      R"("automatic_captions":{"en":[{"ext":"vtt","url":"https://s.test/a-en.vtt"}],)"
      R"("de":[{"ext":"vtt","url":"https://s.test/a-de.vtt"}]}})";
  // The wish list mixes upper case, a comma and a plain space. "EN" finds the automatic en, "de"
  // takes its own subtitle over the automatic a-de.vtt, and "fr" yields no entry. The result
  // follows the wish list, not the order in the JSON.
  QTest::newRow("own first, automatic where none of its own, in the order wanted")
      << "EN, de fr" << both
      << QStringList{"en https://s.test/a-en.vtt", "de https://s.test/de.vtt"};
  QTest::newRow("nothing wanted") << "" << both << QStringList();
  // The json3 entry comes first in the list but loses to srt, and the vtt entry is dropped for its
  // file: address, which leaves e.srt.
  QTest::newRow("text formats first, addresses that are not web addresses left out")
      << "en"
      << QByteArray(R"({"subtitles":{"en":[{"ext":"json3","url":"https://s.test/e.json3"},)"
                    R"({"ext":"vtt","url":"file:///etc/passwd"},)"
                    R"({"ext":"srt","url":"https://s.test/e.srt"}]}})")
      << QStringList{"en https://s.test/e.srt"};
}

// Which subtitle each wanted language gets.
void TestDownloadExtractor::subtitleChoice() {
  QFETCH(QString, wanted);
  QFETCH(QByteArray, info);
  QFETCH(QStringList, chosen);
  QStringList got;
  for (const download::SubtitleSource& s :
       download::ChooseSubtitles(info, download::SubtitleLanguageList(wanted)))
    got << s.Language + " " + s.Address;
  QCOMPARE(got, chosen);
}

// Which streams go from the extractor straight into the transcoder.
void TestDownloadExtractor::piped_data() {
  QTest::addColumn<QByteArray>("info");
  QTest::addColumn<bool>("piped");
  // No codecs are given here, and that counts as a single stream with picture, so it is piped.
  QTest::newRow("one HLS stream") << QByteArray(R"({"protocol":"m3u8_native","url":"u"})") << true;
  QTest::newRow("HLS picture and sound")
      << QByteArray(R"({"protocol":"m3u8_native","vcodec":"avc1","acodec":"mp4a"})") << true;
  // Two requested formats have to be joined from two inputs, which one pipe cannot carry.
  QTest::newRow("two streams to join")
      << QByteArray(R"({"protocol":"m3u8_native+m3u8_native","requested_formats":[{},{}]})")
      << false;
  QTest::newRow("sound alone") << QByteArray(R"({"protocol":"m3u8_native","vcodec":"none"})")
                               << false;
  QTest::newRow("DASH segments") << QByteArray(R"({"protocol":"http_dash_segments"})") << false;
  // Only the "_native" protocol is fetched by the extractor's own downloader; plain "m3u8" is not
  // piped.
  QTest::newRow("HLS through the transcoder") << QByteArray(R"({"protocol":"m3u8"})") << false;
}

void TestDownloadExtractor::piped() {
  QFETCH(QByteArray, info);
  QFETCH(bool, piped);
  QCOMPARE(download::PipedToTranscoder(info), piped);
}

void TestDownloadExtractor::initTestCase() {
  // The tests need both the transcoder and an installed extractor, so a machine without either
  // skips them instead of reporting failures.
  if (platform::LocateTool(platform::kCoreTool).isEmpty()) QSKIP("ffmpeg missing");
  if (helpers::LocateExtractor().isEmpty()) QSKIP("no extractor installed");
  media_ = rktest::homeDir() + "/media/";
  QDir().mkpath(media_);
  // Three segments of 2 s, H.264 and AAC.
  run("ffmpeg", {"-v",
                 "error",
                 "-y",
                 "-f",
                 "lavfi",
                 "-i",
                 "testsrc=size=160x120:rate=25",
                 "-f",
                 "lavfi",
                 "-i",
                 "sine=frequency=440:sample_rate=44100",
                 "-t",
                 "6",
                 "-c:v",
                 "libx264",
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
                 media_ + "seg%d.ts",
                 media_ + "stream.m3u8"});
  // 6 s at 25 frames per second with a key frame every 50 frames can be cut at 2 s and 4 s, giving
  // seg0, seg1 and seg2. The file is checked because the result of run() is not looked at above.
  QVERIFY(QFile::exists(media_ + "seg2.ts"));
  // Clips for the plain formats: one with picture and sound, one with picture only, one with sound
  // only. The last two serve as the separate halves of the DASH manifest.
  QVERIFY(!rktest::makeClip(media_, "clip.mp4", 2, "160x120", true).isEmpty());
  QVERIFY(!rktest::makeClip(media_, "picture.mp4", 2, "160x120", false).isEmpty());
  QVERIFY(!rktest::makeClip(media_, "sound.m4a", 2, "", true).isEmpty());
  run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1",
                 media_ + "thumb.jpg"});
  // Sound that is not AAC, so that the sound-only test has a case where copying the stream is not
  // enough.
  run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=300", "-t", "2", "-c:a",
                 "libopus", media_ + "opus.webm"});
  QVERIFY(QFile::exists(media_ + "thumb.jpg") && QFile::exists(media_ + "opus.webm"));
}

void TestDownloadExtractor::init() {
  out_ = rktest::homeDir() + "/out/" + QTest::currentTestFunction() + "/";
  // Each data row gets its own folder: the row "og:video page" works in
  // ".../plainFormats/og:video_page/". Tests without data have no tag, and the pointer is null.
  if (QTest::currentDataTag()) out_ += QString(QTest::currentDataTag()).replace(' ', '_') + "/";
  QDir(out_).removeRecursively();
  QDir().mkpath(out_);
  // Settings such as SoundOnly written by one test must not reach the next.
  QFile::remove(rktest::homeDir() + "/reelkeep.ini");
  answers_.clear();
  // The answers are filled again for each test because some tests replace a segment with an error
  // or a stalled answer.
  for (const char* name : {"stream.m3u8", "seg0.ts", "seg1.ts", "seg2.ts", "clip.mp4",
                           "picture.mp4", "sound.m4a", "thumb.jpg", "opus.webm"})
    answers_["/" + QByteArray(name)] = HttpResponse{200, rktest::readFile(media_ + name)};
  answers_["/stream.m3u8"].contentType = "application/vnd.apple.mpegurl";
  answers_["/opus.webm"].contentType = "video/webm";
  answers_["/hls.html"] = HttpResponse{200,
                                       "<html><head><title>Stream page</title></head>"
                                       "<body><video src=\"stream.m3u8\"></video></body></html>"};
  answers_["/hls.html"].contentType = "text/html";
  // Any target without an entry gets a 404, so an unexpected request neither hangs nor finds
  // something by chance.
  server_ = std::make_unique<LocalHttpServer>([this](const HttpRequest& r) {
    return answers_.value(r.target, HttpResponse{404, "none"});
  });
  // A failed check returns from a test at once, possibly before it has removed its own RK_FFMPEG,
  // so the variables are cleared here as well.
  qunsetenv("RK_EXTRACTOR");
  qunsetenv("RK_RESOLVER_BASE");
  qunsetenv("RK_FFMPEG");
  qputenv("RK_SITE_DOMAIN", "127.0.0.1");
}

int TestDownloadExtractor::requestsFor(const QByteArray& target) const {
  int n = 0;
  // Counts exact matches only; a target with a query string added would not be included.
  for (const HttpRequest& r : server_->requests()) n += r.target == target;
  return n;
}

// An HLS page: the extractor's own downloader fetches the segments from the JSON in hand and
// joins them into one MP4, its progress shown in the Progress cell.
void TestDownloadExtractor::segmentedStream() {
  // The transcoder as started: its arguments say where its input came from.
  const QString transcoderArgs = rktest::homeDir() + "/transcoder.args";
  // Arguments left from an earlier run would otherwise satisfy the check for "pipe:0" below.
  QFile::remove(transcoderArgs);
  // The script writes its arguments one per line and then replaces itself with the real ffmpeg
  // through exec, so the process keeps its standard input and process id. Each start overwrites
  // the file, which leaves the arguments of the latest one.
  qputenv("RK_FFMPEG",
          rktest::writeScript("logging-ffmpeg",
                              "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + transcoderArgs.toUtf8() +
                                  "'\nexec '" + platform::LocateTool(platform::kCoreTool).toUtf8() +
                                  "' \"$@\"\n")
              .toUtf8());
  Rig rig(out_);
  QStringList texts;
  // Collects every text the Progress cell had, since intermediate values are gone by the time the
  // download has ended.
  QObject::connect(&rig.queue.model(), &QAbstractItemModel::dataChanged, [&] {
    if (rig.queue.model().count() > 0 && !rig.entry(0).ProgressText.isEmpty())
      texts << rig.entry(0).ProgressText;
  });
  QVERIFY2(rig.go(page("hls.html")), qPrintable(rig.prompts.messages.join('\n')));
  QCOMPARE(rig.queue.model().count(), 1);
  // Resolving has read the page by now. The number is kept instead of a fixed 1, because the check
  // below is only about reads added by the transfer.
  const int pageReads = requestsFor("/hls.html");
  const QString caption = rig.entry(0).Caption;
  QVERIFY2(caption.startsWith("Stream page") && caption.endsWith(".mp4"), qPrintable(caption));
  QTRY_VERIFY_WITH_TIMEOUT(!rig.state.DownloadBusy, kWait);
  QVERIFY2(rig.entry(0).complete(), qPrintable(rig.prompts.messages.join('\n')));
  QVERIFY(rig.prompts.messages.isEmpty());
  QVERIFY(download::PipedToTranscoder(rig.entry(0).Job.Info));
  qunsetenv("RK_FFMPEG");
  // One argument per line, as the script wrote them; "pipe:0" is ffmpeg's name for its standard
  // input.
  const QStringList started = QString::fromUtf8(rktest::readFile(transcoderArgs)).split('\n');
  QVERIFY2(started.contains("pipe:0"), qPrintable(started.join(' ')));

  const QJsonObject probed = probe(out_ + caption);
  QCOMPARE(streamsOf(probed), (QStringList{"video:h264", "audio:aac"}));
  const double seconds = probed["format"]["duration"].toString().toDouble();
  // AAC is coded in frames of 1024 samples, about 23 ms at 44100 Hz, so the length need not be
  // exactly 6 s. A lost or doubled segment would be off by 2 s and far outside the tolerance.
  QVERIFY2(qAbs(seconds - 6.0) < 0.1, qPrintable(QString::number(seconds)));
  // The page was not read again; every segment was fetched.
  QCOMPARE(requestsFor("/hls.html"), pageReads);
  // At least once, not exactly once, so a repeated request for a segment does not fail the test.
  for (const char* segment : {"/seg0.ts", "/seg1.ts", "/seg2.ts"})
    QVERIFY(requestsFor(segment) >= 1);
  QVERIFY(!texts.isEmpty());
  QVERIFY2(texts.last().contains(" · "), qPrintable(texts.join('\n')));
  QCOMPARE(everything(out_), QStringList{caption});
  QCOMPARE(processesNaming(out_), 0);
}

// A cancel while a segment stalls ends the extractor and whatever it started at once, and
// leaves nothing; the entry waits again.
void TestDownloadExtractor::cancelMidStream() {
  const QByteArray second = rktest::readFile(media_ + "seg1.ts");
  // Sends 2000 bytes but announces the full length and then stays silent, so the downloader keeps
  // waiting for the rest and the cancel is sure to hit a running transfer.
  HttpResponse slow{200, second.left(2000)};
  slow.announcedLength = second.size();
  slow.stall = true;
  answers_["/seg1.ts"] = slow;
  Rig rig(out_);
  QVERIFY2(rig.go(page("hls.html")), qPrintable(rig.prompts.messages.join('\n')));
  // Once seg1 is requested the transfer is under way and about to stall; cancelling earlier would
  // test a different state.
  QTRY_VERIFY_WITH_TIMEOUT(requestsFor("/seg1.ts") == 1, kWait);
  QTRY_VERIFY_WITH_TIMEOUT(rig.entry(0).ProgressBarShown, kWait);
  QVERIFY(rig.queue.ExtractorTransfers());
  // Shows that the search does find the running processes, which gives the 0 expected after the
  // cancel its meaning.
  QVERIFY(processesNaming(out_) > 0);
  rig.queue.CancelDownload();
  // Cancelling completes through Timer12. With manual timers nothing fires by itself, so the test
  // waits until the timer is started and then ticks it once.
  QTRY_VERIFY_WITH_TIMEOUT(rktest::manual(rig.queue.Timer12()).isActive(), kWait);
  QVERIFY(rktest::manual(rig.queue.Timer12()).tick());
  QVERIFY(!rig.state.DownloadBusy);
  QVERIFY(rig.entry(0).waiting());
  QVERIFY(rig.prompts.messages.isEmpty());
  // Checked without waiting: when the tick returns, the processes must already be gone and their
  // files removed.
  QCOMPARE(processesNaming(out_), 0);
  QCOMPARE(everything(out_), QStringList());
  server_->dropStalled();
}

// A segment that cannot be had fails the entry with the extractor's reason; nothing is saved.
void TestDownloadExtractor::missingSegmentFails() {
  // seg0 is still served, so the transfer starts normally and breaks in the middle.
  answers_["/seg1.ts"] = HttpResponse{404, "gone"};
  Rig rig(out_);
  QVERIFY2(rig.go(page("hls.html")), qPrintable(rig.prompts.messages.join('\n')));
  QTRY_VERIFY_WITH_TIMEOUT(rig.queue.model().count() == 1 && rig.entry(0).Failed, kWait);
  QVERIFY(!rig.state.DownloadBusy);
  // One failure gives one message, even though both the extractor and the transcoder are involved.
  QCOMPARE(rig.prompts.messages.size(), 1);
  QVERIFY2(rig.prompts.messages[0].startsWith("Cannot download " + rig.entry(0).Caption + "!"),
           qPrintable(rig.prompts.messages[0]));
  QVERIFY2(rig.prompts.messages[0].contains("extractor"), qPrintable(rig.prompts.messages[0]));
  QCOMPARE(everything(out_), QStringList());
  QCOMPARE(processesNaming(out_), 0);
}

// The transcoder writing the MP4 stops half-way: the entry fails with its reason, the extractor
// is ended, nothing is saved.
void TestDownloadExtractor::transcoderFailureFails() {
  // Reads 1000 bytes, so data is already flowing, then writes a reason to standard error and exits
  // with 1. The same reason has to appear in the message checked below.
  qputenv("RK_FFMPEG", rktest::writeScript("failing-ffmpeg",
                                           "#!/bin/sh\nhead -c 1000 >/dev/null\n"
                                           "echo 'Invalid data found' >&2\nexit 1\n")
                           .toUtf8());
  Rig rig(out_);
  const bool resolved = rig.go(page("hls.html"));
  QTRY_VERIFY_WITH_TIMEOUT(rig.queue.model().count() == 1 && rig.entry(0).Failed, kWait);
  // Removed only after the entry has failed, so the script stays in force for the whole transfer.
  qunsetenv("RK_FFMPEG");
  QVERIFY(resolved);
  QVERIFY(!rig.state.DownloadBusy);
  QCOMPARE(rig.prompts.messages.size(), 1);
  QVERIFY2(rig.prompts.messages[0].contains("could not be written as MP4: Invalid data found"),
           qPrintable(rig.prompts.messages[0]));
  QCOMPARE(everything(out_), QStringList());
  QCOMPARE(processesNaming(out_), 0);
}

void TestDownloadExtractor::plainFormats_data() {
  QTest::addColumn<QByteArray>("pageText");
  QTest::addColumn<QByteArray>("contentType");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QStringList>("streams");
  QTest::addColumn<QString>("sameAs");  // the served file the output equals, byte for byte
  // "@" marks where the server's address goes, which is known only at run time. The title comes
  // from og:title, and the output must equal clip.mp4 byte for byte.
  QTest::newRow("og:video page")
      << QByteArray(R"(<html><head><meta property="og:title" content="Sea Trip">)"
                    R"(<meta property="og:video" content="@clip.mp4"></head></html>)")
      << QByteArray("text/html") << "Sea Trip.mp4" << QStringList{"video:mpeg4", "audio:aac"}
      << "clip.mp4";
  // The manifest names no title, so the caption comes from the address /manifest. It declares
  // avc1, yet the expected stream is mpeg4, which is what picture.mp4 holds: the check is on the
  // joined file, not on what the manifest says.
  QTest::newRow("DASH manifest, picture and sound apart")
      << QByteArray(R"(<?xml version="1.0"?>)"
                    R"(<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" )"
                    R"(mediaPresentationDuration="PT2S" minBufferTime="PT1S" )"
                    R"(profiles="urn:mpeg:dash:profile:isoff-on-demand:2011"><Period>)"
                    R"(<AdaptationSet mimeType="video/mp4"><Representation id="v" )"
                    R"(codecs="avc1.64000d" width="160" height="120" bandwidth="100000">)"
                    R"(<BaseURL>@picture.mp4</BaseURL></Representation></AdaptationSet>)"
                    R"(<AdaptationSet mimeType="audio/mp4"><Representation id="a" )"
                    R"(codecs="mp4a.40.2" bandwidth="64000" audioSamplingRate="44100">)"
                    R"(<BaseURL>@sound.m4a</BaseURL></Representation></AdaptationSet>)"
                    R"(</Period></MPD>)")
      << QByteArray("application/dash+xml") << "manifest.mp4"
      << QStringList{"video:mpeg4", "audio:aac"} << "";
}

// Plain web formats keep Reelkeep's own transfer engine: the file is the served one, or the join
// of the two served streams.
void TestDownloadExtractor::plainFormats() {
  QFETCH(QByteArray, pageText);
  QFETCH(QByteArray, contentType);
  QFETCH(QString, caption);
  QFETCH(QStringList, streams);
  QFETCH(QString, sameAs);
  // Replaces every "@" in the page, so a row's text cannot use that character for anything else.
  HttpResponse pageAnswer{200, pageText.replace("@", server_->base().toUtf8())};
  pageAnswer.contentType = contentType;
  answers_["/manifest"] = pageAnswer;
  Rig rig(out_);
  // Once true it stays true: the state is sampled at each model change, so a short use of the
  // extractor's downloader is noticed even after the transfer is over.
  bool extractorTransferred = false;
  QObject::connect(&rig.queue.model(), &QAbstractItemModel::dataChanged,
                   [&] { extractorTransferred |= rig.queue.ExtractorTransfers(); });
  QVERIFY2(rig.go(page("manifest")), qPrintable(rig.prompts.messages.join('\n')));
  QCOMPARE(rig.queue.model().count(), 1);
  QCOMPARE(rig.entry(0).Caption, caption);
  QTRY_VERIFY_WITH_TIMEOUT(!rig.state.DownloadBusy, kWait);
  QVERIFY2(rig.entry(0).complete(), qPrintable(rig.prompts.messages.join('\n')));
  QVERIFY(!extractorTransferred);
  QCOMPARE(streamsOf(probe(out_ + caption)), streams);
  if (!sameAs.isEmpty())
    QCOMPARE(rktest::readFile(out_ + caption), rktest::readFile(media_ + sameAs));
  QCOMPARE(everything(out_), QStringList{caption});
}

// The sound's packets, to tell a stream copy from an encoding.
QByteArray soundPackets(const QString& file) {
  // With "-c copy" the packets are not decoded, and framemd5 prints a line with timing, size and
  // hash for each. Equal output means the same packets; encoding again would change the hashes.
  return run("ffmpeg",
             {"-v", "error", "-i", file, "-map", "0:a:0", "-c", "copy", "-f", "framemd5", "-"});
}

void TestDownloadExtractor::soundOnly_data() {
  QTest::addColumn<QString>("media");
  QTest::addColumn<bool>("copied");
  QTest::newRow("AAC in a file with picture: copied out") << "clip.mp4" << true;
  QTest::newRow("Opus: converted to AAC") << "opus.webm" << false;
}

// Sound only: the best sound as "<title>.m4a", one AAC stream, the title and uploader as tags,
// the thumbnail as cover art (a page describing its video in JSON-LD names all three).
void TestDownloadExtractor::soundOnly() {
  QFETCH(QString, media);
  QFETCH(bool, copied);
  // "%B%" becomes the server's address further down. The name holds a colon and an exclamation
  // mark to tell the file name, which drops them, from the title tag, which keeps them.
  const QByteArray ld = R"({"@context":"https://schema.org","@type":"VideoObject",)"
                        R"("name":"Night: Song!","contentUrl":"%B%)" +
                        media.toUtf8() +
                        R"(","thumbnailUrl":"%B%thumb.jpg",)"
                        R"("author":{"@type":"Person","name":"Some Uploader"},)"
                        R"("uploadDate":"2020-01-01","description":"d"})";
  HttpResponse html{200, "<html><head><title>Page</title><script type=\"application/ld+json\">" +
                             QByteArray(ld).replace("%B%", server_->base().toUtf8()) +
                             "</script></head><body></body></html>"};
  html.contentType = "text/html";
  answers_["/song"] = html;
  Rig rig(out_);
  QStringList texts;
  // Reads the accessible text of the Progress column while the bar is shown, because the finishing
  // text is gone again once the entry is complete.
  QObject::connect(&rig.queue.model(), &QAbstractItemModel::dataChanged, [&] {
    if (rig.queue.model().count() > 0 && rig.entry(0).ProgressBarShown)
      texts << rig.queue.model().index(0, 1).data(Qt::AccessibleTextRole).toString();
  });
  // Written before GO so that the setting is in place when the entry is resolved.
  QVERIFY(platform::WriteProfileString(rig.ini, "Download", "SoundOnly", "1"));
  QVERIFY2(rig.go(page("song")), qPrintable(rig.prompts.messages.join('\n')));
  QCOMPARE(rig.queue.model().count(), 1);
  QCOMPARE(rig.entry(0).Caption, QString("Night Song.m4a"));
  QTRY_VERIFY_WITH_TIMEOUT(!rig.state.DownloadBusy, kWait);
  QVERIFY2(rig.entry(0).complete(), qPrintable(rig.prompts.messages.join('\n')));

  const QString file = out_ + "Night Song.m4a";
  const QJsonObject probed = probe(file);
  // Cover art in an M4A file is reported as a video stream, here mjpeg after the sound; the
  // attached_pic flag below tells it from a real picture track.
  QCOMPARE(streamsOf(probed), (QStringList{"audio:aac", "video:mjpeg"}));
  QCOMPARE(probed["streams"][1]["disposition"]["attached_pic"].toInt(), 1);
  QCOMPARE(probed["format"]["tags"]["title"].toString(), QString("Night: Song!"));
  QCOMPARE(probed["format"]["tags"]["artist"].toString(), QString("Some Uploader"));
  QCOMPARE(requestsFor("/thumb.jpg"), 1);
  // Only the AAC row can be compared, since converting Opus necessarily makes new packets.
  if (copied) QCOMPARE(soundPackets(file), soundPackets(media_ + media));
  // After the transfer the bar says what is still going on.
  QVERIFY2(texts.contains(QString::fromUtf8(download::kFinishingText)),
           qPrintable(texts.join('\n')));
  QCOMPARE(everything(out_), QStringList{"Night Song.m4a"});
}

// Subtitles "en, de, fr" for a page with English and German <track>s: the first as
// "<name>.srt", the second as "<name>.de.srt", SubRip with the cue texts; French is missing,
// which is no error.
void TestDownloadExtractor::subtitles() {
  answers_["/en.vtt"] =
      HttpResponse{200,
                   "WEBVTT\n\n00:00:00.000 --> 00:00:01.500\nHello from English\n\n"
                   "00:00:01.500 --> 00:00:02.000\nSecond <b>cue</b>\n"};
  answers_["/de.vtt"] =
      HttpResponse{200, "WEBVTT\n\n00:00:00.000 --> 00:00:02.000\nHallo auf Deutsch\n"};
  answers_["/subs.html"] = HttpResponse{
      200,
      "<html><head><title>Sub page</title></head><body><video src=\"clip.mp4\">"
      "<track kind=\"subtitles\" srclang=\"en\" src=\"en.vtt\">"
      "<track kind=\"subtitles\" srclang=\"de\" src=\"de.vtt\"></video></body></html>"};
  answers_["/subs.html"].contentType = "text/html";
  Rig rig(out_);
  QVERIFY(platform::WriteProfileString(rig.ini, "Download", "SubtitleLanguages", "en, de, fr"));
  QVERIFY2(rig.go(page("subs.html")), qPrintable(rig.prompts.messages.join('\n')));
  QCOMPARE(rig.queue.model().count(), 1);
  const QString caption = rig.entry(0).Caption;
  QTRY_VERIFY_WITH_TIMEOUT(!rig.state.DownloadBusy, kWait);
  QVERIFY2(rig.entry(0).complete(), qPrintable(rig.prompts.messages.join('\n')));
  // French has no track on the page; it must lead neither to a message nor to a third subtitle
  // file.
  QVERIFY(rig.prompts.messages.isEmpty());
  // Takes the four characters of ".mp4" off the caption to get the name the subtitle files share.
  const QString name = caption.chopped(4);
  // In order of name: ".de.srt", then ".mp4", then ".srt". English is the first language wanted,
  // so its file carries no language code.
  QCOMPARE(everything(out_), (QStringList{name + ".de.srt", caption, name + ".srt"}));
  // SubRip numbers its cues from 1 and puts a comma before the milliseconds, so 00:00:01.500
  // becomes 00:00:01,500. The <b> tag in the second cue is kept as it is.
  QCOMPARE(QString::fromUtf8(rktest::readFile(out_ + name + ".srt")),
           QString("1\n00:00:00,000 --> 00:00:01,500\nHello from English\n\n"
                   "2\n00:00:01,500 --> 00:00:02,000\nSecond <b>cue</b>\n\n"));
  QCOMPARE(QString::fromUtf8(rktest::readFile(out_ + name + ".de.srt")),
           QString("1\n00:00:00,000 --> 00:00:02,000\nHallo auf Deutsch\n\n"));
  QCOMPARE(requestsFor("/en.vtt"), 1);
  QCOMPARE(requestsFor("/de.vtt"), 1);
}

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it;
// without that the slots would not link.
RK_TEST_MAIN(TestDownloadExtractor)
#include "test_download_extractor.moc"
