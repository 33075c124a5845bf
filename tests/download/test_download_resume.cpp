// Transfers that survive a dropped connection: tries after 1, 2 and 4 s that continue the file
// with Range and If-Range, the answers that make a transfer start over, and a failed entry kept
// for the next GO; files fetched in pieces; answers that are not media files. The waits between
// tries are hand-ticked timers.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <limits>

#include "download/DownloadFlow.h"
#include "support/FakePrompts.h"
#include "support/LocalHttpServer.h"
#include "support/ManualTimer.h"
#include "support/RkTest.h"

using download::DownloadQueue;
using download::HttpGetFile;
using rktest::HttpRequest;
using rktest::HttpResponse;
using rktest::LocalHttpServer;
using rktest::manual;

namespace {

constexpr int kWait = 15000;

QByteArray bodyOf(int size, char seed) {
  QByteArray b(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) b[i] = char(seed + i * 7 % 251);
  return b;
}

struct Rig {
  explicit Rig(QString out) : outDir(std::move(out)) { transfer.setTimers(rktest::ManualTimers()); }
  QString outDir;
  shell::WindowState state;
  HttpGetFile transfer;
  rktest::FakePrompts prompts;
  QList<int> delays;  // the waits before each try
  DownloadQueue queue{state, transfer, rktest::ManualTimers(), hooks()};

  download::QueueHooks hooks() {
    download::QueueHooks h;
    h.outputFolder = [this] { return outDir; };
    h.transferFailed = [this](const QString& caption, const QString& reason) {
      prompts.ShowMessage(download::TransferFailedMessage(caption, reason));
    };
    return h;
  }
  const download::DownloadEntry& entry(int row) { return queue.model().entry(row); }
  bool complete(int row) { return row < queue.model().count() && entry(row).complete(); }
  // Runs the transfer to its end, ticking each wait between tries.
  bool finish() {
    for (int i = 0; i <= HttpGetFile::kMaxRetries + 1; ++i) {
      if (!QTest::qWaitFor(
              [&] {
                return !state.DownloadBusy ||
                       (transfer.retryTimer() && transfer.retryTimer()->isActive());
              },
              kWait))
        return false;
      if (!state.DownloadBusy) return true;
      delays << transfer.retryTimer()->interval();
      manual(*transfer.retryTimer()).tick();
    }
    return false;
  }
};

// The hidden partial file of the entry at `row`.
QString partOf(Rig& rig, int row) {
  const download::DownloadEntry& e = rig.entry(row);
  return download::WorkFile(e.Target, "part", e.WorkTag);
}

// Files of a folder, hidden ones too.
QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A 206 for bytes first..last of a file of `size` bytes.
HttpResponse partAnswer(const QByteArray& bytes, qint64 first, qint64 last, qint64 size,
                        const QByteArray& validatorName, const QByteArray& validator) {
  HttpResponse a{206, bytes};
  a.headers.append({"Content-Range", "bytes " + QByteArray::number(first) + "-" +
                                         QByteArray::number(last) + "/" +
                                         QByteArray::number(size)});
  if (!validatorName.isEmpty()) a.headers.append({validatorName, validator});
  return a;
}

}  // namespace

class TestDownloadResume : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void dropsAtFortyAndEightyPercent();
  void startsOver_data();
  void startsOver();
  void refusedPartial_data();
  void refusedPartial();
  void serverErrorsEndInFailureKeptForGo();
  void cancelAfterATryDeletes();
  void cancelDuringTheWaitActsAtOnce();
  void sameNameEntriesKeepTheirOwnFiles();
  void barNeverMovesBack();
  void hugeSoundSizeHint();
  void pieces_data();
  void pieces();
  void notMediaRefused_data();
  void notMediaRefused();

 private:
  QString out_;
  std::unique_ptr<LocalHttpServer> server_;
  std::function<HttpResponse(const HttpRequest&, int)> answer_;  // request, its index
};

void TestDownloadResume::init() {
  out_ = rktest::homeDir() + "/out/" + QTest::currentTestFunction() + "/";
  if (QTest::currentDataTag()) out_ += QString(QTest::currentDataTag()).replace(' ', '_') + "/";
  QDir(out_).removeRecursively();
  QDir().mkpath(out_);
  server_ = std::make_unique<LocalHttpServer>(
      [this](const HttpRequest& r) { return answer_(r, int(server_->requests().size()) - 1); });
}

