// The main window: start-up state, panel buttons, GO, output folder and the two ways out.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTcpServer>

#include "shell/PictureButton.h"
#include "shell/PreviewPanel.h"
#include "shell/TForm1.h"
#include "support/RkTest.h"

using shell::Mode;

namespace {

// Builds the window with recording services and fake panel controllers, clicks its named child
// widgets, then compares the recordings, the window's state and the settings file on disk. The
// controllers write to one list through a file-level pointer, because the window creates them and
// the tests hold no reference to them. initTestCase() must set that pointer and the connection
// check address before a window is built. init() empties the recordings and deletes the settings
// file, so no test starts with the values of the one before.
QStringList* g_log = nullptr;

class FakeController : public shell::PanelController {
 public:
  FakeController(shell::PanelHost& host, Mode mode) : PanelController(host), mode_(mode) {}
  void populate(QWidget* workArea, QWidget* options) override { populated = workArea && options; }
  // The mode's number is part of the entry, so the log tells which panel GO reached: after the
  // Convert button it is "go2".
  void go() override { *g_log << QString("go%1").arg(int(mode_)); }
  void filesDropped(const QStringList& paths) override { *g_log << "drop:" + paths.join(','); }
  void exitCleanup() override { *g_log << QString("cleanup%1").arg(int(mode_)); }
  bool populated = false;

