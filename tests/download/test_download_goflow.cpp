// GO through the Download panel's controller: which addresses it takes, GO returning at once
// while the extractor runs in the background, and playlists read by the real extractor from
// pages served here.
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QSignalSpy>
#include <QUrlQuery>
#include <algorithm>

#include "download/DownloadController.h"
#include "download/resolve/PlaylistListing.h"
#include "platform/ProfileFile.h"
#include "support/FakePanelHost.h"
#include "support/FakePrompts.h"
#include "support/LocalHttpServer.h"
#include "support/ManualTimer.h"
#include "support/RkTest.h"
#include "support/SiteExtractor.h"
#include "support/TestClips.h"

using rktest::HttpRequest;
using rktest::HttpResponse;
using rktest::manual;

namespace {

// Upper bound in milliseconds for one wait. It is twice the 30000 ms extractorTimeoutMs set in
// options(), so that limit runs out before finish() gives up.
constexpr int kWait = 60000;
const QString kRealExtractor = "/usr/bin/yt-dlp";

struct Panel {
  rktest::FakePanelHost host;
  std::shared_ptr<rktest::FakePrompts> prompts = std::make_shared<rktest::FakePrompts>();
  download::DownloadController controller{host, options()};
  QGroupBox workArea{"Download Video"};
  QWidget optionsPanel;

  // The output folder is emptied and made anew, so files from an earlier row cannot alter the
  // listing that playlist() compares. Its path ends in a slash because the tests append captions
  // to it directly.
  Panel() {
    host.ws.OutputFolder = rktest::homeDir() + "/Documents/Reelkeep/";
    QDir(host.ws.OutputFolder).removeRecursively();
    QDir().mkpath(host.ws.OutputFolder);
    workArea.resize(487, 285);
    optionsPanel.resize(609, 105);
    controller.populate(&workArea, &optionsPanel);
  }
  // Runs while the controller member is still being constructed, so it may touch only members
  // declared above it. With manual timers a pause ends when a test ticks it, not when time passes.
  download::DownloadOptions options() {
    download::DownloadOptions o;
    o.prompts = prompts;
    o.timers = rktest::ManualTimers();
    o.extractorTimeoutMs = 30000;
    // Replaces the helper update with a fixed outcome returned at once, so no real update runs
    // during a test.
    o.updateHelpers = [](bool) { return helpers::UpdateOutcome{false, false, true, {}}; };
    return o;
  }
  download::DownloadListModel& model() { return controller.queue().model(); }
  // Replaces whatever the address box holds and presses GO. With an empty text it is a bare GO,
  // which stopWhileResolving() uses to start a cancelled entry again.
  void go(const QString& text) {
    controller.addressBox()->setText(text);
    controller.go();
  }
  int pauses = 0;          // Timer10 ticks
  int playlistStarts = 0;  // starts of a playlist's next video, without the pause
  // Runs the queue until no entry waits or resolves, ticking the pause between transfers.
  bool finish() {
    // An entry counts as open while it is neither complete nor failed. An empty list therefore
    // returns true at once, as after a refused address, while a cancelled entry left in the list
    // would keep the loop going until it returns false.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kWait) {
      bool open = false;
      for (int row = 0; row < model().count(); ++row) {
        const download::DownloadEntry& e = model().entry(row);
        open = open || (!e.complete() && !e.Failed);
      }
      if (!open) return true;
      // Both timers are ticked in every round, and a tick on a timer that is not running must add
      // nothing: goReturnsAtOnceAndKeepsOrder() expects a count of exactly 1 after many rounds.
      pauses += manual(controller.queue().Timer10()).tick();
      playlistStarts += manual(controller.queue().PlaylistNext()).tick();
      // Lets the event loop run between rounds. Without it, process output, network data and
      // queued signals handled in this thread would not arrive and the entries would never move
      // on.
      QTest::qWait(20);
    }
    return false;
  }
};

// Makes the clip on first use and reads the stored file afterwards, so rows that ask for the same
// name share one clip and can compare downloads with it byte for byte.
QByteArray clipBytes(const QString& name) {
  const QString folder = rktest::homeDir() + "/clips";
  const QString path = folder + "/" + name;
  if (!QFile::exists(path)) rktest::makeClip(folder, name, 1.0, "64x48");
  return rktest::readFile(path);
}

