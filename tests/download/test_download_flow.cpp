// GO in the Download panel and the transfer queue against local resolver and media servers.
#include <QDir>
#include <QFile>
#include <QUrlQuery>

#include "download/DownloadFlow.h"
#include "support/FakePrompts.h"
#include "support/LocalHttpServer.h"
#include "support/ManualTimer.h"
#include "support/RkTest.h"

using download::DownloadQueue;
using rktest::HttpRequest;
using rktest::HttpResponse;
using rktest::LocalHttpServer;
using rktest::manual;

namespace {

// Upper bound in milliseconds for each polled wait. The QTRY macros return as soon as their
// condition holds, so a large value costs time only when a test is about to fail.
constexpr int kWait = 15000;

// Fills every byte, so the uninitialized buffer never shows through. The pattern repeats every 251
// bytes, a prime, so a block lost, doubled or shifted at a power-of-two boundary changes the
// comparison. With seed 'a' (97), byte 0 is 97, byte 250 wraps to 347 - 256 = 91, and byte 251 is
// 97 again.
QByteArray bodyOf(int size, char seed) {
  QByteArray b(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) b[i] = char(seed + i % 251);
  return b;
}

// The window state, queue and flow of one Download panel, with hand-ticked timers.
struct Rig {
  // With hand-ticked timers the transfer's waits between tries end only when a test ticks them, so
  // no test sleeps through a retry delay.
  explicit Rig(QString out) : outDir(std::move(out)) { transfer.setTimers(rktest::ManualTimers()); }
  QString outDir;
  shell::WindowState state;
  download::HttpGetFile transfer;
  download::ResolverClient resolver;
  rktest::FakePrompts prompts;
  int switches = 0;
  // Member order matters here: the queue is built from state and transfer, and the flow from
  // queue, resolver and prompts, so those must be declared above their users. Destruction then
  // runs the other way round, users first.
  DownloadQueue queue{state, transfer, rktest::ManualTimers(), hooks()};
  download::DownloadFlow flow{queue, resolver, prompts, [this] { return outDir; }};

  // The lambdas hold this, so a Rig must stay where it was built, neither copied nor moved. outDir
  // is read at each call, not when the hooks are made.
  download::QueueHooks hooks() {
    download::QueueHooks h;
    h.outputFolder = [this] { return outDir; };
    h.switchToDownload = [this] { ++switches; };
    // Routes failures into the fake prompts, so tests can count and read them in prompts.messages
    // along with the messages of the flow.
    h.transferFailed = [this](const QString& caption, const QString& reason) {
      prompts.ShowMessage(download::TransferFailedMessage(caption, reason));
    };
    return h;
  }
  const download::DownloadEntry& entry(int row) { return queue.model().entry(row); }
  // The row check comes first, so this can be polled before the entry exists and simply gives
  // false.
  bool complete(int row) { return row < queue.model().count() && entry(row).complete(); }
};

// The hidden partial file of an entry.
QString partOf(const download::DownloadEntry& e) {
  // Builds the name with the production helper from the entry's own target and tag, so the tests
  // do not depend on how a partial file is spelled.
  return download::WorkFile(e.Target, "part", e.WorkTag);
}

// Lets the transfer's tries run out: each wait between tries is ticked at once.
void runOutTries(Rig& rig) {
  // One pass for each retry plus a last one that sees the transfer end. With two retries, passes 0
  // and 1 would tick the timer and pass 2 would find the queue idle. A failure that is not retried
  // returns on the first pass.
  for (int i = 0; i <= download::HttpGetFile::kMaxRetries; ++i) {
    // Waits for whichever comes first, the end of the transfer or the start of a wait between
    // tries. The timer pointer is tested because it can still be null. A failed check here leaves
    // only this helper, and the calling test runs on to its own checks.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.state.DownloadBusy || (rig.transfer.retryTimer() &&
                                                         rig.transfer.retryTimer()->isActive()),
                             kWait);
    if (!rig.state.DownloadBusy) return;
    QVERIFY(manual(*rig.transfer.retryTimer()).tick());
  }
}

}  // namespace

// Runs the whole path from a typed address to a file on disk. Qt Test calls init before each test
// function and each data row, which gives fresh servers and an empty folder. Each test then builds
// a Rig and either calls Go, which asks the resolver server and queues the media address it
// returns, or appends entries itself and calls StartNext. Data arrives through the real event
// loop, while pauses, notices and retries move only when a test ticks their timer.
class TestDownloadFlow : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void goIgnoresEmptyAndForeignAddresses();
  void requestCarriesAddressHeadersAndCookies();
  void requestFailures_data();
  void requestFailures();
  void unavailableVideo();
  void overwriteQuestion_data();
  void overwriteQuestion();
  void goQueuesAndTransfers();
  void threeEntriesInOrderWithPause();
  void goDuringPauseStartsAtOnce();
  void cancelDeletesFileAndGoRestarts();
  void stalledTransferIgnoresCancel_data();
  void stalledTransferIgnoresCancel();
  void listCommandsRefusedWhileBusy();
  void exitRemovesPartialFile();
  void removeOrClearDuringPause_data();
  void removeOrClearDuringPause();
  void redirectIsFollowed();
  void transferFailures_data();
  void transferFailures();
  void failedEntryDoesNotBlockQueue();
  void failureLeavesSameNamedFile_data();
  void failureLeavesSameNamedFile();
  void fileNameFromTitle_data();
  void fileNameFromTitle();
  void replySizeLimit_data();
  void replySizeLimit();

 private:
  QString resolverReply(const QString& title, const QString& mp4, const QString& flv = {});
  QString out_;
  QMap<QString, QString> replies_;  // page address -> resolver reply
  // Keyed by the raw request target, leading slash and query included, as in "/get?id=7&sig=x".
  // The server looks it up at each request, so a test can change an answer halfway through.
  QMap<QByteArray, HttpResponse> media_;
  std::unique_ptr<LocalHttpServer> resolver_;
  std::unique_ptr<LocalHttpServer> media_server_;
};

