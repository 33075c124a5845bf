// HQ video with its sound: the built-in resolver's two-stream answer fetched stream by stream
// with each stream's own headers, joined by the transcoder without encoding again; and media
// addresses that expired, resolved once more from the page address. A stand-in extractor and
// local servers; clips made with ffmpeg.
#include <QDir>
#include <QFile>
#include <QProcess>

#include "download/DownloadFlow.h"
#include "download/resolve/ResolverChoice.h"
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

// Limit in milliseconds for a single wait. The waits end as soon as their condition holds, so only
// a failing test uses it up.
constexpr int kWait = 30000;

// A final newline leaves an empty last piece, which is dropped: "run\nrun\n" gives 2 lines and
// empty content gives none. Empty lines in the middle are kept, so an empty argument in the join
// log would still count.
QStringList linesOf(const QString& path) {
  QStringList lines = QString::fromUtf8(rktest::readFile(path)).split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// The Download panel without widgets, resolving through the built-in resolver.
struct Rig {
  // The header lookup asks the built-in resolver by media address at the time of a transfer, which
  // is how the picture and the sound can each be sent with their own Referer.
  explicit Rig(QString out, QString join = {})
      : outDir(std::move(out)), joinProgram(std::move(join)) {
    transfer.setTimers(rktest::ManualTimers());
    transfer.setHeaderLookup(
        [this](const QString& url) { return choice.builtin().HeadersFor(url); });
  }
  // The order of these members matters. The initializer of queue calls hooks(), which copies
  // joinProgram, and flow takes references to queue, choice and prompts, so those must be declared
  // first.
  QString outDir;
  QString joinProgram;
  shell::WindowState state;
  download::HttpGetFile transfer;
  download::ResolverChoice choice{[] { return QString(); }};
  rktest::FakePrompts prompts;
  DownloadQueue queue{state, transfer, rktest::ManualTimers(), hooks()};
  download::DownloadFlow flow{queue, choice, prompts, [this] { return outDir; }};

  // The callbacks hold this and read the members when they are called, while joinProgram is copied
  // once here. Changing it after the queue has been built would have no effect.
  download::QueueHooks hooks() {
    download::QueueHooks h;
    h.outputFolder = [this] { return outDir; };
    // Failures go through the same FakePrompts as the flow's own messages, so a test finds both
    // kinds in prompts.messages.
    h.transferFailed = [this](const QString& caption, const QString& reason) {
      prompts.ShowMessage(download::TransferFailedMessage(caption, reason));
    };
    h.resolveAgain = [this](const QString& page, download::QueueHooks::Resolved done) {
      choice.ResolveAgain(page, std::move(done));
    };
    h.joinProgram = joinProgram;
    return h;
  }
  const download::DownloadEntry& entry(int row) { return queue.model().entry(row); }
};

// The streams of a media file: "video,2.000000" per line.
QStringList probeStreams(const QString& file) {
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,duration", "-of",
                          "csv=p=0", file});
  probe.waitForFinished(30000);
  QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split('\n');
  // Splitting empty output gives one empty piece. Removing it makes a file that ffprobe cannot
  // read return no streams instead of one.
  lines.removeAll(QString());
  return lines;
}

}  // namespace

class TestDownloadHq : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void twoStreamsJoined();
  void failedJoinLeavesNothing();
  void cancelDuringSoundRemovesBothStreams();
  void expiredAddress_data();
  void expiredAddress();

 private:
  void standInExtractor(const QByteArray& json);
  // Needs server_, so it can be used only after init(). The tests leave its target "/watch?v=1"
  // out when they compare which media were fetched.
  QString page() const { return server_->base() + "watch?v=1"; }
  QString out_;
  QString clips_;
  QMap<QByteArray, HttpResponse> answers_;
  std::unique_ptr<LocalHttpServer> server_;
};

// Skipping here skips the whole class. The clips are made once for all tests, one with a picture
// only and one with sound only, so an output with two streams can come only from a join.
void TestDownloadHq::initTestCase() {
  if (platform::LocateTool(platform::kCoreTool).isEmpty()) QSKIP("ffmpeg missing");
  clips_ = rktest::homeDir() + "/clips";
  QVERIFY(!rktest::makeClip(clips_, "picture.mp4", 2, "160x120", false).isEmpty());
  QVERIFY(!rktest::makeClip(clips_, "sound.m4a", 2, "", true).isEmpty());
}