void TestDownloadResume::cleanup() { server_->dropStalled(); }

void TestDownloadResume::dropsAtFortyAndEightyPercent() {
  const QByteArray body = bodyOf(400000, 'r');
  const qint64 at40 = body.size() * 4 / 10;
  const qint64 at80 = body.size() * 8 / 10;
  answer_ = [&](const HttpRequest& r, int i) {
    return LocalHttpServer::FileAnswer(r, body, "\"v1\"", i == 0 ? at40 : i == 1 ? at80 : -1);
  };
  Rig rig(out_);
  rig.queue.Append("dropped.mp4", server_->base() + "file");
  rig.queue.StartNext();
  QVERIFY(rig.finish());
  QVERIFY(rig.complete(0));
  QCOMPARE(rktest::readFile(out_ + "dropped.mp4"), body);
  QVERIFY(!QFile::exists(partOf(rig, 0)));
  QVERIFY(rig.prompts.messages.isEmpty());
  QCOMPARE(rig.delays, (QList<int>{1000, 2000}));
  // Each try continues where the file stopped, guarded by the first answer's ETag.
  const auto& sent = server_->requests();
  QCOMPARE(sent.size(), 3);
  QVERIFY(!sent[0].headers.contains("range"));
  QCOMPARE(sent[1].headers.value("range"), "bytes=" + QByteArray::number(at40) + "-");
  QCOMPARE(sent[1].headers.value("if-range"), QByteArray("\"v1\""));
  QCOMPARE(sent[2].headers.value("range"), "bytes=" + QByteArray::number(at80) + "-");
  QVERIFY(server_->bodyBytesSent() <= body.size() * 105 / 100);
}

void TestDownloadResume::startsOver_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<int>("requests");
  QTest::addColumn<bool>("secondBody");  // the file ends as the server's changed body
  QTest::newRow("server ignores Range") << "ignores range" << 2 << false;
  QTest::newRow("ETag changed: 200") << "etag changed" << 2 << true;
  QTest::newRow("ETag changed, 206 all the same") << "206 changed" << 3 << true;
  QTest::newRow("416: the file is already whole") << "416 whole" << 2 << false;
  QTest::newRow("416 of another size") << "416 other" << 3 << false;
}

void TestDownloadResume::startsOver() {
  QFETCH(QString, kind);
  QFETCH(int, requests);
  QFETCH(bool, secondBody);
  const QByteArray body = bodyOf(200000, 'a');
  const QByteArray changed = bodyOf(150000, 'z');
  const qint64 cut = body.size() * 4 / 10;
  answer_ = [&](const HttpRequest& r, int i) -> HttpResponse {
    if (kind == "416 whole" && i == 0) {
      HttpResponse whole{200, body};  // announces one byte more than it has
      whole.announcedLength = body.size() + 1;
      whole.headers.append(qMakePair(QByteArray("ETag"), QByteArray("\"a\"")));
      return whole;
    }
    if (i == 0) return LocalHttpServer::FileAnswer(r, body, "\"a\"", cut);
    if (kind == "ignores range") return LocalHttpServer::FileAnswer(r, body, "\"a\"", -1, false);
    if (kind == "etag changed") return LocalHttpServer::FileAnswer(r, changed, "\"b\"");
    if (kind == "206 changed") {
      HttpRequest ignoring = r;  // answers the range whatever If-Range says
      ignoring.headers.remove("if-range");
      return LocalHttpServer::FileAnswer(ignoring, changed, "\"b\"");
    }
    if (kind == "416 other" && i == 1) {
      HttpResponse refused{416, {}};
      refused.headers.append(qMakePair(QByteArray("Content-Range"), QByteArray("bytes */7")));
      return refused;
    }
    return LocalHttpServer::FileAnswer(r, body, "\"a\"");
  };
  Rig rig(out_);
  rig.queue.Append("over.mp4", server_->base() + "file");
  rig.queue.StartNext();
  QVERIFY(rig.finish());
  QVERIFY2(rig.complete(0), qPrintable(rig.prompts.messages.join('\n')));
  QCOMPARE(rktest::readFile(out_ + "over.mp4"), secondBody ? changed : body);
  QCOMPARE(server_->requests().size(), requests);
  QVERIFY(server_->requests()[1].headers.contains("range"));
  // A new start asks for the whole file.
  if (requests == 3) QVERIFY(!server_->requests()[2].headers.contains("range"));
  QCOMPARE(rig.delays.size(), 1);
}