void TestDownloadFlow::init() {
  // A folder for each test function, and below for each data row, keeps one case from finding the
  // files of another. The row "error status" ends in "error_status/".
  out_ = rktest::homeDir() + "/Documents/Reelkeep/" + QTest::currentTestFunction() + "/";
  if (QTest::currentDataTag()) out_ += QString(QTest::currentDataTag()).replace(' ', '_') + "/";
  // Files left by an earlier run would bring up the overwrite question and change the outcome, so
  // the folder is emptied before it is made again.
  QDir(out_).removeRecursively();
  QDir().mkpath(out_);
  replies_.clear();
  media_.clear();
  resolver_ = std::make_unique<LocalHttpServer>([this](const HttpRequest& r) {
    // The page address is decoded in full, so it can be compared with the plain address a test
    // used as key. An address without an entry gets a 404.
    const QString v = QUrlQuery(r.url()).queryItemValue("v", QUrl::FullyDecoded);
    if (!replies_.contains(v)) return HttpResponse{404, "unknown"};
    return HttpResponse{200, replies_.value(v).toUtf8()};
  });
  media_server_ = std::make_unique<LocalHttpServer>([this](const HttpRequest& r) {
    return media_.value(r.target, HttpResponse{404, "not found"});
  });
  // Set after the servers exist, because the base address includes the port just opened. The
  // resolver address is looked up when a request is made: requestFailures changes it after its Rig
  // is built and still takes effect.
  qputenv("RK_RESOLVER_BASE", resolver_->base().toUtf8());
  qputenv("RK_SITE_DOMAIN", "youtube.com");
}

// A null address leaves its tag out, which is what the default for flv does. Paths are given
// without a leading slash because base() ends in one: "clip.mp4" is requested as "/clip.mp4". The
// title goes in unescaped, so a test controls exactly what the parser sees.
QString TestDownloadFlow::resolverReply(const QString& title, const QString& mp4,
                                        const QString& flv) {
  QString r = "<VideoName>" + title + "</VideoName>";
  if (!mp4.isNull()) r += "<VideoURLMP4>" + media_server_->base() + mp4 + "</VideoURLMP4>";
  if (!flv.isNull()) r += "<VideoURLFLV>" + media_server_->base() + flv + "</VideoURLFLV>";
  return r;
}

void TestDownloadFlow::goIgnoresEmptyAndForeignAddresses() {
  Rig rig(out_);
  // Go returns the text that is to stand in the address box afterwards: empty when there is
  // nothing left to keep, the address itself when it was not taken.
  QCOMPARE(rig.flow.Go(""), QString());
  const QString foreign = "http://video.example.org/watch?v=1";
  QCOMPARE(rig.flow.Go(foreign), foreign);  // left as it is, silently
  // A foreign address is turned down before any request goes out, not by the resolver's answer.
  QCOMPARE(resolver_->requests().size(), 0);
  QVERIFY(rig.prompts.messages.isEmpty());
  QCOMPARE(rig.queue.model().count(), 0);
  // Typed by hand, an https address is resolved (only the paste refuses it).
  const QString typed = "https://www.YouTube.com/watch?v=1";
  replies_[typed] = resolverReply("Clip", "clip.mp4");
  media_["/clip.mp4"] = HttpResponse{200, "data"};
  QCOMPARE(rig.flow.Go(typed), QString());
  QCOMPARE(rig.queue.model().count(), 1);
}

void TestDownloadFlow::requestCarriesAddressHeadersAndCookies() {
  Rig rig(out_);
  // An address holding "&" and "fmt=" must reach the service whole, not as extra keys.
  const QString page = "http://www.youtube.com/watch?v=abc&fmt=22&list=x y";
  // Replaces the handler from init, so both requests get the same reply and the same cookie
  // whatever address they carry.
  resolver_->setHandler([](const HttpRequest&) {
    HttpResponse r{200, "<VideoName>Broadcast Yourself</VideoName>"};
    r.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=s1; Path=/")));
    return r;
  });
  rig.flow.Go(page);
  rig.flow.Go(page);
  QCOMPARE(resolver_->requests().size(), 2);
  // This reference points into the server's request list, so it is taken only after both calls to
  // Go have added their requests.
  const HttpRequest& first = resolver_->requests().at(0);
  QCOMPARE(first.method, QByteArray("GET"));
  QCOMPARE(first.url().path(), QString("/getvideourl.php"));
  const QUrlQuery query(first.url());
  QCOMPARE(query.queryItemValue("v", QUrl::FullyDecoded), page);
  // The page address has its own fmt=22. Had it leaked out of v, there would be a second fmt value
  // here and list would count as an extra key below.
  QCOMPARE(query.allQueryItemValues("fmt"), QStringList{"18"});
  QCOMPARE(query.queryItems().size(), 2);
  QCOMPARE(first.headers.value("user-agent"),
           QByteArray("Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; Mozilla/4.0 "
                      "(compatible; MSIE 6.0; Windows NT 5.1; SV1) )"));
  QCOMPARE(first.headers.value("accept"), QByteArray("text/html, */*"));
  QCOMPARE(first.headers.value("content-type"), QByteArray("text/html"));
  QVERIFY(!first.headers.contains("cookie"));
  // The first request has no cookie, the second sends back the one set by the first reply, reduced
  // to name and value without the Path attribute.
  QCOMPARE(resolver_->requests().at(1).headers.value("cookie"), QByteArray("session=s1"));
  QCOMPARE(rig.flow.ReplyText(), QString("<VideoName>Broadcast Yourself</VideoName>"));
}

void TestDownloadFlow::requestFailures_data() {
  QTest::addColumn<QString>("failure");
  QTest::newRow("refused connection") << "refused";
  QTest::newRow("error status") << "status";
  QTest::newRow("time-out") << "timeout";
}