 private:
  Mode mode_;
};

QString ini() { return rktest::homeDir() + "/.local/share/Reelkeep/reelkeep.ini"; }

// A file that cannot be opened gives an empty array, so a contains() check on missing settings
// fails instead of crashing.
QByteArray readAll(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

void touch(const QString& path) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("x");
}

}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT

  QStringList log;
  QStringList messages;
  QString browseAnswer;
  int browseCalls = 0;
  int terminated = 0;

  // The services capture this object, so the window must end before it does; each test holds its
  // window in a local pointer. terminate only counts, which lets a test press the close button and
  // go on.
  std::unique_ptr<shell::TForm1> makeWindow() {
    shell::TForm1::Services services;
    services.terminate = [this] { ++terminated; };
    services.browseForFolder = [this](const QString& caption, QString* chosen) {
      ++browseCalls;
      // Another caption is answered like a cancelled dialog, so a test that expects a new folder
      // also fails when the window asks with the wrong text.
      if (caption != "Select Output Folder") return false;
      *chosen = browseAnswer;
      return !browseAnswer.isEmpty();
    };
    services.showMessage = [this](const QString& text) { messages << text; };
    return std::make_unique<shell::TForm1>(
        [](Mode mode, shell::PanelHost& host) -> std::unique_ptr<shell::PanelController> {
          return std::make_unique<FakeController>(host, mode);
        },
        services);
  }

  template <typename T = QWidget>
  static T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    // Ends the whole run when a name is not found, so callers can use the result without a null
    // check.
    if (!c) qFatal("no child %s", name);
    return c;
  }
  static void click(QWidget* w, const char* name) {
    QTest::mouseClick(child(w, name), Qt::LeftButton);
  }

 private slots:
  void initTestCase() {
    g_log = &log;
    // Listening without a port number makes the system pick a free one. The server closes when
    // this function returns, so the address put in the environment then refuses connections and
    // the check needs no outside network.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    qputenv("RK_CONNECTION_CHECK_ADDRESS",
            QString("http://127.0.0.1:%1/").arg(closed.serverPort()).toUtf8());
  }

  void init() {
    log.clear();
    messages.clear();
    browseAnswer.clear();
    browseCalls = terminated = 0;
    QFile::remove(ini());
  }

  void startsInDownloadWithDefaults() {
    auto w = makeWindow();
    QCOMPARE(w->windowTitle(), QString("The Reelkeep - Video Downloader & Converter"));
    QCOMPARE(w->size(), QSize(850, 586));
    QCOMPARE(w->state().ActiveMode, Mode::Download);
    // This holds only right after construction; the flag changes later, once events are processed.
    QVERIFY(!w->state().Connected);
    QCOMPARE(w->workspace().OutputFolder, rktest::homeDir() + "/Documents/Reelkeep/");
    QVERIFY(QDir(w->workspace().OutputFolder).exists());
    QVERIFY(QDir(w->workspace().ToolsFolder).exists());
    QCOMPARE(w->previewPanel()->volumeSlider()->value(), 100);
    QVERIFY(!child<QGroupBox>(w.get(), "GroupBox2")->isHidden());
    QVERIFY(child<QGroupBox>(w.get(), "GroupBox1")->isHidden());
    QVERIFY(w->webPanel()->isHidden());
    QVERIFY(!QFile::exists(ini()));
    for (const char* name : {"EzRgnBtn3", "EzRgnBtn4", "EzRgnBtn6", "EzRgnBtn8", "EzRgnBtn9",
                             "EzRgnBtn10", "EzRgnBtn11", "EzRgnBtn18"}) {
      auto* b = child<shell::PictureButton>(w.get(), name);
      QVERIFY2(!b->toolTip().isEmpty() && b->accessibleName() == b->toolTip(), name);
    }
    QCOMPARE(child(w.get(), "EzRgnBtn18")->toolTip(), QString("Select output folder"));
  }

  void storedSettingsAreRead() {
    QDir().mkpath(QFileInfo(ini()).absolutePath());
    QFile f(ini());
    f.open(QIODevice::WriteOnly);
    f.write(
        "[OutputFolder]\r\nValue=/nonexistent/gone/\r\n[Volume]\r\nValue=4321\r\n"
        "[YouTubeAccount]\r\nUserName=me\r\nPassword=clear\r\n");
    // Closing writes out the buffered text; the window built on the next line would otherwise find
    // an incomplete file.
    f.close();
    auto w = makeWindow();
    QCOMPARE(w->workspace().OutputFolder, QString("/nonexistent/gone/"));
    // A stored folder that does not exist is kept as the setting but not created, unlike the
    // default folder in the test above.
    QVERIFY(!QDir("/nonexistent/gone").exists());
    QCOMPARE(w->previewPanel()->volumeSlider()->value(), 4321);
    QCOMPARE(child<QLineEdit>(w.get(), "Edit12")->text(), QString("me"));
    QCOMPARE(child<QLineEdit>(w.get(), "Edit13")->text(), QString("clear"));
  }

  void goWaitsForTheFirstConnectionCheck() {
    auto w = makeWindow();
    click(w.get(), "EzRgnBtn11");
    // The early click is dropped, not held back: after the second click the log has one "go1", not
    // two.
    QVERIFY(log.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(w->state().Connected, 10000);  // no server: still connected
    click(w.get(), "EzRgnBtn11");
    QCOMPARE(log, QStringList{"go1"});
  }

  void panelButtonsAndGo() {
    auto w = makeWindow();
    // Set by hand so that GO works at once, without waiting for the check.
    w->state().Connected = true;
    click(w.get(), "EzRgnBtn8");
    QCOMPARE(w->state().ActiveMode, Mode::Convert);
    QVERIFY(!child<QWidget>(w.get(), "Panel3")->isHidden());
    QVERIFY(child<QWidget>(w.get(), "Panel1")->isHidden());
    click(w.get(), "EzRgnBtn11");
    w->state().ConversionBusy = true;
    click(w.get(), "EzRgnBtn11");
    click(w.get(), "EzRgnBtn6");  // refused while converting
    QCOMPARE(w->state().ActiveMode, Mode::Convert);
    w->state().ConversionBusy = false;
    click(w.get(), "EzRgnBtn9");
    click(w.get(), "EzRgnBtn11");
    click(w.get(), "EzRgnBtn10");
    click(w.get(), "EzRgnBtn11");
    // Four GO clicks leave three entries, because the one made while ConversionBusy was set is
    // ignored. The refused switch to Download shows as well: no "go1" appears.
    QCOMPARE(log, (QStringList{"go2", "go3", "go4"}));
    w->state().ActiveMode = Mode::None;  // a web page is shown
    click(w.get(), "EzRgnBtn11");
    QCOMPARE(log.size(), 3);
  }

  void outputFolderChoice() {
    auto w = makeWindow();
    const QString old = w->workspace().OutputFolder;

    browseAnswer = "/usr/share";
    click(w.get(), "EzRgnBtn18");
    // A system folder is refused with a message, and neither the current folder nor the settings
    // file changes.
    QCOMPARE(messages,
             QStringList{
                 "You cannot use System folder as output folder! Please select different folder."});
    QCOMPARE(w->workspace().OutputFolder, old);
    QVERIFY(!QFile::exists(ini()));

    const QString chosen = rktest::homeDir() + "/Videos";
    browseAnswer = chosen;
    click(w.get(), "EzRgnBtn18");
    // The dialog's answer has no closing slash and the window adds it; the tests append file names
    // directly to such folder strings.
    QCOMPARE(w->workspace().OutputFolder, chosen + "/");
    // The choice is saved at once, not only when the program is closed.
    QVERIFY(readAll(ini()).contains("Value=" + (chosen + "/").toUtf8()));

    browseAnswer.clear();  // cancelled
    click(w.get(), "EzRgnBtn18");
    QCOMPARE(w->workspace().OutputFolder, chosen + "/");

    const int calls = browseCalls;
    w->state().DownloadBusy = true;
    click(w.get(), "EzRgnBtn18");
    // While a download runs the dialog is not even opened, so the call count stays the same.
    QCOMPARE(browseCalls, calls);
  }

  void closeButtonCleansUpAndSaves() {
    auto w = makeWindow();
    const QString temp = w->workspace().TempFolder;
    // The first four names are work files that the clean-up removes. keep.wav is the
    // counterexample: removing every .wav file would take it too.
    for (const char* n : {"open.bat", "duration_time.txt", "Sound.wav", "77.wav", "keep.wav"})
      touch(temp + n);
    w->previewPanel()->volumeSlider()->setValue(2500);
    child<QLineEdit>(w.get(), "Edit12")->setText("user");
    child<QLineEdit>(w.get(), "Edit13")->setText("hunter2");

    click(w.get(), "EzRgnBtn4");
    QCOMPARE(terminated, 1);
    QCOMPARE(log, (QStringList{"cleanup1", "cleanup2", "cleanup3", "cleanup4"}));
    const QByteArray text = readAll(ini());
    QVERIFY(text.contains("[Volume]\r\nValue=2500"));
    QVERIFY(text.contains("[OutputFolder]\r\nValue=" + w->workspace().OutputFolder.toUtf8()));
    QVERIFY(text.contains("UserName=user"));
    QVERIFY(text.contains("Password=rkp1:"));
    QVERIFY(!text.contains("hunter2"));
    for (const char* n : {"open.bat", "duration_time.txt", "Sound.wav", "77.wav"})
      QVERIFY2(!QFile::exists(temp + n), n);
    QVERIFY(QFile::exists(temp + "keep.wav"));
    QFile::remove(temp + "keep.wav");

    // A second window reads what the first one saved, which shows that the protected password can
    // be opened again.
    auto again = makeWindow();
    QCOMPARE(again->previewPanel()->volumeSlider()->value(), 2500);
    QCOMPARE(child<QLineEdit>(again.get(), "Edit13")->text(), QString("hunter2"));
  }

  void otherCloseWritesNothing() {
    auto w = makeWindow();
    const QString temp = w->workspace().TempFolder;
    touch(temp + "open.bat");
    w->previewPanel()->volumeSlider()->setValue(900);
    w->show();
    // Closing the window this way skips the close button's steps: no clean-up, no saved volume and
    // no call to terminate.
    QVERIFY(w->close());
    QCOMPARE(terminated, 0);
    QVERIFY(log.isEmpty());
    QVERIFY(!QFile::exists(ini()));
    QVERIFY(QFile::exists(temp + "open.bat"));
    QFile::remove(temp + "open.bat");
  }

  void missingToolsAreNamedOnce() {
    qputenv("RK_FLVMETA", "/nonexistent/flvmeta");
    auto w = makeWindow();
    // The message comes only once events are processed, so the test waits for it. The variable
    // must be unset afterwards, or each later window would report the tool too.
    QTRY_COMPARE(messages.size(), 1);
    QVERIFY(messages[0].contains("flvmeta (Debian package flvmeta)"));
    QVERIFY(w->workspace().IndexitExePath.isEmpty());
    qunsetenv("RK_FLVMETA");
  }

  void busyNoticeAndRaise() {
    auto w = makeWindow();
    w->show();
    w->showBusyNotice("Working, please wait...", "", "file.avi");
    auto* notice = child(w.get(), "Panel9");
    QVERIFY(notice->isVisible());
    QCOMPARE(child<QLabel>(w.get(), "Label23")->text(), QString("file.avi"));
    w->hideBusyNotice();
    QVERIFY(!notice->isVisible());

    // A minimized window has to be restored as well as raised, so both states are checked after
    // the call.
    w->showMinimized();
    w->BringToFront();
    QVERIFY(!w->isMinimized());
    QVERIFY(w->isVisible());
  }
};

RK_TEST_GUI_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