// Looks for the process's directory under /proc, so it works on Linux only. Text that is no number
// becomes pid 0 and counts as not alive. A process that has ended but has not been waited for
// still has its directory, so the test also needs it to be reaped.
bool processAlive(qint64 pid) { return pid > 0 && QFile::exists(QString("/proc/%1").arg(pid)); }

}  // namespace

class TestDownloadGoFlow : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void goTakesAddresses_data();
  void goTakesAddresses();
  void goReturnsAtOnceAndKeepsOrder();
  void stopWhileResolving_data();
  void stopWhileResolving();
  void playlist_data();
  void playlist();
  void listedPlaylist_data();
  void listedPlaylist();
  void playlistListing_data();
  void playlistListing();

 private:
  void needRealExtractor();
  std::unique_ptr<rktest::LocalHttpServer> site_;
  QMap<QByteArray, HttpResponse> answers_;
};

// Runs before each test row. The environment variables belong to the whole test process, so values
// set by an earlier row, such as RK_RESOLVER_BASE or a script in RK_EXTRACTOR, are reset here.
void TestDownloadGoFlow::init() {
  answers_.clear();
  // Answers are looked up when a request arrives, so a test may fill answers_ after the server has
  // started. The key is the path alone: a query is ignored, and an unknown path gets 404, which
  // playlist() uses for its missing clip.
  site_ = std::make_unique<rktest::LocalHttpServer>([this](const HttpRequest& r) {
    const auto it = answers_.find(r.url().path().toUtf8());
    if (it == answers_.end()) return HttpResponse{404, "not here"};
    HttpResponse answer = it.value();
    // Clips go through FileAnswer, which takes the request as well as the body. Answers of other
    // content types are returned as they were stored.
    if (answer.contentType == "video/mp4")
      answer = rktest::LocalHttpServer::FileAnswer(r, answer.body, "\"e\"");
    return answer;
  });
  qputenv("RK_SITE_DOMAIN", "youtube.com");
  qunsetenv("RK_RESOLVER_BASE");
  // The settings file is deleted first, so each row starts with this one setting and nothing saved
  // by an earlier row.
  QFile::remove(rktest::homeDir() + "/reelkeep.ini");
  QVERIFY(platform::WriteProfileString(rktest::homeDir() + "/reelkeep.ini", "Helpers", "AutoCheck",
                                       "0"));
  qputenv("RK_EXTRACTOR", kRealExtractor.toUtf8());
}

void TestDownloadGoFlow::needRealExtractor() {
  if (!QFileInfo(kRealExtractor).isExecutable()) QSKIP("the system's yt-dlp is not installed");
}

void TestDownloadGoFlow::goTakesAddresses_data() {
  QTest::addColumn<bool>("service");
  QTest::addColumn<QString>("address");  // "@" stands for the page server's base
  QTest::addColumn<QString>("caption");  // empty: nothing queued
  QTest::addColumn<QString>("message");  // the start of the one message; empty: none
  QTest::addColumn<QString>("reason");   // what the message also says
  QTest::newRow("another host: the extractor reads it") << false << "@clip.html"
                                                        << "Harbour at dawn (1).mp4"
                                                        << ""
                                                        << "";
  // GO accepts this address, and the refusal comes later from the extractor. The entry is gone
  // again by the end, and one message carries both the general text and the extractor's own words.
  QTest::newRow("another host: the extractor's refusal")
      << false << "@plain.html"
      << ""
      << "Cannot find download URL! Check your Internet connection or firewall settings."
      << "Unsupported URL";
  QTest::newRow("not an address") << false << "a video about boats"
                                  << ""
                                  << "Please paste the address of a video page (it begins with "
                                     "https://)."
                                  << "";
  QTest::newRow("service: the site's short link") << true << "https://youtu.be/abc?t=1"
                                                  << "Short.mp4"
                                                  << ""
                                                  << "";
  // Neither a caption nor a message is expected: with the service in use, an address on another
  // host is ignored silently and stays in the box.
  QTest::newRow("service: another host is left alone") << true << "@clip.html"
                                                       << ""
                                                       << ""
                                                       << "";
}