void TestDownloadFlow::requestFailures() {
  QFETCH(QString, failure);
  Rig rig(out_);
  // Keeps the row with the silent server short: it ends after 300 ms.
  rig.resolver.setReadTimeout(300);
  if (failure == "refused")
    qputenv("RK_RESOLVER_BASE",
            QString("http://127.0.0.1:%1/").arg(LocalHttpServer::closedPort()).toUtf8());
  else if (failure == "status")
    resolver_->setHandler([](const HttpRequest&) {
      // The error reply carries a well-formed media address on purpose. It must still count as a
      // failure, so the status has to be judged before the body is used.
      return HttpResponse{500, "<VideoURLMP4>http://m/1</VideoURLMP4>"};
    });
  else
    resolver_->setHandler([](const HttpRequest&) {
      HttpResponse r;
      // The server accepts the request and never answers, so only the read time-out can end the
      // call.
      r.silent = true;
      return r;
    });
  QCOMPARE(rig.flow.Go("http://www.youtube.com/watch?v=1"), QString());
  // All three kinds of failure give the same single message, clear the address box and leave the
  // list empty.
  QCOMPARE(rig.prompts.messages,
           QStringList{"Cannot find download URL! Check your Internet connection or firewall "
                       "settings."});
  QCOMPARE(rig.queue.model().count(), 0);
}

void TestDownloadFlow::unavailableVideo() {
  Rig rig(out_);
  const QString page = "http://www.youtube.com/watch?v=gone";
  // The reply does hold a media address. It is the generic site title that marks the video as
  // unavailable, so the address must be dropped and never requested.
  replies_[page] = resolverReply("YouTube - Broadcast Yourself", "gone.mp4");
  QCOMPARE(rig.flow.Go(page), QString());
  QCOMPARE(rig.prompts.messages,
           QStringList{"Sorry, this file is not available for download right now! Please use "
                       "different URL or try again later."});
  QCOMPARE(rig.queue.model().count(), 0);
  QVERIFY(rig.flow.LastResolved().MediaAddress.isEmpty());
  QCOMPARE(media_server_->requests().size(), 0);
}

void TestDownloadFlow::overwriteQuestion_data() {
  QTest::addColumn<bool>("answer");
  QTest::newRow("yes") << true;
  QTest::newRow("no") << false;
}

void TestDownloadFlow::overwriteQuestion() {
  QFETCH(bool, answer);
  Rig rig(out_);
  rig.prompts.answer = answer;
  {
    // The inner block closes the file, so its contents are on disk before the flow looks for it.
    QFile old(out_ + "My clip.mp4");
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Longer than the new body, so writing over it in place without shortening it would leave a
    // tail and fail the last comparison.
    old.write("old contents that are longer than the new ones");
  }
  const QString page = "http://www.youtube.com/watch?v=clip";
  // The site prefix is cut from the title: "YouTube- My clip" gives the file name "My clip.mp4".
  replies_[page] = resolverReply("YouTube- My clip", "clip.mp4");
  media_["/clip.mp4"] = HttpResponse{200, "new"};
  QCOMPARE(rig.flow.Go(page), QString());
  QCOMPARE(rig.prompts.questions,
           QStringList{"File with name My clip.mp4 already exists! Overwrite?"});
  // A refusal queues nothing and leaves the old bytes as they were. The address box is cleared
  // with either answer.
  if (!answer) {
    QCOMPARE(rig.queue.model().count(), 0);
    QCOMPARE(rktest::readFile(out_ + "My clip.mp4"),
             QByteArray("old contents that are longer than the new ones"));
    return;
  }
  QCOMPARE(rig.queue.model().count(), 1);
  QTRY_VERIFY_WITH_TIMEOUT(rig.complete(0), kWait);
  QCOMPARE(rktest::readFile(out_ + "My clip.mp4"), QByteArray("new"));
}

void TestDownloadFlow::goQueuesAndTransfers() {
  Rig rig(out_);
  const QString page = "http://www.youtube.com/watch?v=a";
  // The media tag comes before the name here, so the order of tags must not matter. The entity in
  // the address is decoded to a plain "&", while the quotation marks in the title are dropped from
  // the file name.
  replies_[page] = "<VideoURLMP4>" + media_server_->base() +
                   "get?id=7&amp;sig=x</VideoURLMP4><VideoName>He said &quot;yes&quot;</VideoName>";
  const QByteArray body = bodyOf(50000, 'a');
  media_["/get?id=7&sig=x"] = HttpResponse{200, body};
  // Starts at a value no total can have, so a progress signal that never came is told apart from
  // one with a wrong size.
  qint64 announced = -1;
  QObject::connect(&rig.transfer, &download::HttpGetFile::progress,
                   [&](qint64 total, qint64) { announced = total; });

  QCOMPARE(rig.flow.Go(page), QString());
  QCOMPARE(rig.queue.model().count(), 1);
  QCOMPARE(rig.entry(0).Caption, QString("He said yes.mp4"));
  // While an entry waits or runs, its second line shows the media address; "Download Complete"
  // replaces it at the end.
  QCOMPARE(rig.entry(0).SubItem, media_server_->base() + "get?id=7&sig=x");
  QVERIFY(rig.state.DownloadBusy);
  // The transfer writes to the hidden partial file. The final name is given to the data only when
  // the transfer is done.
  QCOMPARE(rig.transfer.FileName(), partOf(rig.entry(0)));

  QTRY_VERIFY_WITH_TIMEOUT(rig.complete(0), kWait);
  QCOMPARE(rig.entry(0).SubItem, QString("Download Complete"));
  QVERIFY(!rig.entry(0).ProgressBarShown);
  QVERIFY(!rig.state.DownloadBusy);
  QCOMPARE(announced, qint64(body.size()));
  QCOMPARE(rktest::readFile(out_ + "He said yes.mp4"), body);
  QVERIFY(!manual(rig.queue.Timer10()).isActive());  // nothing waits
  // The cancel notice must not appear after the transfer it belongs to.
  QVERIFY(!manual(rig.queue.Timer11()).isActive());
  QVERIFY(!rig.queue.CancelNoticeVisible());
  const HttpRequest& got = media_server_->requests().at(0);
  QCOMPARE(got.headers.value("accept"), QByteArray("*/*"));
  QVERIFY(got.headers.value("user-agent").startsWith("Mozilla/4.0 (compatible; MSIE 7.0"));
}