// All tries fail: the entry fails as before and keeps its partial file hidden; the next GO
// continues it instead of starting over.
void TestDownloadResume::serverErrorsEndInFailureKeptForGo() {
  const QByteArray body = bodyOf(300000, 's');
  const qint64 cut = body.size() * 3 / 10;
  bool down = true;
  answer_ = [&](const HttpRequest& r, int i) -> HttpResponse {
    if (i == 0) return LocalHttpServer::FileAnswer(r, body, "\"s\"", cut);
    if (down) return HttpResponse{503, "busy"};
    return LocalHttpServer::FileAnswer(r, body, "\"s\"");
  };
  Rig rig(out_);
  download::ResolverClient resolver;
  download::DownloadFlow flow(rig.queue, resolver, rig.prompts, [this] { return out_; });
  rig.queue.Append("busy.mp4", server_->base() + "file");
  rig.queue.StartNext();
  QVERIFY(rig.finish());
  QCOMPARE(rig.delays, (QList<int>{1000, 2000, 4000}));
  QCOMPARE(server_->requests().size(), 4);
  QVERIFY(rig.entry(0).Failed);
  QCOMPARE(rig.entry(0).SubItem, QString("Download Failed"));
  QCOMPARE(rig.prompts.messages.size(), 1);
  QVERIFY2(rig.prompts.messages[0].contains("status 503"), qPrintable(rig.prompts.messages[0]));
  QVERIFY(!QFile::exists(out_ + "busy.mp4"));
  QCOMPARE(rktest::readFile(partOf(rig, 0)), body.left(cut));

  // The output folder changes before the next try: the entry continues where it was saved,
  // and its completion names that file.
  QSignalSpy completed(&rig.queue, &DownloadQueue::downloadComplete);
  rig.outDir = out_ + "elsewhere/";
  QDir().mkpath(rig.outDir);
  down = false;
  QCOMPARE(flow.Go(""), QString());
  QVERIFY(rig.state.DownloadBusy);
  QVERIFY(rig.finish());
  QVERIFY(rig.complete(0));
  QCOMPARE(rktest::readFile(out_ + "busy.mp4"), body);
  QVERIFY(!QFile::exists(partOf(rig, 0)));
  QCOMPARE(completed.size(), 1);
  QCOMPARE(completed[0][0].toString(), out_ + "busy.mp4");
  QVERIFY(filesIn(rig.outDir).isEmpty());
  QCOMPARE(server_->requests().last().headers.value("range"),
           "bytes=" + QByteArray::number(cut) + "-");
  QCOMPARE(server_->requests().last().headers.value("if-range"), QByteArray("\"s\""));
  QVERIFY(server_->bodyBytesSent() <= body.size() * 105 / 100);
  QCOMPARE(rig.prompts.messages.size(), 1);
}

// A cancel of a transfer that is on a later try still deletes the partial file.
void TestDownloadResume::cancelAfterATryDeletes() {
  const QByteArray body = bodyOf(200000, 'c');
  answer_ = [&](const HttpRequest& r, int i) -> HttpResponse {
    HttpResponse a = LocalHttpServer::FileAnswer(r, body, "\"c\"", i == 0 ? 50000 : 60000);
    a.stall = i > 0;
    return a;
  };
  Rig rig(out_);
  rig.queue.Append("cancel.mp4", server_->base() + "file");
  rig.queue.StartNext();
  QTRY_VERIFY_WITH_TIMEOUT(rig.transfer.retryTimer() && rig.transfer.retryTimer()->isActive(),
                           kWait);
  QVERIFY(manual(*rig.transfer.retryTimer()).tick());
  QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(partOf(rig, 0)).size(), qint64(60000), kWait);
  rig.queue.CancelDownload();
  server_->sendMore(body.mid(60000, 5000));
  QTRY_VERIFY_WITH_TIMEOUT(manual(rig.queue.Timer12()).isActive(), kWait);
  QVERIFY(manual(rig.queue.Timer12()).tick());
  QVERIFY(!rig.state.DownloadBusy);
  QVERIFY(!QFile::exists(partOf(rig, 0)));
  QVERIFY(!QFile::exists(out_ + "cancel.mp4"));
  QVERIFY(!rig.entry(0).Failed);
  QVERIFY(rig.prompts.messages.isEmpty());
}