void TestDownloadGoFlow::goTakesAddresses() {
  QFETCH(bool, service);
  QFETCH(QString, address);
  QFETCH(QString, caption);
  QFETCH(QString, message);
  QFETCH(QString, reason);
  if (!service) needRealExtractor();
  // The base ends in a slash, so "@clip.html" becomes an address whose path is "/clip.html", the
  // key used below. Addresses without "@" pass through unchanged.
  address.replace("@", site_->base());
  const QByteArray clip = clipBytes("dawn.mp4");
  answers_["/harbour.mp4"] = HttpResponse{200, clip};
  answers_["/harbour.mp4"].contentType = "video/mp4";
  HttpResponse html{200,
                    "<html><head><title>Harbour at dawn</title></head><body>"
                    "<video src=\"harbour.mp4\"></video></body></html>"};
  html.contentType = "text/html";
  answers_["/clip.html"] = html;
  // The map holds its own copy of the first page, so changing the body here leaves /clip.html as
  // it was and only /plain.html gets the page without a video.
  html.body = "<html><head><title>Nothing</title></head><body>words</body></html>";
  answers_["/plain.html"] = html;
  rktest::LocalHttpServer resolver([this](const HttpRequest&) {
    return HttpResponse{200, ("<VideoURLMP4>" + site_->base() + "harbour.mp4</VideoURLMP4>" +
                              "<VideoName>Short</VideoName>")
                                 .toUtf8()};
  });
  // Set before the Panel is built, and only for the service rows; in the others init() has left
  // the variable unset.
  if (service) qputenv("RK_RESOLVER_BASE", resolver.base().toUtf8());

  Panel p;
  p.go(address);
  QVERIFY(p.finish());
  // Exactly one message or none. In the "not an address" row the reason is empty, and since any
  // text contains an empty string, only the start of the message is tested there.
  QCOMPARE(p.prompts->messages.size(), message.isEmpty() ? 0 : 1);
  if (!message.isEmpty()) {
    QVERIFY2(p.prompts->messages[0].startsWith(message), qPrintable(p.prompts->messages[0]));
    QVERIFY2(p.prompts->messages[0].contains(reason), qPrintable(p.prompts->messages[0]));
  }
  if (service) {
    // The service hears of the short link, and only of it.
    const bool asked = !caption.isEmpty();
    QCOMPARE(resolver.requests().size(), asked ? 1 : 0);
    // The whole address, with its own "?t=1", must arrive as the single value v. FullyDecoded
    // turns percent-encoded characters back, so the value can be compared with the text that was
    // typed.
    if (asked)
      QCOMPARE(QUrlQuery(resolver.requests()[0].url()).queryItemValue("v", QUrl::FullyDecoded),
               address);
  }
  // Two kinds of refusal end here. Text that GO itself turns down stays in the box, but an address
  // that only the extractor refused was already taken, so the box is empty.
  if (caption.isEmpty()) {
    QCOMPARE(p.model().count(), 0);
    // Text GO does not take stays for the user to mend.
    QCOMPARE(p.controller.addressBox()->text(),
             message.startsWith("Please") || service ? address : QString());
    return;
  }
  QCOMPARE(p.model().count(), 1);
  QCOMPARE(p.model().entry(0).Caption, caption);
  QVERIFY(p.model().entry(0).complete());
  QCOMPARE(rktest::readFile(p.host.ws.OutputFolder + caption), clip);
}