void TestDownloadFlow::threeEntriesInOrderWithPause() {
  Rig rig(out_);
  QList<QByteArray> bodies;
  for (int i = 0; i < 3; ++i) {
    // Sizes of 20000, 27000 and 34000 bytes with different seeds make a mix-up between entries
    // show in the contents.
    bodies << bodyOf(20000 + i * 7000, char('a' + i));
    media_["/v" + QByteArray::number(i)] = HttpResponse{200, bodies[i]};
    rig.queue.Append(QString("clip %1.mp4").arg(i), media_server_->base() + QString("v%1").arg(i));
  }
  // Append only lists the entries; nothing is transferred until this call.
  rig.queue.StartNext();
  for (int i = 0; i < 3; ++i) {
    QTRY_VERIFY_WITH_TIMEOUT(rig.complete(i), kWait);
    QCOMPARE(rktest::readFile(out_ + QString("clip %1.mp4").arg(i)), bodies[i]);
    // Exactly i + 1 requests at this point shows that the next entry was not fetched during the
    // pause.
    QCOMPARE(media_server_->requests().size(), i + 1);
    QCOMPARE(media_server_->requests().at(i).target, "/v" + QByteArray::number(i));
    QVERIFY(!rig.state.DownloadBusy);  // the pause: nothing runs
    // After the last entry nothing waits, so there is no pause timer to tick.
    if (i == 2) break;
    auto& timer10 = manual(rig.queue.Timer10());
    QVERIFY(timer10.isActive());
    QCOMPARE(timer10.interval(), 2000);
    QVERIFY(!rig.complete(i + 1));
    // The direct StartNext does not switch panels, only a start from the pause timer does. After
    // clip 0 the count is 0, and the tick raises it to 1.
    QCOMPARE(rig.switches, i);
    QVERIFY(timer10.tick());
    QVERIFY(!timer10.isActive());
    QCOMPARE(rig.switches, i + 1);
    QVERIFY(rig.state.DownloadBusy);
  }
  QVERIFY(!manual(rig.queue.Timer10()).isActive());
}

void TestDownloadFlow::goDuringPauseStartsAtOnce() {
  Rig rig(out_);
  for (int i = 0; i < 2; ++i) {
    media_["/p" + QByteArray::number(i)] = HttpResponse{200, bodyOf(4000, char('p' + i))};
    rig.queue.Append(QString("p%1.mp4").arg(i), media_server_->base() + QString("p%1").arg(i));
  }
  rig.queue.StartNext();
  QTRY_VERIFY_WITH_TIMEOUT(rig.complete(0), kWait);
  auto& timer10 = manual(rig.queue.Timer10());
  QVERIFY(timer10.isActive());
  rig.flow.Go("");  // GO restarts the waiting entry at once
  QVERIFY(rig.state.DownloadBusy);
  QVERIFY(!timer10.isActive());
  QTRY_VERIFY_WITH_TIMEOUT(rig.complete(1), kWait);
  // The timer was stopped by GO, so a late tick reports that it did nothing. The request count
  // below confirms that the entry was not started twice.
  QVERIFY(!timer10.tick());
  QCOMPARE(media_server_->requests().size(), 2);
}

void TestDownloadFlow::cancelDeletesFileAndGoRestarts() {
  Rig rig(out_);
  const QByteArray body = bodyOf(60000, 'c');
  // The server announces 60000 bytes, sends 10000 and holds the connection open, which keeps the
  // transfer midway for as long as the test needs.
  HttpResponse slow{200, body.left(10000)};
  slow.announcedLength = body.size();
  slow.stall = true;
  media_["/slow"] = slow;
  rig.queue.Append("slow.mp4", media_server_->base() + "slow");
  rig.queue.StartNext();

  QTRY_VERIFY_WITH_TIMEOUT(rig.queue.ProgressBarShown(), kWait);
  QVERIFY(rig.entry(0).ProgressBarShown);
  QCOMPARE(rig.entry(0).ProgressMax, qint64(body.size()));
  QVERIFY(QFile::exists(partOf(rig.entry(0))));
  QVERIFY(!QFile::exists(out_ + "slow.mp4"));  // the output appears only once whole
  QVERIFY(!rig.queue.CancelNoticeVisible());
  QVERIFY(manual(rig.queue.Timer11()).tick());
  QVERIFY(rig.queue.CancelNoticeVisible());

  // Cancelling only records the wish. The next progress report starts Timer12, and its tick does
  // the cleaning up, so the queue stays busy until then.
  rig.queue.CancelDownload();
  QVERIFY(!rig.queue.CancelNoticeVisible());
  QVERIFY(rig.queue.DownloadCancelRequested());
  QVERIFY(!manual(rig.queue.Timer12()).isActive());  // acted on at the next report
  // These 5000 bytes exist only to cause the report on which the cancel is acted upon.
  media_server_->sendMore(body.mid(10000, 5000));
  QTRY_VERIFY_WITH_TIMEOUT(manual(rig.queue.Timer12()).isActive(), kWait);
  QVERIFY(rig.state.DownloadBusy);
  QVERIFY(manual(rig.queue.Timer12()).tick());
  QVERIFY(!rig.state.DownloadBusy);
  QVERIFY(!rig.queue.DownloadCancelRequested());
  QVERIFY(!rig.entry(0).ProgressBarShown);
  QVERIFY(!QFile::exists(out_ + "slow.mp4"));
  QVERIFY(!QFile::exists(partOf(rig.entry(0))));
  // The entry goes back to showing its address and is neither failed nor complete, which lets GO
  // start it again.
  QCOMPARE(rig.entry(0).SubItem, media_server_->base() + "slow");
  QVERIFY(rig.prompts.messages.isEmpty());

  // GO with an empty address box starts it again from the beginning.
  media_["/slow"] = HttpResponse{200, body};
  QCOMPARE(rig.flow.Go(""), QString());
  QVERIFY(rig.state.DownloadBusy);
  QTRY_VERIFY_WITH_TIMEOUT(rig.complete(0), kWait);
  QCOMPARE(rktest::readFile(out_ + "slow.mp4"), body);
  QVERIFY(rig.prompts.messages.isEmpty());
  media_server_->dropStalled();
}