// A 206 that is not exactly the rest of the same file makes the transfer start over; the file
// never mixes the bytes of two files.
void TestDownloadResume::refusedPartial_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("a smaller file, If-Range ignored") << "smaller";
  QTest::newRow("end short of the total") << "short end";
  QTest::newRow("another total") << "other total";
  QTest::newRow("another start") << "other start";
  QTest::newRow("ETag missing") << "no etag";
  QTest::newRow("Last-Modified changed") << "date changed";
}

void TestDownloadResume::refusedPartial() {
  QFETCH(QString, kind);
  const QByteArray body = bodyOf(250000, 'p');
  const QByteArray changed = bodyOf(150000, 'q');  // what the address serves after the change
  const qint64 cut = 100000;
  const qint64 size = body.size();
  const bool dated = kind == "date changed";
  const QByteArray d1 = "Tue, 15 Dec 2026 10:00:00 GMT";
  const QByteArray d2 = "Tue, 15 Dec 2026 11:00:00 GMT";
  answer_ = [&](const HttpRequest& r, int i) -> HttpResponse {
    if (i == 0) {
      HttpResponse first = LocalHttpServer::FileAnswer(r, body, "\"p\"", cut);
      if (dated) first.headers = {{"Last-Modified", d1}};
      return first;
    }
    if (i == 1) {
      if (kind == "smaller")
        return partAnswer(changed.mid(cut), cut, changed.size() - 1, changed.size(), "ETag",
                          "\"p\"");
      if (kind == "other start")
        return partAnswer(body.mid(cut - 10), cut - 10, size - 1, size, "ETag", "\"p\"");
      if (kind == "short end")
        return partAnswer(body.mid(cut, 1000), cut, cut + 999, size, "ETag", "\"p\"");
      if (kind == "other total")
        return partAnswer(body.mid(cut), cut, size - 1, size + 5, "ETag", "\"p\"");
      if (kind == "no etag") return partAnswer(body.mid(cut), cut, size - 1, size, {}, {});
      return partAnswer(body.mid(cut), cut, size - 1, size, "Last-Modified", d2);
    }
    // Asked for the whole file again.
    const bool isChanged = kind == "smaller" || dated;
    HttpResponse whole{200, isChanged ? changed : body};
    whole.headers = {{dated ? "Last-Modified" : "ETag", dated ? d2 : QByteArray("\"p2\"")}};
    return whole;
  };
  Rig rig(out_);
  rig.queue.Append("partial.mp4", server_->base() + "file");
  rig.queue.StartNext();
  QVERIFY(rig.finish());
  QVERIFY2(rig.complete(0), qPrintable(rig.prompts.messages.join('\n')));
  const bool isChanged = kind == "smaller" || dated;
  QCOMPARE(rktest::readFile(out_ + "partial.mp4"), isChanged ? changed : body);
  const auto& sent = server_->requests();
  QCOMPARE(sent.size(), 3);
  QCOMPARE(sent[1].headers.value("range"), "bytes=" + QByteArray::number(cut) + "-");
  QCOMPARE(sent[1].headers.value("if-range"), dated ? d1 : QByteArray("\"p\""));
  QVERIFY(!sent[2].headers.contains("range"));
  QCOMPARE(filesIn(out_), QStringList{"partial.mp4"});
}