void TestDownloadHq::init() {
  // Each test and row gets its own folder, with spaces in the row's name turned into underscores.
  // It is emptied first, so the directory listings show only what this row left behind.
  out_ = rktest::homeDir() + "/out/" + QTest::currentTestFunction() + "/";
  if (QTest::currentDataTag()) out_ += QString(QTest::currentDataTag()).replace(' ', '_') + "/";
  QDir(out_).removeRecursively();
  QDir().mkpath(out_);
  answers_.clear();
  // The key is the full request target, query included, so the page is stored as "/watch?v=1".
  // Anything that is not in the map gets 404.
  server_ = std::make_unique<LocalHttpServer>([this](const HttpRequest& r) {
    return answers_.value(r.target, HttpResponse{404, "none"});
  });
  answers_["/watch?v=1"] = HttpResponse{200, "<html><head></head><body></body></html>"};
  qunsetenv("RK_RESOLVER_BASE");
  qputenv("RK_SITE_DOMAIN", "127.0.0.1");
}

// A stand-in extractor that prints `json` ("@" stands for the server's base), recording its
// arguments and counting its runs (a version question is not a run).
void TestDownloadHq::standInExtractor(const QByteArray& json) {
  const QByteArray home = rktest::homeDir().toUtf8();
  // Removing the file restarts the count at 1. The script adds a line per run and puts the number
  // of lines in place of "#N#", so "m#N#.mp4" is m1.mp4 on the first run and m2.mp4 on the second.
  // The JSON stands in single quotes in the shell script and so must not contain one.
  QFile::remove(rktest::homeDir() + "/runs");
  QByteArray text = json;
  text.replace("@", server_->base().toUtf8());
  qputenv("RK_EXTRACTOR",
          rktest::writeScript("extractor",
                              "#!/bin/sh\n[ \"$1\" = --version ] && echo 2023.03.04 && exit 0\n"
                              "echo run >> '" +
                                  home + "/runs'\n" + "n=$(wc -l < '" + home + "/runs')\n" +
                                  "echo '" + text + "' | sed \"s/#N#/$n/g\"\n")
              .toUtf8());
}