void TestDownloadFlow::stalledTransferIgnoresCancel_data() {
  QTest::addColumn<bool>("timeOut");
  QTest::newRow("server drops the connection") << false;
  QTest::newRow("nothing arrives until the time-out") << true;
}

void TestDownloadFlow::stalledTransferIgnoresCancel() {
  QFETCH(bool, timeOut);
  Rig rig(out_);
  // Long enough to outlast the 200 ms wait below, so the checks that the transfer is still held
  // run before the time-out ends it.
  if (timeOut) rig.transfer.setIdleTimeout(2000);
  HttpResponse stalled{200, bodyOf(5000, 's')};
  stalled.announcedLength = 100000;
  stalled.stall = true;
  media_["/stalled"] = stalled;
  rig.queue.Append("stalled.mp4", media_server_->base() + "stalled");
  rig.queue.StartNext();
  QTRY_VERIFY_WITH_TIMEOUT(rig.queue.ProgressBarShown(), kWait);
  rig.queue.CancelDownload();
  QTest::qWait(200);  // no report comes, so the cancel waits
  QVERIFY(!manual(rig.queue.Timer12()).isActive());
  QVERIFY(rig.state.DownloadBusy);
  QVERIFY(QFile::exists(partOf(rig.entry(0))));

  // The transfer ends: it is cleaned up as the cancel the user asked for, not as a failure,
  // and not tried again.
  if (!timeOut) media_server_->dropStalled();
  QTRY_VERIFY_WITH_TIMEOUT(!rig.state.DownloadBusy, kWait);
  QVERIFY(!QFile::exists(partOf(rig.entry(0))));
  QVERIFY(!rig.transfer.retryTimer() || !rig.transfer.retryTimer()->isActive());
  // One request in total: an ending after a cancel must not start the usual retries.
  QCOMPARE(media_server_->requests().size(), 1);
  QCOMPARE(rig.entry(0).SubItem, media_server_->base() + "stalled");
  QVERIFY(!rig.entry(0).Failed);
  QVERIFY(rig.prompts.messages.isEmpty());
  QVERIFY(!rig.queue.DownloadCancelRequested());
  QVERIFY(!manual(rig.queue.Timer12()).isActive());
  // In the time-out row the server still holds its side of the connection. In the other row there
  // is nothing left to drop.
  media_server_->dropStalled();
}

void TestDownloadFlow::listCommandsRefusedWhileBusy() {
  Rig rig(out_);
  HttpResponse stalled{200, bodyOf(5000, 's')};
  stalled.announcedLength = 100000;
  stalled.stall = true;
  media_["/stalled"] = stalled;
  rig.queue.Append("stalled.mp4", media_server_->base() + "stalled");
  rig.queue.Append("second.mp4", media_server_->base() + "second");
  rig.queue.StartNext();
  QTRY_VERIFY_WITH_TIMEOUT(rig.queue.ProgressBarShown(), kWait);
  QVERIFY(!rig.queue.MenuEnabled());
  QVERIFY(!rig.queue.RemoveURL(1));
  QVERIFY(!rig.queue.ClearList());
  QCOMPARE(rig.queue.model().count(), 2);
  QVERIFY(rig.state.DownloadBusy);

  // Must be set before the connection is dropped. Otherwise a new try would get the stalling
  // answer again and the queue would stay busy.
  media_["/stalled"] = HttpResponse{404, "gone"};
  media_server_->dropStalled();
  runOutTries(rig);
  QVERIFY(!rig.state.DownloadBusy);
  QVERIFY(rig.queue.MenuEnabled());
  QVERIFY(!rig.queue.RemoveURL(-1));  // nothing selected
  // Once the transfer has ended the list is open again, even with a failed entry in it. Removing
  // row 1 leaves the failed row 0 in place.
  QVERIFY(rig.queue.RemoveURL(1));
  QCOMPARE(rig.queue.model().count(), 1);
  QCOMPARE(rig.entry(0).Caption, QString("stalled.mp4"));
  QVERIFY(rig.queue.ClearList());
  QCOMPARE(rig.queue.model().count(), 0);
}

