// Transfers that survive a dropped connection: tries after 1, 2 and 4 s that continue the file
// with Range and If-Range, the answers that make a transfer start over, and a failed entry kept
// for the next GO. The waits between tries are hand-ticked timers.
#include <QDir>
#include <QFile>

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

QString partOf(const QString& target) { return download::WorkFile(target, "part"); }

}  // namespace

class TestDownloadResume : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void dropsAtFortyAndEightyPercent();
  void startsOver_data();
  void startsOver();
  void serverErrorsEndInFailureKeptForGo();
  void cancelAfterATryDeletes();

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
  QVERIFY(!QFile::exists(partOf(out_ + "dropped.mp4")));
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
  QCOMPARE(rktest::readFile(partOf(out_ + "busy.mp4")), body.left(cut));

  down = false;
  QCOMPARE(flow.Go(""), QString());
  QVERIFY(rig.state.DownloadBusy);
  QVERIFY(rig.finish());
  QVERIFY(rig.complete(0));
  QCOMPARE(rktest::readFile(out_ + "busy.mp4"), body);
  QVERIFY(!QFile::exists(partOf(out_ + "busy.mp4")));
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
  QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(partOf(out_ + "cancel.mp4")).size(), qint64(60000), kWait);
  rig.queue.CancelDownload();
  server_->sendMore(body.mid(60000, 5000));
  QTRY_VERIFY_WITH_TIMEOUT(manual(rig.queue.Timer12()).isActive(), kWait);
  QVERIFY(manual(rig.queue.Timer12()).tick());
  QVERIFY(!rig.state.DownloadBusy);
  QVERIFY(!QFile::exists(partOf(out_ + "cancel.mp4")));
  QVERIFY(!QFile::exists(out_ + "cancel.mp4"));
  QVERIFY(!rig.entry(0).Failed);
  QVERIFY(rig.prompts.messages.isEmpty());
}

RK_TEST_MAIN(TestDownloadResume)
#include "test_download_resume.moc"