void TestDownloadHq::twoStreamsJoined() {
  const QByteArray picture = rktest::readFile(clips_ + "/picture.mp4");
  const QByteArray sound = rktest::readFile(clips_ + "/sound.m4a");
  answers_["/v.mp4"] = HttpResponse{200, picture};
  answers_["/a.m4a"] = HttpResponse{200, sound};
  // Only the sound states its filesize. That makes its size known while the picture is still being
  // fetched, which the bar needs to cover both streams from its first update.
  standInExtractor(R"({"title":"Band - Song: Live!","requested_formats":[)"
                   R"({"url":"@v.mp4","ext":"mp4","vcodec":"avc1","acodec":"none",)"
                   R"("http_headers":{"Referer":"https://p.test/picture"}},)"
                   R"({"url":"@a.m4a","ext":"m4a","vcodec":"none","acodec":"mp4a.40.2",)"
                   R"("filesize":)" +
                   QByteArray::number(sound.size()) +
                   R"(,"http_headers":{"Referer":"https://p.test/sound"}}]})");
  const QString argsFile = rktest::homeDir() + "/join.args";
  // The wrapper writes its arguments one per line and then becomes the real ffmpeg through exec,
  // so the queue gets ffmpeg's own exit status and the test can read the command afterwards.
  const QString join = rktest::writeScript(
      "join", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsFile.toUtf8() + "'\nexec '" +
                  platform::LocateTool(platform::kCoreTool).toUtf8() + "' \"$@\"\n");
  Rig rig(out_, join);
  QList<qint64> maxima;
  QStringList texts;
  // Records the bar's maximum and its spoken text at each change of the model, because the joining
  // text is gone once the entry is complete. Changes while no bar is shown are passed over.
  QObject::connect(&rig.queue.model(), &QAbstractItemModel::dataChanged, [&] {
    const download::DownloadEntry& e = rig.entry(0);
    if (!e.ProgressBarShown) return;
    maxima << e.ProgressMax;
    texts << rig.queue.model().index(0, 1).data(Qt::AccessibleTextRole).toString();
  });

  QCOMPARE(rig.flow.Go(page()), QString());
  QCOMPARE(rig.queue.model().count(), 1);
  // The title "Band - Song: Live!" loses its punctuation, and the gap left by the dash closes to a
  // single space.
  QCOMPARE(rig.entry(0).Caption, QString("Band Song Live.mp4"));
  QTRY_VERIFY_WITH_TIMEOUT(rig.entry(0).complete(), kWait);
  QVERIFY(rig.prompts.messages.isEmpty());

  // Each stream was fetched with its own headers.
  QStringList fetched;
  // Requests are listed in order of arrival, so this also shows that the picture is fetched before
  // the sound.
  for (const HttpRequest& r : server_->requests())
    if (r.target != "/watch?v=1") fetched << r.target + " " + r.headers.value("referer");
  QCOMPARE(fetched, (QStringList{"/v.mp4 https://p.test/picture", "/a.m4a https://p.test/sound"}));
  // One bar over the sum of both sizes; "joining…" while the transcoder runs.
  QVERIFY(!maxima.isEmpty());
  for (qint64 m : maxima) QCOMPARE(m, qint64(picture.size() + sound.size()));
  QVERIFY(texts.contains(QString::fromUtf8(download::kJoiningText)));

  // Joined by stream copy into the one output; both streams, of the same length.
  const QStringList args = linesOf(argsFile);
  // If "-c" were missing, indexOf would give -1 and the first argument would be compared with
  // "copy", so the check would fail instead of reading outside the list.
  QCOMPARE(args.value(args.indexOf("-c") + 1), QString("copy"));
  QVERIFY(!args.contains("-c:v") && !args.contains("-vcodec"));
  const QStringList streams = probeStreams(out_ + "Band Song Live.mp4");
  QCOMPARE(streams.size(), 2);
  QVERIFY2(streams[0].startsWith("video,") && streams[1].startsWith("audio,"),
           qPrintable(streams.join(' ')));
  const double videoSeconds = streams[0].section(',', 1).toDouble();
  const double audioSeconds = streams[1].section(',', 1).toDouble();
  QVERIFY2(qAbs(videoSeconds - audioSeconds) < 0.05, qPrintable(streams.join(' ')));
  QVERIFY(qAbs(videoSeconds - 2.0) < 0.05);
  // No work file is left.
  QCOMPARE(QDir(out_).entryList(QDir::Files | QDir::Hidden), QStringList{"Band Song Live.mp4"});
}

void TestDownloadHq::failedJoinLeavesNothing() {
  answers_["/v.mp4"] = HttpResponse{200, rktest::readFile(clips_ + "/picture.mp4")};
  // The answer is a normal 200, so both transfers succeed and only the join can fail.
  answers_["/a.m4a"] = HttpResponse{200, QByteArray(5000, 'x')};  // no sound at all
  standInExtractor(R"({"title":"Broken","requested_formats":[)"
                   R"({"url":"@v.mp4","vcodec":"avc1","acodec":"none"},)"
                   R"({"url":"@a.m4a","vcodec":"none","acodec":"mp4a"}]})");
  Rig rig(out_);
  QCOMPARE(rig.flow.Go(page()), QString());
  // DownloadBusy falls on success and on failure alike. Waiting for complete() would run into the
  // time limit here.
  QTRY_VERIFY_WITH_TIMEOUT(!rig.state.DownloadBusy, kWait);
  QVERIFY(rig.entry(0).Failed);
  QCOMPARE(rig.prompts.messages.size(), 1);
  const QString message = rig.prompts.messages[0];
  QVERIFY2(message.startsWith("Cannot download Broken.mp4! The video and its sound could not be "
                              "joined."),
           qPrintable(message));
  QCOMPARE(QDir(out_).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestDownloadHq::cancelDuringSoundRemovesBothStreams() {
  const QByteArray sound = rktest::readFile(clips_ + "/sound.m4a");
  answers_["/v.mp4"] = HttpResponse{200, rktest::readFile(clips_ + "/picture.mp4")};
  // Announces the full length but sends only 1000 bytes and then stalls, which holds the sound
  // transfer open until the test cancels it.
  HttpResponse slow{200, sound.left(1000)};
  slow.announcedLength = sound.size();
  slow.stall = true;
  answers_["/a.m4a"] = slow;
  standInExtractor(R"({"title":"Cancelled","requested_formats":[)"
                   R"({"url":"@v.mp4","vcodec":"avc1","acodec":"none"},)"
                   R"({"url":"@a.m4a","vcodec":"none","acodec":"mp4a"}]})");
  Rig rig(out_);
  QCOMPARE(rig.flow.Go(page()), QString());
  const QString tag = rig.entry(0).WorkTag;
  // The streams are fetched one after the other, so once the sound's work file exists the
  // picture's is there too, and the cancel has two files to remove.
  QTRY_VERIFY_WITH_TIMEOUT(
      QFileInfo::exists(download::WorkFile(out_ + "Cancelled.mp4", "audio", tag)), kWait);
  QVERIFY(QFileInfo::exists(download::WorkFile(out_ + "Cancelled.mp4", "video", tag)));
  rig.queue.CancelDownload();
  // Sends the bytes that follow the first 1000, so the open transfer has data to handle after the
  // cancel. Timer12 becoming active shows that the cancel was noticed, and the tick by hand lets
  // it finish, since manual timers do not fire by themselves.
  server_->sendMore(sound.mid(1000, 1000));
  QTRY_VERIFY_WITH_TIMEOUT(rktest::manual(rig.queue.Timer12()).isActive(), kWait);
  QVERIFY(rktest::manual(rig.queue.Timer12()).tick());
  QVERIFY(!rig.state.DownloadBusy);
  // A cancelled entry goes back to waiting: it is not failed, and the user gets no message.
  QVERIFY(rig.entry(0).waiting());
  QVERIFY(rig.prompts.messages.isEmpty());
  QCOMPARE(QDir(out_).entryList(QDir::Files | QDir::Hidden), QStringList());
  server_->dropStalled();
}

void TestDownloadHq::expiredAddress_data() {
  QTest::addColumn<int>("firstStatus");
  QTest::addColumn<int>("secondStatus");
  QTest::newRow("403, resolved again, complete") << 403 << 200;
  QTest::newRow("410, resolved again, complete") << 410 << 200;
  QTest::newRow("refused again: failed") << 403 << 403;
}

// An expired media address is answered 403 or 410 before its first byte: the page address is
// resolved once more (one more extractor run) and the transfer goes on from the new address.
void TestDownloadHq::expiredAddress() {
  QFETCH(int, firstStatus);
  QFETCH(int, secondStatus);
  const QByteArray body(40000, 'e');
  answers_["/m1.mp4"] = HttpResponse{firstStatus, "expired"};
  answers_["/m2.mp4"] = HttpResponse{secondStatus, secondStatus == 200 ? body : "expired"};
  standInExtractor(R"({"title":"Expiring","ext":"mp4","url":"@m#N#.mp4"})");
  Rig rig(out_);
  QCOMPARE(rig.flow.Go(page()), QString());
  QTRY_VERIFY_WITH_TIMEOUT(!rig.state.DownloadBusy, kWait);
  // Two runs are expected even when the second address is refused as well, so an address is
  // resolved again only once and a lasting refusal cannot loop.
  QCOMPARE(linesOf(rktest::homeDir() + "/runs").size(), 2);
  QStringList fetched;
  for (const HttpRequest& r : server_->requests())
    if (r.target != "/watch?v=1") fetched << r.target;
  QCOMPARE(fetched, (QStringList{"/m1.mp4", "/m2.mp4"}));
  if (secondStatus == 200) {
    QVERIFY(rig.entry(0).complete());
    QCOMPARE(rktest::readFile(out_ + "Expiring.mp4"), body);
    QVERIFY(rig.prompts.messages.isEmpty());
    // The entry must keep the new address, not the expired m1.mp4 it started with.
    QCOMPARE(rig.entry(0).MediaAddress, server_->base() + "m2.mp4");
  } else {
    QVERIFY(rig.entry(0).Failed);
    QCOMPARE(rig.prompts.messages.size(), 1);
    QVERIFY(rig.prompts.messages[0].contains("status 403"));
    QVERIFY(!QFile::exists(out_ + "Expiring.mp4"));
  }
}

RK_TEST_MAIN(TestDownloadHq)
#include "test_download_hq.moc"