// Leaving through the close button removes the partial files of this run's entries: the one
// transferring and a failed one kept for its next try. Other files stay.
void TestDownloadFlow::exitRemovesPartialFile() {
  Rig rig(out_);
  const QByteArray body = bodyOf(20000, 'k');
  // This answer breaks off early, so the entry fails with 8000 of its 20000 bytes on disk, and
  // those are kept.
  media_["/kept"] = LocalHttpServer::FileAnswer({}, body, "\"k1\"", 8000);
  HttpResponse stalled{200, bodyOf(6000, 'e')};
  stalled.announcedLength = 100000;
  stalled.stall = true;
  media_["/stalled"] = stalled;
  // Its name looks like a partial file but belongs to no entry. It survives only if the cleanup
  // goes by the entries and not by a name pattern.
  QFile other(out_ + ".someone else's.part");
  QVERIFY(other.open(QIODevice::WriteOnly));
  other.close();
  rig.queue.Append("kept.mp4", media_server_->base() + "kept");
  rig.queue.Append("partial.mp4", media_server_->base() + "stalled");
  rig.queue.StartNext();
  runOutTries(rig);
  QVERIFY(rig.entry(0).Failed);
  QCOMPARE(QFileInfo(partOf(rig.entry(0))).size(), qint64(8000));
  QVERIFY(manual(rig.queue.Timer10()).tick());
  QTRY_VERIFY_WITH_TIMEOUT(rig.queue.ProgressBarShown(), kWait);
  // Waits until the bytes are on disk. Without this the later check that the file is gone could
  // pass because it had never been written.
  QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(partOf(rig.entry(1))).size(), qint64(6000), kWait);
  rig.queue.ExitCleanup();
  // The transfer may wind down after ExitCleanup returns, so the files are checked only when it
  // has stopped.
  QTRY_VERIFY_WITH_TIMEOUT(!rig.transfer.isRunning(), kWait);
  QVERIFY(!QFile::exists(partOf(rig.entry(1))));
  QVERIFY(!QFile::exists(partOf(rig.entry(0))));
  QVERIFY(!QFile::exists(out_ + "partial.mp4"));
  QVERIFY(QFile::exists(out_ + ".someone else's.part"));
  QCOMPARE(rig.prompts.messages.size(), 1);  // the failure of the first, nothing at exit
  media_server_->dropStalled();
}

void TestDownloadFlow::removeOrClearDuringPause_data() {
  QTest::addColumn<bool>("clear");
  QTest::newRow("Remove URL") << false;
  QTest::newRow("Clear List") << true;
}

void TestDownloadFlow::removeOrClearDuringPause() {
  QFETCH(bool, clear);
  Rig rig(out_);
  for (int i = 0; i < 3; ++i) {
    media_["/v" + QByteArray::number(i)] = HttpResponse{200, bodyOf(3000, 'r')};
    rig.queue.Append(QString("r%1.mp4").arg(i), media_server_->base() + QString("v%1").arg(i));
  }
  rig.queue.StartNext();
  QTRY_VERIFY_WITH_TIMEOUT(rig.complete(0), kWait);
  auto& timer10 = manual(rig.queue.Timer10());
  QVERIFY(timer10.isActive());
  QVERIFY(rig.queue.MenuEnabled());
  if (clear) {
    QVERIFY(rig.queue.ClearList());
    QVERIFY(!timer10.isActive());
    QCOMPARE(rig.queue.model().count(), 0);
    // With the list empty, GO has nothing to restart and the queue stays idle.
    rig.flow.Go("");
    QVERIFY(!rig.state.DownloadBusy);
    return;
  }
  // Row 2 is not the entry about to start, yet any removal stops the pending start of row 1 as
  // well. It then takes GO to go on.
  QVERIFY(rig.queue.RemoveURL(2));
  QVERIFY(!timer10.isActive());  // the pending start is cancelled
  QCOMPARE(rig.queue.model().count(), 2);
  QCOMPARE(media_server_->requests().size(), 1);
  QVERIFY(!rig.state.DownloadBusy);
  rig.flow.Go("");  // the queue goes on
  QVERIFY(rig.state.DownloadBusy);
  QTRY_VERIFY_WITH_TIMEOUT(rig.complete(1), kWait);
  QCOMPARE(media_server_->requests().last().target, QByteArray("/v1"));
  QVERIFY(!timer10.isActive());
}

void TestDownloadFlow::redirectIsFollowed() {
  Rig rig(out_);
  HttpResponse moved{302, "moved"};
  // A relative location, which has to be resolved against the server that sent it. Two requests in
  // all: the short link and the real file.
  moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("/real/file?x=1")));
  media_["/short-link"] = moved;
  media_["/real/file?x=1"] = HttpResponse{200, bodyOf(7000, 'd')};
  rig.queue.Append("moved.mp4", media_server_->base() + "short-link");
  rig.queue.StartNext();
  QTRY_VERIFY_WITH_TIMEOUT(rig.complete(0), kWait);
  QCOMPARE(rktest::readFile(out_ + "moved.mp4"), bodyOf(7000, 'd'));
  QCOMPARE(media_server_->requests().size(), 2);
}

void TestDownloadFlow::transferFailures_data() {
  QTest::addColumn<QByteArray>("path");
  QTest::addColumn<HttpResponse>("response");
  QTest::addColumn<QString>("reasonPart");
  // The connection closes after 3000 of 9000 announced bytes. The stalled case below sends the
  // same but keeps the connection open, so it ends by the time-out with a different reason.
  HttpResponse shortBody{200, bodyOf(3000, 'x')};
  shortBody.announcedLength = 9000;
  HttpResponse noLength{200, bodyOf(3000, 'x')};
  noLength.announceLength = false;
  HttpResponse stalled{200, bodyOf(3000, 'x')};
  stalled.announcedLength = 9000;
  stalled.stall = true;
  HttpResponse fileScheme;
  // The chunks are well formed and hold "hello", but a chunked body announces no total, so it is
  // refused for its missing length.
  HttpResponse chunked{200, "5\r\nhello\r\n0\r\n\r\n"};
  chunked.announceLength = false;
  chunked.headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
  HttpResponse toFile{302, ""};
  // A redirect may not lead from the web to a local path. The target is held to the same rule as
  // an address given directly.
  toFile.headers.append(qMakePair(QByteArray("Location"), QByteArray("file:///etc/passwd")));
  QTest::newRow("short body") << QByteArray("/short") << shortBody << "3000 of 9000 bytes";
  QTest::newRow("no announced length") << QByteArray("/nolength") << noLength << "length";
  QTest::newRow("error status") << QByteArray("/missing") << HttpResponse{404, "not here"}
                                << "status 404";
  QTest::newRow("stalled server") << QByteArray("/stalled") << stalled << "Nothing arrived";
  QTest::newRow("empty media address") << QByteArray() << HttpResponse{} << "empty";
  QTest::newRow("chunked body") << QByteArray("/chunked") << chunked << "length";
  QTest::newRow("redirect to a local file")
      << QByteArray("/tofile") << toFile << "not a web address";
  // The path "file" is only a marker: the test turns it into a file address in the output folder,
  // and the media server is not asked.
  QTest::newRow("not a web address") << QByteArray("file") << fileScheme << "web address";
}