// A slow extractor: GO comes back at once, a second address can be typed and GO'd meanwhile,
// and the entries transfer in the order of the GO presses although the second resolves first.
void TestDownloadGoFlow::goReturnsAtOnceAndKeepsOrder() {
  // The two bodies differ in length and content, so a file saved under the wrong name could not
  // pass the byte comparison at the end.
  answers_["/one.mp4"] = HttpResponse{200, QByteArray(7000, '1')};
  answers_["/two.mp4"] = HttpResponse{200, QByteArray(5000, '2')};
  const QByteArray media = site_->base().toUtf8();
  // The script answers the version question at once and otherwise takes its last argument as the
  // address. An address with "one" takes 3 s, any other 1 s, so the second GO resolves about 2 s
  // before the first. For watch/two it prints the title "two" and an address ending in two.mp4.
  qputenv("RK_EXTRACTOR",
          rktest::writeScript("slow-extractor",
                              "#!/bin/sh\n"
                              "[ \"$1\" = --version ] && { echo 2023.03.04; exit 0; }\n"
                              "for a; do last=$a; done\n"
                              "case \"$last\" in\n"
                              "  *one*) sleep 3; name=one ;;\n"
                              "  *) sleep 1; name=two ;;\n"
                              "esac\n"
                              "printf '{\"title\":\"%s\",\"ext\":\"mp4\",\"protocol\":\"http\","
                              "\"url\":\"" +
                                  media + "%s.mp4\"}' \"$name\" \"$name\"\n")
              .toUtf8());
  Panel p;
  p.optionsPanel.show();
  QLineEdit* box = p.controller.addressBox();
  // The clock covers both GO presses and the typing between them. The limit of 1000 ms is well
  // below the first run's 3 s sleep, so a GO that waited for the extractor would fail it.
  QElapsedTimer clock;
  clock.start();
  p.go(site_->base() + "watch/one");
  QCOMPARE(box->text(), QString());
  QCOMPARE(p.model().count(), 1);
  QCOMPARE(p.model().index(0, 1).data().toString(), QString::fromUtf8("Resolving\u2026"));
  // The box takes typing at once.
  QTest::keyClicks(box, site_->base() + "watch/two");
  QCOMPARE(box->text(), site_->base() + "watch/two");
  // Presses GO directly, because p.go() would overwrite the box and hide a failure to take the
  // typed keys.
  p.controller.go();
  QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
  QCOMPARE(box->text(), QString());
  QCOMPARE(p.model().count(), 2);

  // Attaching the spy this late loses nothing: less than 1000 ms has passed since the first GO,
  // and even the quicker extractor run sleeps for 1 s, so no download can have completed.
  QSignalSpy done(&p.controller.queue(), &download::DownloadQueue::downloadComplete);
  QVERIFY(p.finish());
  QCOMPARE(done.size(), 2);
  QCOMPARE(QFileInfo(done[0][0].toString()).fileName(), QString("one.mp4"));
  QCOMPARE(QFileInfo(done[1][0].toString()).fileName(), QString("two.mp4"));
  QStringList fetched;
  // Lists the media requests in the order the server got them. Repeats are kept, so the comparison
  // also shows that each file was requested just once.
  for (const HttpRequest& r : site_->requests())
    if (r.url().path().endsWith(".mp4")) fetched << r.url().path();
  QCOMPARE(fetched, (QStringList{"/one.mp4", "/two.mp4"}));
  QCOMPARE(rktest::readFile(p.host.ws.OutputFolder + "two.mp4"), QByteArray(5000, '2'));
  QVERIFY(p.prompts->messages.isEmpty());
  // Two GO presses are two requests: the pause between transfers stays.
  QCOMPARE(p.pauses, 1);
  QCOMPARE(p.playlistStarts, 0);
}

// Cancelling keeps the entry in the list so that it can be started again, while removing it or
// clearing the list leaves no entry.
void TestDownloadGoFlow::stopWhileResolving_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<int>("entriesLeft");
  QTest::newRow("Cancel Download") << "cancel" << 1;
  QTest::newRow("Remove URL") << "remove" << 0;
  QTest::newRow("Clear List") << "clear" << 0;
}

