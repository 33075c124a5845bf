// The offer to update the extractor through the Download panel's GO: when it is asked, how
// often, and what Yes does; the lookup before it does not hold the window.
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>

#include "download/DownloadController.h"
#include "helpers/HelperCheck.h"
#include "platform/ProfileFile.h"
#include "support/FakePanelHost.h"
#include "support/FakePrompts.h"
#include "support/LocalHttpServer.h"
#include "support/ManualTimer.h"
#include "support/RkTest.h"

using rktest::HttpRequest;
using rktest::HttpResponse;

namespace {

QString daysAgo(int days) { return QDate::currentDate().addDays(-days).toString("yyyy.MM.dd"); }

// A stand-in extractor: `version` for --version; otherwise one video's JSON, or an error of its
// own when `failing`.
QString standIn(const QString& version, bool failing, const QString& mediaAddress) {
  const QByteArray answer =
      failing ? "echo 'ERROR: [site] clip: Sign in to confirm you are not a bot' >&2\nexit 1\n"
              : "echo '{\"title\":\"Clip\",\"url\":\"" + mediaAddress.toUtf8() + "\"}'\n";
  return rktest::writeScript(failing ? "failing-extractor" : "extractor",
                             "#!/bin/sh\nif [ \"$1\" = --version ]; then echo " + version.toUtf8() +
                                 "; exit 0; fi\n" + answer);
}

// Answers the extractor's question with `answer`, any other (overwriting the file of an earlier
// GO) with Yes.
struct Prompts : rktest::FakePrompts {
  bool Confirm(const QString& text) override {
    questions << text;
    return text.startsWith("The video extractor") ? answer : true;
  }
};

}  // namespace

class TestHelpersQuestion : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void questionAtGo_data();
  void questionAtGo();

 private:
  std::unique_ptr<rktest::LocalHttpServer> site_;
};

void TestHelpersQuestion::init() {
  // A page without media tags, so only the extractor finds the video.
  site_ = std::make_unique<rktest::LocalHttpServer>([](const HttpRequest& r) {
    if (r.url().path() == "/clip.mp4") return HttpResponse{200, QByteArray(2000, 'm')};
    HttpResponse page{200, "<html><body>A page</body></html>"};
    page.contentType = "text/html";
    return page;
  });
  qputenv("RK_SITE_DOMAIN", "127.0.0.1");
  qunsetenv("RK_RESOLVER_BASE");
  QFile::remove(rktest::homeDir() + "/reelkeep.ini");
}

void TestHelpersQuestion::questionAtGo_data() {
  QTest::addColumn<QString>("version");  // empty: no extractor
  QTest::addColumn<bool>("failing");
  QTest::addColumn<bool>("autoCheckOff");
  QTest::addColumn<bool>("answer");
  QTest::addColumn<int>("gos");
  QTest::addColumn<QStringList>("questions");
  QTest::addColumn<int>("updates");
  QTest::addColumn<int>("entries");
  const QString old = daysAgo(200);
  const QString current = daysAgo(5);
  QTest::newRow("old extractor: asked once per run")
      << old << false << false << false << 2 << QStringList{helpers::OutOfDateQuestion(old)} << 0
      << 2;
  QTest::newRow("old extractor, Yes: updated, then the GO goes on")
      << old << false << false << true << 1 << QStringList{helpers::OutOfDateQuestion(old)} << 1
      << 1;
  QTest::newRow("old extractor with AutoCheck=0: not asked")
      << old << false << true << true << 2 << QStringList{} << 0 << 2;
  QTest::newRow("current extractor: not asked")
      << current << false << false << true << 2 << QStringList{} << 0 << 2;
  QTest::newRow("no extractor: asked whether to install it")
      << QString() << false << false << false << 1 << QStringList{helpers::MissingQuestion()} << 0
      << 0;
  QTest::newRow("extractor's own error: asked after it, Yes retries the GO")
      << current << true << false << true << 1 << QStringList{helpers::OutOfDateQuestion(current)}
      << 1 << 1;
}

void TestHelpersQuestion::questionAtGo() {
  QFETCH(QString, version);
  QFETCH(bool, failing);
  QFETCH(bool, autoCheckOff);
  QFETCH(bool, answer);
  QFETCH(int, gos);
  QFETCH(QStringList, questions);
  QFETCH(int, updates);
  QFETCH(int, entries);
  const QString media = site_->base() + "clip.mp4";
  qputenv("RK_EXTRACTOR", version.isEmpty() ? QString(rktest::homeDir() + "/no-extractor").toUtf8()
                                            : standIn(version, failing, media).toUtf8());
  if (autoCheckOff)
    QVERIFY(platform::WriteProfileString(rktest::homeDir() + "/reelkeep.ini", "Helpers",
                                         "AutoCheck", "0"));

  rktest::FakePanelHost host;
  host.ws.OutputFolder = rktest::homeDir() + "/Documents/Reelkeep/";
  QDir().mkpath(host.ws.OutputFolder);
  auto prompts = std::make_shared<Prompts>();
  prompts->answer = answer;
  int updated = 0;
  download::DownloadOptions options;
  options.prompts = prompts;
  options.timers = rktest::ManualTimers();
  // The update the user agreed to: a working extractor of today takes the old one's place.
  options.updateHelpers = [&](bool) {
    ++updated;
    qputenv("RK_EXTRACTOR", standIn(daysAgo(0), false, media).toUtf8());
    return helpers::UpdateOutcome{true, true, false, "updated"};
  };
  download::DownloadController controller(host, options);
  QGroupBox workArea;
  QWidget optionsPanel;
  controller.populate(&workArea, &optionsPanel);

  for (int i = 0; i < gos; ++i) {
    controller.addressBox()->setText(site_->base() + "watch?v=" + QString::number(i));
    controller.go();
    if (i == 0 && !autoCheckOff) {
      // The window is not held while the helpers are looked up: GO has returned, nothing is
      // asked or listed yet, and a second GO waits its turn.
      QVERIFY(controller.helperCheck().Busy());
      QCOMPARE(prompts->questions, QStringList());
      QCOMPARE(controller.queue().model().count(), 0);
    }
  }
  QTRY_VERIFY_WITH_TIMEOUT(!controller.helperCheck().Busy(), 15000);
  // The built-in resolver answers in the background.
  const auto settled = [&] {
    const download::DownloadListModel& model = controller.queue().model();
    for (int row = 0; row < model.count(); ++row)
      if (!model.entry(row).resolved()) return false;
    return true;
  };
  QTRY_VERIFY_WITH_TIMEOUT(settled(), 15000);
  QCOMPARE(prompts->questions.filter(QRegularExpression("^The video extractor")), questions);
  QCOMPARE(updated, updates);
  QCOMPARE(controller.queue().model().count(), entries);
  for (int i = 0; i < entries; ++i)  // in the order of the GOs
    QCOMPARE(controller.queue().model().entry(i).PageAddress,
             site_->base() + "watch?v=" + QString::number(i));
}

RK_TEST_GUI_MAIN(TestHelpersQuestion)
#include "test_helpers_question.moc"