void TestDownloadFlow::transferFailures() {
  QFETCH(QByteArray, path);
  QFETCH(HttpResponse, response);
  QFETCH(QString, reasonPart);
  Rig rig(out_);
  rig.transfer.setIdleTimeout(500);
  QString address;
  if (path == "file")
    address = "file://" + out_ + "secret";
  else if (!path.isEmpty())
    address = media_server_->base() + path.mid(1);
  media_[path] = response;
  rig.queue.Append("failing.mp4", address);
  rig.queue.StartNext();
  runOutTries(rig);
  // One message for the entry, however many tries were made before it was given up.
  QCOMPARE(rig.prompts.messages.size(), 1);
  const QString message = rig.prompts.messages.first();
  QVERIFY2(message.startsWith("Cannot download failing.mp4! "), qPrintable(message));
  QVERIFY2(message.contains(reasonPart), qPrintable(message));
  QVERIFY(!rig.complete(0));
  QCOMPARE(rig.entry(0).SubItem, QString("Download Failed"));
  // The visible line now says it failed, but the media address is kept apart from it, which makes
  // another try possible.
  QCOMPARE(rig.entry(0).MediaAddress, address);
  QVERIFY(!rig.entry(0).ProgressBarShown);
  QVERIFY(!QFile::exists(out_ + "failing.mp4"));
  QVERIFY(!rig.queue.ProgressBarShown());
  QVERIFY(!manual(rig.queue.Timer12()).isActive());
  QVERIFY(!manual(rig.queue.Timer10()).isActive());
  media_server_->dropStalled();
}

void TestDownloadFlow::failedEntryDoesNotBlockQueue() {
  Rig rig(out_);
  // This status is not retried: the queue turns idle without a tick of the retry timer, so each
  // start of the entry costs one request.
  media_["/expired"] = HttpResponse{403, "forbidden"};
  media_["/next"] = HttpResponse{200, bodyOf(4000, 'n')};
  rig.queue.Append("expired.mp4", media_server_->base() + "expired");
  rig.queue.Append("next.mp4", media_server_->base() + "next");
  rig.queue.StartNext();

  // The failed entry is marked and passed by; the queue goes on after the usual pause.
  QTRY_VERIFY_WITH_TIMEOUT(!rig.state.DownloadBusy, kWait);
  QCOMPARE(rig.entry(0).SubItem, QString("Download Failed"));
  QVERIFY(rig.entry(0).Failed);
  QCOMPARE(rig.prompts.messages.size(), 1);
  QVERIFY(manual(rig.queue.Timer10()).tick());
  QTRY_VERIFY_WITH_TIMEOUT(rig.complete(1), kWait);
  QVERIFY(!manual(rig.queue.Timer10()).isActive());

  // GO with a new address neither restarts the failed entry nor shows its failure again.
  const QString page = "http://www.youtube.com/watch?v=new";
  replies_[page] = resolverReply("New clip", "new");
  media_["/new"] = HttpResponse{200, bodyOf(3000, 'w')};
  QCOMPARE(rig.flow.Go(page), QString());
  // The new address becomes row 2 and is the one started; the failed row 0 is left alone.
  QCOMPARE(rig.queue.model().count(), 3);
  QTRY_VERIFY_WITH_TIMEOUT(rig.complete(2), kWait);
  QCOMPARE(rktest::readFile(out_ + "New clip.mp4"), bodyOf(3000, 'w'));
  QCOMPARE(rig.prompts.messages.size(), 1);
  QCOMPARE(rig.entry(0).SubItem, QString("Download Failed"));

  // GO with an empty address box tries it once more: one more failure, one more message.
  rig.flow.Go("");
  QVERIFY(rig.state.DownloadBusy);
  QTRY_VERIFY_WITH_TIMEOUT(!rig.state.DownloadBusy, kWait);
  QCOMPARE(rig.prompts.messages.size(), 2);
  QVERIFY(rig.entry(0).Failed);
  QVERIFY(!manual(rig.queue.Timer10()).isActive());

  // Once the server serves it again, the next such GO completes it.
  media_["/expired"] = HttpResponse{200, bodyOf(2000, 'e')};
  rig.flow.Go("");
  QTRY_VERIFY_WITH_TIMEOUT(rig.complete(0), kWait);
  QCOMPARE(rktest::readFile(out_ + "expired.mp4"), bodyOf(2000, 'e'));
  QCOMPARE(rig.prompts.messages.size(), 2);
  int expiredRequests = 0;
  for (const HttpRequest& r : media_server_->requests())
    expiredRequests += r.target == "/expired" ? 1 : 0;
  // One request from StartNext and one from each GO with an empty box. The GO with a new address
  // added none.
  QCOMPARE(expiredRequests, 3);
}

void TestDownloadFlow::failureLeavesSameNamedFile_data() {
  QTest::addColumn<QString>("address");  // "{media}" stands for the media server's base
  QTest::addColumn<HttpResponse>("response");
  HttpResponse silent;
  silent.silent = true;
  QTest::newRow("error status") << "{media}gone" << HttpResponse{403, "expired"};
  QTest::newRow("refused connection")
      << QString("http://127.0.0.1:%1/x").arg(LocalHttpServer::closedPort()) << HttpResponse{};
  QTest::newRow("no answer until the time-out") << "{media}gone" << silent;
  QTest::newRow("empty media address") << "" << HttpResponse{};
  QTest::newRow("not a web address") << "ftp://127.0.0.1/x" << HttpResponse{};
}