// Stopping an entry that resolves ends the extractor's process.
void TestDownloadGoFlow::stopWhileResolving() {
  QFETCH(QString, how);
  QFETCH(int, entriesLeft);
  const QString pidFile = rktest::homeDir() + "/extractor.pid";
  // A pid left by an earlier row would end the wait below too soon and point at the wrong process.
  QFile::remove(pidFile);
  // exec turns the shell into sleep under the same pid, so the number in the file is that of the
  // process that hangs. Without exec, the sleep would be a child with another pid. It sleeps 60 s,
  // far beyond the 5 s allowed below, so an end within that time must come from the stop.
  qputenv("RK_EXTRACTOR",
          rktest::writeScript("hanging-extractor",
                              "#!/bin/sh\n"
                              "[ \"$1\" = --version ] && { echo 2023.03.04; exit 0; }\n"
                              "echo $$ > '" +
                                  pidFile.toUtf8() +
                                  "'\n"
                                  "exec sleep 60\n")
              .toUtf8());
  Panel p;
  p.optionsPanel.show();
  p.go(site_->base() + "watch?v=1");
  // Waits for content, not just for the file: the shell creates the file before echo writes the
  // pid into it.
  QTRY_VERIFY_WITH_TIMEOUT(!rktest::readFile(pidFile).trimmed().isEmpty(), kWait);
  const qint64 pid = rktest::readFile(pidFile).trimmed().toLongLong();
  QVERIFY(processAlive(pid));
  QVERIFY(!p.controller.cancelNotice()->isHidden());
  // Cancelling goes through a real click on the panel's label, while the other two call the
  // controller's handlers. RemoveURL1Click() works on the list's current row, so the entry is
  // selected first.
  if (how == "cancel") {
    QTest::mouseClick(p.optionsPanel.findChild<QLabel*>("Label63"), Qt::LeftButton);
  } else if (how == "remove") {
    p.controller.list()->setCurrentIndex(p.model().index(0, 0));
    p.controller.RemoveURL1Click();
  } else {
    p.controller.ClearList1Click();
  }
  QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 5000);
  QCOMPARE(p.controller.scheduler().Running(), 0);
  QVERIFY(p.controller.cancelNotice()->isHidden());
  QCOMPARE(p.model().count(), entriesLeft);
  QVERIFY(p.prompts->messages.isEmpty());
  if (entriesLeft == 0) return;
  // A cancelled entry waits, showing its address; nothing starts it before the next GO.
  QCOMPARE(p.model().index(0, 1).data().toString(), site_->base() + "watch?v=1");
  // With the file gone, its return would show that the script had run again. It must stay away for
  // 200 ms of running events and come back only after the bare GO.
  QFile::remove(pidFile);
  QTest::qWait(200);
  QVERIFY(!QFile::exists(pidFile));
  p.go({});
  QTRY_VERIFY_WITH_TIMEOUT(!rktest::readFile(pidFile).trimmed().isEmpty(), kWait);
  // Stops the second hanging run, so it does not go on sleeping after the test.
  p.controller.ClearList1Click();
}

void TestDownloadGoFlow::playlist_data() {
  QTest::addColumn<bool>("yes");
  QTest::addColumn<QString>("missing");  // the clip that answers 404
  QTest::addColumn<QStringList>("complete");
  QTest::addColumn<QStringList>("failed");
  // The folder is the page title "Trip: Day 1" without its colon. It is part of each caption when
  // the playlist is accepted; after a "no" the single video lies directly in the output folder.
  const QString folder = "Trip Day 1/";
  QTest::newRow("yes: all three in the playlist's folder")
      << true << ""
      << QStringList{folder + "Trip Day 1 (1).mp4", folder + "Trip Day 1 (2).mp4",
                     folder + "Trip Day 1 (3).mp4"}
      << QStringList();
  QTest::newRow("no: the first") << false << "" << QStringList{"Trip Day 1 (1).mp4"}
                                 << QStringList();
  QTest::newRow("yes, one answers 404: the queue goes on")
      << true << "/c2.mp4"
      << QStringList{folder + "Trip Day 1 (1).mp4", folder + "Trip Day 1 (3).mp4"}
      << QStringList{folder + "Trip Day 1 (2).mp4"};
}