// A cancel while the transfer waits for its next try ends it at once: no further request.
void TestDownloadResume::cancelDuringTheWaitActsAtOnce() {
  const QByteArray body = bodyOf(200000, 'w');
  answer_ = [&](const HttpRequest& r, int) {
    return LocalHttpServer::FileAnswer(r, body, "\"w\"", 50000);
  };
  Rig rig(out_);
  rig.queue.Append("wait.mp4", server_->base() + "file");
  rig.queue.StartNext();
  QTRY_VERIFY_WITH_TIMEOUT(rig.transfer.retryTimer() && rig.transfer.retryTimer()->isActive(),
                           kWait);
  QVERIFY(QFile::exists(partOf(rig, 0)));
  rig.queue.CancelDownload();
  QVERIFY(!rig.state.DownloadBusy);
  QVERIFY(!rig.queue.CancelNoticeVisible());
  QVERIFY(!rig.transfer.retryTimer()->isActive());
  QVERIFY(!QFile::exists(partOf(rig, 0)));
  QVERIFY(filesIn(out_).isEmpty());
  QTest::qWait(200);  // nothing else comes
  QCOMPARE(server_->requests().size(), 1);
  QVERIFY(!rig.entry(0).Failed);
  QVERIFY(rig.entry(0).waiting());
  QVERIFY(rig.prompts.messages.isEmpty());
  QVERIFY(!rig.transfer.isRunning() || QTest::qWaitFor([&] { return !rig.transfer.isRunning(); }));

  // The entry starts again from the beginning at the next start.
  answer_ = [&](const HttpRequest& r, int) {
    return LocalHttpServer::FileAnswer(r, body, "\"w\"");
  };
  rig.queue.StartNext();
  QVERIFY(rig.finish());
  QCOMPARE(rktest::readFile(out_ + "wait.mp4"), body);
  QVERIFY(!server_->requests().last().headers.contains("range"));
}

// Two entries with one caption (or whose long names are shortened to the same name) each keep
// their own partial file: one neither continues nor deletes the other's bytes.
void TestDownloadResume::sameNameEntriesKeepTheirOwnFiles() {
  const QByteArray a = bodyOf(200000, 'A');
  const QByteArray b = bodyOf(150000, 'B');
  bool down = true;
  answer_ = [&](const HttpRequest& r, int) -> HttpResponse {
    const bool isA = r.target == "/a";
    if (down) return LocalHttpServer::FileAnswer(r, isA ? a : b, isA ? "\"a\"" : "\"b\"", 80000);
    return LocalHttpServer::FileAnswer(r, isA ? a : b, isA ? "\"a\"" : "\"b\"");
  };
  Rig rig(out_);
  rig.queue.Append("same.mp4", server_->base() + "a");
  rig.queue.Append("same.mp4", server_->base() + "b");
  rig.queue.StartNext();
  QVERIFY(rig.finish());  // A fails after its tries, 80,000 bytes kept
  QVERIFY(rig.entry(0).Failed);
  QTRY_VERIFY_WITH_TIMEOUT(manual(rig.queue.Timer10()).isActive(), kWait);
  QVERIFY(manual(rig.queue.Timer10()).tick());
  QVERIFY(rig.finish());  // B fails the same way
  QVERIFY(rig.entry(1).Failed);
  QCOMPARE(filesIn(out_).size(), 2);
  QCOMPARE(rktest::readFile(partOf(rig, 0)), a.left(80000));
  QCOMPARE(rktest::readFile(partOf(rig, 1)), b.left(80000));

  // Removing B leaves A's bytes; A then continues its own file.
  QVERIFY(rig.queue.RemoveURL(1));
  QCOMPARE(rktest::readFile(partOf(rig, 0)), a.left(80000));
  down = false;
  QVERIFY(rig.queue.RetryFailed());
  rig.queue.StartNext();
  QVERIFY(rig.finish());
  QVERIFY(rig.complete(0));
  QCOMPARE(rktest::readFile(out_ + "same.mp4"), a);
  QCOMPARE(server_->requests().last().headers.value("if-range"), QByteArray("\"a\""));

  // Long titles cut to fit a file name still get work names of their own.
  const QString longA = QString(80, QChar(0x6F22)) + "A.mp4";  // 3 bytes a character
  const QString longB = QString(80, QChar(0x6F22)) + "B.mp4";
  rig.queue.Append(longA, server_->base() + "a");
  rig.queue.Append(longB, server_->base() + "b");
  const QString partA = download::WorkFile(out_ + longA, "part", rig.entry(1).WorkTag);
  const QString partB = download::WorkFile(out_ + longB, "part", rig.entry(2).WorkTag);
  QVERIFY(partA != partB);
  QVERIFY(QFileInfo(partA).fileName().toUtf8().size() <= 255);
  QVERIFY(QFileInfo(partB).fileName().toUtf8().size() <= 255);
}