void TestDownloadFlow::failureLeavesSameNamedFile() {
  QFETCH(QString, address);
  QFETCH(HttpResponse, response);
  Rig rig(out_);
  rig.transfer.setIdleTimeout(500);
  const QByteArray first = bodyOf(6000, 'f');
  media_["/first"] = HttpResponse{200, first};
  media_["/gone"] = response;
  rig.queue.Append("same.mp4", media_server_->base() + "first");
  // The same name as the first entry, so both have one target. Whatever way the second fails, it
  // must not truncate or delete the finished file.
  rig.queue.Append("same.mp4", address.replace("{media}", media_server_->base()));
  rig.queue.StartNext();
  QTRY_VERIFY_WITH_TIMEOUT(rig.complete(0), kWait);
  QVERIFY(manual(rig.queue.Timer10()).tick());
  runOutTries(rig);
  QVERIFY(rig.entry(1).Failed);
  QCOMPARE(rig.prompts.messages.size(), 1);
  QCOMPARE(rktest::readFile(out_ + "same.mp4"), first);
  media_server_->dropStalled();
}

void TestDownloadFlow::fileNameFromTitle_data() {
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("fileName");
  const QString cjk = QString::fromUtf8("\u6b4c");
  const QString cyr = QString::fromUtf8("\u0416");
  // A name may take 255 bytes in UTF-8 on common file systems. This character takes 3, so 83 of
  // them plus ".mp4" make 253 bytes, while 84 would make 256. The Cyrillic letter takes 2: 125
  // with the extension make 254, and 126 would make 256.
  QTest::newRow("85 CJK characters") << cjk.repeated(85) << cjk.repeated(83) + ".mp4";
  QTest::newRow("127 Cyrillic characters") << cyr.repeated(127) << cyr.repeated(125) + ".mp4";
  QTest::newRow("NUL in the title")
      << QString::fromUtf8("Band Song.mp4\0x", 15) << "Band Song.mp4x.mp4";
}

// The name asked about is the name written, and it is one the file system takes.
void TestDownloadFlow::fileNameFromTitle() {
  QFETCH(QString, title);
  QFETCH(QString, fileName);
  Rig rig(out_);
  const QByteArray bystander = "an earlier download that must stay";
  // Both files exist beforehand: the one to be overwritten, and the one whose name results if the
  // title is cut at the NUL. In the NUL row the second must keep its contents.
  for (const QString& name : {fileName, QString("Band Song.mp4")}) {
    QFile f(out_ + name);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.errorString()));
    f.write(bystander);
  }
  const QString page = "http://www.youtube.com/watch?v=named";
  replies_[page] = resolverReply(title, "named");
  media_["/named"] = HttpResponse{200, bodyOf(5000, 't')};
  QCOMPARE(rig.flow.Go(page), QString());
  QCOMPARE(rig.prompts.questions,
           QStringList{"File with name " + fileName + " already exists! Overwrite?"});
  QCOMPARE(rig.queue.model().count(), 1);
  // The question and the list show the same shortened name, and the file is read back under it
  // below.
  QCOMPARE(rig.entry(0).Caption, fileName);
  QTRY_VERIFY_WITH_TIMEOUT(rig.complete(0), kWait);
  QVERIFY(rig.prompts.messages.isEmpty());
  QCOMPARE(rktest::readFile(out_ + fileName), bodyOf(5000, 't'));
  if (fileName != "Band Song.mp4") QCOMPARE(rktest::readFile(out_ + "Band Song.mp4"), bystander);
}

void TestDownloadFlow::replySizeLimit_data() {
  QTest::addColumn<int>("size");
  QTest::addColumn<bool>("announced");
  QTest::addColumn<bool>("accepted");
  // The limit is inclusive: 65536 bytes are accepted and 65537 refused. It must hold without an
  // announced length too, where only counting the bytes as they arrive can show the excess.
  QTest::newRow("64 KiB") << 64 * 1024 << true << true;
  QTest::newRow("64 KiB without announced length") << 64 * 1024 << false << true;
  QTest::newRow("one byte over") << 64 * 1024 + 1 << true << false;
  QTest::newRow("one byte over without announced length") << 64 * 1024 + 1 << false << false;
  QTest::newRow("several MiB") << 4 * 1024 * 1024 << true << false;
}

void TestDownloadFlow::replySizeLimit() {
  QFETCH(int, size);
  QFETCH(bool, announced);
  QFETCH(bool, accepted);
  Rig rig(out_);
  QByteArray reply = resolverReply("Sized", "sized").toUtf8();
  // Pads with spaces behind the tags to reach the exact size. The useful part comes first, so a
  // reply merely cut at the limit would still parse; the refused rows show that it is rejected as
  // a whole.
  reply += QByteArray(size - reply.size(), ' ');
  resolver_->setHandler([reply, announced](const HttpRequest&) {
    HttpResponse r{200, reply};
    r.announceLength = announced;
    return r;
  });
  media_["/sized"] = HttpResponse{200, "data"};
  QCOMPARE(rig.flow.Go("http://www.youtube.com/watch?v=sized"), QString());
  if (!accepted) {
    QCOMPARE(rig.prompts.messages,
             QStringList{"Cannot find download URL! Check your Internet connection or firewall "
                         "settings."});
    QCOMPARE(rig.queue.model().count(), 0);
    return;
  }
  QVERIFY(rig.prompts.messages.isEmpty());
  QCOMPARE(rig.queue.model().count(), 1);
  QCOMPARE(rig.entry(0).Caption, QString("Sized.mp4"));
  QTRY_VERIFY_WITH_TIMEOUT(rig.complete(0), kWait);
}

// The moc include after this line is needed because the Q_OBJECT class is declared in this source
// file. Without it the class would have no meta-object code and the program would not link.
RK_TEST_MAIN(TestDownloadFlow)
#include "test_download_flow.moc"