// A page with three videos is a playlist to the real extractor.
void TestDownloadGoFlow::playlist() {
  QFETCH(bool, yes);
  QFETCH(QString, missing);
  QFETCH(QStringList, complete);
  QFETCH(QStringList, failed);
  needRealExtractor();
  QMap<QString, QByteArray> clips;
  for (const char* file : {"c1.mp4", "c2.mp4", "c3.mp4"}) {
    const QString name = QString::fromLatin1(file);
    clips["/" + name] = clipBytes(name);
    QVERIFY(!clips["/" + name].isEmpty());
    // The missing clip is still kept in clips but gets no answer, so the server's handler returns
    // 404 for it.
    if ("/" + name == missing) continue;
    answers_[("/" + name).toUtf8()] = HttpResponse{200, clips["/" + name]};
    answers_[("/" + name).toUtf8()].contentType = "video/mp4";
  }
  HttpResponse html{200,
                    "<html><head><title>Trip: Day 1</title></head><body>"
                    "<video src=\"c1.mp4\"></video><video src=\"c2.mp4\"></video>"
                    "<video src=\"c3.mp4\"></video></body></html>"};
  html.contentType = "text/html";
  answers_["/trip.html"] = html;

  Panel p;
  p.prompts->answer = yes;
  p.go(site_->base() + "trip.html");
  QVERIFY(p.finish());
  // The question shows the title as the page has it, colon included, unlike the folder name. It
  // must be asked exactly once, whatever the answer.
  QCOMPARE(p.prompts->questions,
           QStringList{"This address holds 3 videos (Trip: Day 1). Add all of them to the "
                       "download list?"});
  QStringList done;
  QStringList notDone;
  for (int row = 0; row < p.model().count(); ++row)
    (p.model().entry(row).complete() ? done : notDone) << p.model().entry(row).Caption;
  QCOMPARE(done, complete);
  QCOMPARE(notDone, failed);
  QCOMPARE(p.prompts->messages.size(), failed.size());
  // One playlist is one request: its videos follow each other without the 2 s pause.
  QCOMPARE(p.pauses, 0);
  // The first video starts with the GO and each later one with a tick. Three videos give 2 starts,
  // also when one of them fails, and the single video after a "no" gives 1 - 1 = 0.
  QCOMPARE(p.playlistStarts, int(complete.size() + failed.size()) - 1);
  // Each file holds its own clip's bytes, fetched in the playlist's order.
  QStringList fetched;
  for (const HttpRequest& r : site_->requests())
    if (r.url().path().endsWith(".mp4")) fetched << r.url().path();
  QStringList expected;
  for (const QString& path : complete + failed) {
    // Takes the digit after the last bracket: "Trip Day 1/Trip Day 1 (2).mp4" gives "2).mp4", then
    // "2", and so "/c2.mp4". Failed captions are included because those clips were requested too.
    const QString clip = "/c" + path.section('(', -1).left(1) + ".mp4";
    expected << clip;
    if (complete.contains(path))
      QCOMPARE(rktest::readFile(p.host.ws.OutputFolder + path), clips[clip]);
  }
  // complete + failed puts the failed clip last, for example c1, c3, c2; sorting brings back the
  // page's order. The fetched list is not sorted, only freed of repeats, so the comparison still
  // proves the order of the first requests.
  std::sort(expected.begin(), expected.end());
  fetched.removeDuplicates();
  QCOMPARE(fetched, expected);
  // Nothing else lies in the folders: no work files.
  QStringList files;
  // Hidden files are included, so a leftover whose name begins with a dot would be found as well.
  // Cutting off the output folder leaves relative paths that can be compared with the captions.
  QDirIterator it(p.host.ws.OutputFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next().mid(p.host.ws.OutputFolder.size());
  files.sort();
  QCOMPARE(files, complete);
}

void TestDownloadGoFlow::listedPlaylist_data() {
  QTest::addColumn<bool>("yes");
  QTest::addColumn<QStringList>("files");
  QTest::addColumn<QStringList>("runs");  // the address of each extractor run, sorted
  // After a "yes" the extractor runs once for the list and once for each page. After a "no"
  // watch/b must not appear, and the file is named after its page, without the playlist's folder.
  QTest::newRow("yes: each page resolved as its turn comes")
      << true << QStringList{"Mix/Song A.mp4", "Mix/Song B.mp4"}
      << QStringList{"list", "watch/a", "watch/b"};
  QTest::newRow("no: the first page")
      << false << QStringList{"Page A.mp4"} << QStringList{"list", "watch/a"};
}

// A site's playlist lists its videos' pages without resolving them: the question comes after one
// extractor run, and each video is resolved from its own page.
void TestDownloadGoFlow::listedPlaylist() {
  QFETCH(bool, yes);
  QFETCH(QStringList, files);
  QFETCH(QStringList, runs);
  answers_["/a.mp4"] = HttpResponse{200, QByteArray(3000, 'a')};
  answers_["/b.mp4"] = HttpResponse{200, QByteArray(4000, 'b')};
  const QString calls = rktest::homeDir() + "/site-extractor.calls";
  // The log is read whole at the end, so lines from an earlier row would count as extra runs.
  QFile::remove(calls);
  qputenv("RK_EXTRACTOR", rktest::SiteExtractor(site_->base(), calls).toUtf8());
  Panel p;
  p.prompts->answer = yes;
  p.go(site_->base() + "list");
  QVERIFY(p.finish());
  QCOMPARE(p.prompts->questions,
           QStringList{"This address holds 2 videos (Mix). Add all of them to the download list?"});
  QVERIFY2(p.prompts->messages.isEmpty(), qPrintable(p.prompts->messages.join('\n')));
  QStringList done;
  for (int row = 0; row < p.model().count(); ++row)
    if (p.model().entry(row).complete()) done << p.model().entry(row).Caption;
  QCOMPARE(done, files);
  // The capital A tells the files apart: "Mix/Song A.mp4" must hold 3000 bytes of 'a', and
  // "Mix/Song B.mp4" 4000 bytes of 'b'.
  for (const QString& file : files)
    QCOMPARE(rktest::readFile(p.host.ws.OutputFolder + file),
             QByteArray(file.contains('A') ? 3000 : 4000, file.contains('A') ? 'a' : 'b'));
  QStringList ran;
  // Splitting leaves an empty piece after the last newline, which is skipped. Cutting off the
  // server's base turns a logged address into "watch/a".
  for (const QString& line : QString::fromUtf8(rktest::readFile(calls)).split('\n'))
    if (!line.isEmpty()) ran << line.mid(site_->base().size());
  ran.sort();  // two pages may be resolved at once
  QCOMPARE(ran, runs);
}

void TestDownloadGoFlow::playlistListing_data() {
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QStringList>("items");  // address|title
  QTest::newRow("pages of a site")
      << QByteArray(R"({"_type":"playlist","title":"Mix","entries":[)"
                    R"({"_type":"url","url":"https://site.test/watch?v=a","title":"A"},)"
                    R"({"_type":"url","url":"https://site.test/watch?v=b","title":"B"}]})")
      << "Mix" << QStringList{"https://site.test/watch?v=a|A", "https://site.test/watch?v=b|B"};
  // The file address and the bare "abc" are dropped without failing the listing. The third entry
  // has no url, so its webpage_url is used, and it is accepted without a _type.
  QTest::newRow("entries without a web address are left out")
      << QByteArray(R"({"_type":"playlist","title":"T","entries":[)"
                    R"({"url":"file:///etc/passwd","title":"x"},{"url":"abc"},)"
                    R"({"webpage_url":"http://p.test/2","title":"two"}]})")
      << "T" << QStringList{"http://p.test/2|two"};
  // The title stays empty here although the JSON has one: without entries the parser reports no
  // playlist at all.
  QTest::newRow("one video is no playlist")
      << QByteArray(R"({"title":"V","url":"http://m.test/v.mp4"})") << "" << QStringList();
  QTest::newRow("not JSON") << QByteArray("oops") << "" << QStringList();
}

void TestDownloadGoFlow::playlistListing() {
  QFETCH(QByteArray, json);
  QFETCH(QString, title);
  QFETCH(QStringList, items);
  const download::PlaylistInfo info = download::ParsePlaylistListing(json);
  // Three results must agree: Ok is true exactly when items were found, and Reason is empty
  // exactly when Ok is true.
  QCOMPARE(info.Ok, !items.isEmpty());
  QCOMPARE(info.Title, title);
  QStringList got;
  for (const download::PlaylistItem& item : info.Items) got << item.Address + "|" + item.Title;
  QCOMPARE(got, items);
  QCOMPARE(info.Reason.isEmpty(), info.Ok);
}

RK_TEST_GUI_MAIN(TestDownloadGoFlow)
#include "test_download_goflow.moc"