// Two streams with the sound's size unknown: the bar's fraction never goes down when the sound
// starts.
void TestDownloadResume::barNeverMovesBack() {
  const QByteArray video = bodyOf(300000, 'v');
  const QByteArray audio = bodyOf(100000, 's');
  // Each stream comes in two steps, so the bar shows the picture whole before the sound starts.
  answer_ = [&](const HttpRequest& r, int) {
    const QByteArray& body = r.target == "/v" ? video : audio;
    HttpResponse a{200, body.left(1000)};
    a.announcedLength = body.size();
    a.stall = true;
    return a;
  };
  Rig rig(out_);
  double shown = 0;
  double lowest = 1;  // the fraction after the largest fall seen
  QObject::connect(&rig.queue.model(), &QAbstractItemModel::dataChanged, [&] {
    const download::DownloadEntry& e = rig.entry(0);
    if (!e.ProgressBarShown || e.ProgressMax <= 0) return;
    const double fraction = double(e.ProgressPosition) / double(e.ProgressMax);
    if (fraction < shown) lowest = qMin(lowest, fraction);
    shown = qMax(shown, fraction);
  });
  rig.queue.Append("two.mp4", server_->base() + "v", server_->base() + "a");
  rig.queue.StartNext();
  QTRY_VERIFY_WITH_TIMEOUT(rig.queue.ProgressBarShown(), kWait);
  server_->sendMore(video.mid(1000));
  QTRY_COMPARE_WITH_TIMEOUT(shown, 1.0, kWait);
  QTRY_COMPARE_WITH_TIMEOUT(server_->requests().size(), 2, kWait);
  QTRY_VERIFY_WITH_TIMEOUT(rig.entry(0).ProgressMax > video.size(), kWait);  // the sound began
  server_->sendMore(audio.mid(1000));
  QVERIFY(rig.finish());  // the join has no transcoder here and fails: only the bar counts
  QCOMPARE(lowest, 1.0);
}

// A sound size near 2^63 from the extractor does not overflow the bar's maximum.
void TestDownloadResume::hugeSoundSizeHint() {
  const QByteArray video = bodyOf(5000, 'h');
  answer_ = [&](const HttpRequest& r, int) {
    HttpResponse a{200, video.left(1000)};
    a.announcedLength = video.size();
    a.stall = r.target == "/v";
    return a;
  };
  Rig rig(out_);
  const qint64 max = std::numeric_limits<qint64>::max();
  rig.queue.Append("huge.mp4", server_->base() + "v", server_->base() + "a", {}, max - 10);
  rig.queue.StartNext();
  QTRY_VERIFY_WITH_TIMEOUT(rig.queue.ProgressBarShown(), kWait);
  QCOMPARE(rig.entry(0).ProgressMax, max);
  rig.queue.CancelDownload();
  server_->sendMore(video.mid(1000, 1000));
  QTRY_VERIFY_WITH_TIMEOUT(manual(rig.queue.Timer12()).isActive(), kWait);
  QVERIFY(manual(rig.queue.Timer12()).tick());
  QVERIFY(filesIn(out_).isEmpty());
}

// A format that names a chunk size comes in ranges of at most that size, on one connection while
// the server keeps it open; a drop inside a piece continues that piece.
void TestDownloadResume::pieces_data() {
  QTest::addColumn<bool>("keepAlive");
  QTest::addColumn<int>("dropAt");  // -1: no drop
  QTest::addColumn<bool>("ranges");
  QTest::addColumn<int>("requests");
  QTest::addColumn<int>("connections");
  QTest::newRow("one connection") << true << -1 << true << 5 << 1;
  QTest::newRow("server closes after each piece") << false << -1 << true << 5 << 5;
  QTest::newRow("drop in the middle of a piece") << true << 150000 << true << 6 << 2;
  QTest::newRow("server without ranges: one answer") << true << -1 << false << 1 << 1;
}

