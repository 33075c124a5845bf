// The browser engine comes from a module loaded when the first page is opened. Without the
// module, opening a page says why once and leaves the panel without a browser.
#include <QApplication>
#include <QDir>

#include "support/FakePanelHost.h"
#include "support/RkTest.h"
#include "web/WebController.h"

class TestWebModule : public QObject {
  Q_OBJECT
 private slots:
  void whereTheModuleIsLookedFor() {
    qunsetenv("RK_BROWSER_MODULE");
    const QString dir = QCoreApplication::applicationDirPath();
    QCOMPARE(web::EngineModuleCandidates(),
             QStringList({dir + "/reelkeep-browser.so",
                          QDir::cleanPath(dir + "/../lib/reelkeep/reelkeep-browser.so")}));
    qputenv("RK_BROWSER_MODULE", "/opt/x/reelkeep-browser.so");
    QCOMPARE(web::EngineModuleCandidates(), QStringList{"/opt/x/reelkeep-browser.so"});
  }

  void missingModuleIsSaidOnce() {
    const QString missing = QDir::tempPath() + "/nowhere/reelkeep-browser.so";
    qputenv("RK_BROWSER_MODULE", missing.toUtf8());
    rktest::FakePanelHost host;
    host.st.Connected = true;
    QWidget panel(&host.mainWindow);
    web::WebController c(host);
    c.populate(&panel, nullptr);
    QStringList messages;
    c.setMessageHandler([&](const QString& text) { messages << text; });

    c.Label4Click();  // Video Search opens a page
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith("The web browser cannot be started: "),
             qPrintable(messages[0]));
    QVERIFY(messages[0].contains(missing));
    QVERIFY(!c.view());
    c.Label69Click();  // Contact
    c.Button7Click();  // Login into YouTube
    QCOMPARE(messages.size(), 1);
    QVERIFY(!c.view());
  }
};

RK_TEST_GUI_MAIN(TestWebModule)
#include "test_web_module.moc"