void TestDownloadResume::pieces() {
  QFETCH(bool, keepAlive);
  QFETCH(int, dropAt);
  QFETCH(bool, ranges);
  QFETCH(int, requests);
  QFETCH(int, connections);
  const qint64 chunk = 65536;
  const QByteArray body = bodyOf(300000, 'k');
  answer_ = [&](const HttpRequest& r, int i) {
    HttpResponse a = LocalHttpServer::FileAnswer(r, body, "\"k\"", i == 2 ? dropAt : -1, ranges);
    a.keepAlive = keepAlive && !(i == 2 && dropAt >= 0);
    return a;
  };
  Rig rig(out_);
  rig.transfer.setChunkLookup([&](const QString&) { return chunk; });
  rig.queue.Append("pieces.mp4", server_->base() + "file");
  rig.queue.StartNext();
  QVERIFY(rig.finish());
  QVERIFY2(rig.complete(0), qPrintable(rig.prompts.messages.join('\n')));
  QCOMPARE(rktest::readFile(out_ + "pieces.mp4"), body);
  const auto& sent = server_->requests();
  QCOMPARE(sent.size(), requests);
  qint64 next = 0;
  for (const HttpRequest& r : sent) {
    // "bytes=first-last", each piece where the file stands, none larger than the chunk.
    const QByteArray range = r.headers.value("range");
    QVERIFY2(range.startsWith("bytes="), range.constData());
    const QList<QByteArray> ends = range.mid(6).split('-');
    const qint64 first = ends.value(0).toLongLong();
    const qint64 last = ends.value(1).toLongLong();
    QCOMPARE(first, next);
    QVERIFY2(last >= first && last - first + 1 <= chunk, range.constData());
    QCOMPARE(r.headers.contains("if-range"), first > 0);
    next = dropAt >= 0 && first < dropAt && last >= dropAt ? dropAt : last + 1;
  }
  QSet<int> used;
  for (const HttpRequest& r : sent) used.insert(r.connection);
  QCOMPARE(int(used.size()), connections);
  QVERIFY(server_->bodyBytesSent() <= body.size() * 105 / 100);
  QCOMPARE(filesIn(out_), QStringList{"pieces.mp4"});
}

// A page, a stream list or a manifest served as the media address is refused; nothing is left.
void TestDownloadResume::notMediaRefused_data() {
  QTest::addColumn<QByteArray>("type");
  QTest::addColumn<QByteArray>("body");
  QTest::newRow("stream list body") << QByteArray("application/octet-stream")
                                    << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:2\nseg0.ts\n");
  QTest::newRow("web page body") << QByteArray("video/mp4")
                                 << QByteArray("\xEF\xBB\xBF\n<!DOCTYPE html><html><body>x");
  QTest::newRow("manifest body") << QByteArray("video/mp4")
                                 << QByteArray("  <?xml version=\"1.0\"?><MPD></MPD>");
  QTest::newRow("page type") << QByteArray("text/html; charset=utf-8") << bodyOf(5000, 'h');
  QTest::newRow("stream list type")
      << QByteArray("application/vnd.apple.mpegurl") << bodyOf(5000, 'm');
}

void TestDownloadResume::notMediaRefused() {
  QFETCH(QByteArray, type);
  QFETCH(QByteArray, body);
  answer_ = [&](const HttpRequest&, int) {
    HttpResponse a{200, body};
    a.contentType = type;
    a.headers = {{"ETag", "\"n\""}};
    return a;
  };
  Rig rig(out_);
  rig.queue.Append("Stream page.mp4", server_->base() + "index.m3u8");
  rig.queue.StartNext();
  QVERIFY(rig.finish());
  QVERIFY(rig.entry(0).Failed);
  QCOMPARE(rig.prompts.messages.size(), 1);
  QVERIFY2(rig.prompts.messages[0].contains(
               "The address gave a web page or a stream list, not a media file."),
           qPrintable(rig.prompts.messages[0]));
  QCOMPARE(server_->requests().size(), 1);  // no tries for what is no passing fault
  QVERIFY(filesIn(out_).isEmpty());
}

RK_TEST_MAIN(TestDownloadResume)
#include "test_download_resume.moc"
