// The main window: start-up state, panel buttons, GO, output folder and the two ways out.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSlider>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <cmath>

#include "platform/SecretStore.h"
#include "shell/MessageBoxes.h"
#include "shell/PictureButton.h"
#include "shell/PreviewPanel.h"
#include "shell/TForm1.h"
#include "support/RkTest.h"

using shell::Mode;

namespace {

// Runs the window with recording services and fake panel controllers, sends it clicks, presses and
// keys, and checks the recordings, the settings file, the work folder and the colours of grabbed
// widgets. The fakes also place a few named widgets in their panels, so that the window's styling
// and mouse handling can be tried on them. The log pointer is set once in initTestCase(), and
// init() resets the recordings and the settings file before each test and data row. Modal boxes
// are inspected from a zero timer started before the call that opens them, because that call
// returns only when the box is closed.
QStringList* g_log = nullptr;

class FakeController : public shell::PanelController {
 public:
  FakeController(shell::PanelHost& host, Mode mode) : PanelController(host), mode_(mode) {}
  void populate(QWidget* workArea, QWidget* options) override {
    // Read back in panelsAreBuiltWhenFirstNeeded(); it is true only if the window passed both
    // parent widgets.
    populated = workArea && options;
    // Stand-ins for what the real panels put there.
    if (mode_ == Mode::Download) {
      auto* list = new QTreeView(workArea);
      list->setObjectName("ListView1");
      list->setGeometry(6, 18, 475, 261);
      QPalette pal = list->palette();
      // Only this list gets a dark base colour here. The Convert list below gets none, so the two
      // can look alike only if the window itself styles that one.
      pal.setColor(QPalette::Base, QColor(88, 88, 98));
      list->setPalette(pal);
      auto* help = new QLabel("Help text", options);
      help->setObjectName("HelpText");
      help->setGeometry(300, 10, 200, 40);
    } else if (mode_ == Mode::Convert) {
      auto* list = new QTreeWidget(workArea);
      list->setObjectName("ListViewEx1");
      list->setGeometry(6, 18, 475, 261);
    } else if (mode_ == Mode::Ringtone) {
      auto* waveform = new QLabel(workArea);
      waveform->setObjectName("Image1");
      waveform->setGeometry(8, 20, 300, 100);
      // This property marks a label as a surface that moves the window. HelpText is a label
      // without it, and a press there must not start a move.
      waveform->setProperty(shell::kMovesWindow, true);
    }
  }
  void go() override { *g_log << QString("go%1").arg(int(mode_)); }
  void filesDropped(const QStringList& paths) override { *g_log << "drop:" + paths.join(','); }
  void exitCleanup() override { *g_log << QString("cleanup%1").arg(int(mode_)); }
  bool populated = false;

 private:
  Mode mode_;
};

QString ini() { return rktest::homeDir() + "/.local/share/Reelkeep/reelkeep.ini"; }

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

// Relative luminance from 0 for black to 1 for white. Each channel is scaled to 0..1 and made
// linear before weighting: 88 becomes 0.345 and then about 0.098. The three weights add up to 1.
double luminance(const QColor& c) {
  auto channel = [](double v) {
    v /= 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The order of the two colours does not matter. Equal colours give 1, and black on white gives (1
// + 0.05) / (0 + 0.05) = 21; the added 0.05 also keeps the divisor above zero.
double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A dialog keeps the desktop's own look: no style sheet reaches it, and its texts stand out
// from its background. With RK_SCREENSHOT_DIR set, its picture is saved there for a look.
void checkReadable(QWidget* dialog, const QString& kind) {
  // A failed check returns only from this function. The calling test is marked as failed but runs
  // on, so a box that it opened still gets closed.
  QVERIFY(dialog);
  if (const QByteArray dir = qgetenv("RK_SCREENSHOT_DIR"); !dir.isEmpty())
    dialog->grab().save(QString::fromLocal8Bit(dir) + "/" + kind + ".png");
  // A widget under a style sheet gets a style object of its own from Qt, so sharing the
  // application's pointer shows that none reached the dialog.
  QCOMPARE(dialog->style(), QApplication::style());
  const QColor background = dialog->palette().color(QPalette::Window);
  int labels = 0;
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    // Empty or hidden labels have no text to read, so they are neither checked nor counted.
    if (label->text().isEmpty() || !label->isVisibleTo(dialog)) continue;
    ++labels;
    QCOMPARE(label->style(), QApplication::style());
    const QColor text = label->palette().color(label->foregroundRole());
    QVERIFY2(
        contrast(text, background) >= 4.5,
        qPrintable(kind + ": " + label->text() + " " + text.name() + " on " + background.name()));
  }
  // Without this count a dialog with no visible text would pass, as nothing in it had been
  // checked.
  QVERIFY2(labels > 0, qPrintable(kind));
}

}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT

  QStringList log;
  QStringList messages;
  QString browseAnswer;
  int browseCalls = 0;
  int terminated = 0;
  int moves = 0;

  // The callbacks refer to members of this object, and the recordings are shared by all windows of
  // one test. A test that builds a second window therefore sees the sum of both.
  std::unique_ptr<shell::TForm1> makeWindow() {
    shell::TForm1::Services services;
    services.terminate = [this] { ++terminated; };
    services.browseForFolder = [this](const QString& caption, QString* chosen) {
      ++browseCalls;
      if (caption != "Select Output Folder") return false;
      *chosen = browseAnswer;
      return !browseAnswer.isEmpty();
    };
    services.showMessage = [this](const QString& text) { messages << text; };
    // Only counts, so a press in a test starts no real window move.
    services.startMove = [this] { ++moves; };
    return std::make_unique<shell::TForm1>(
        [](Mode mode, shell::PanelHost& host) -> std::unique_ptr<shell::PanelController> {
          return std::make_unique<FakeController>(host, mode);
        },
        services);
  }

  template <typename T = QWidget>
  static T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    // A wrong name stops the run here, with the name in the message, instead of giving the caller
    // a null pointer.
    if (!c) qFatal("no child %s", name);
    return c;
  }
  static void click(QWidget* w, const char* name) {
    QTest::mouseClick(child(w, name), Qt::LeftButton);
  }

 private slots:
  void initTestCase() {
    g_log = &log;
    // Used only to get a free port number. It stops listening at the end of this function, so the
    // checks made later by the windows are refused at once.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    qputenv("RK_CONNECTION_CHECK_ADDRESS",
            QString("http://127.0.0.1:%1/").arg(closed.serverPort()).toUtf8());
  }

  void init() {
    log.clear();
    messages.clear();
    browseAnswer.clear();
    browseCalls = terminated = moves = 0;
    QFile::remove(ini());
  }

  void startsInDownloadWithDefaults() {
    auto w = makeWindow();
    QCOMPARE(w->windowTitle(), QString("The Reelkeep - Video Downloader & Converter"));
    QCOMPARE(w->size(), QSize(850, 586));
    QCOMPARE(w->state().ActiveMode, Mode::Download);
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

  // Only the panel in front is built at start; another is built when it first comes to the
  // front, or when something asks for its controller (a hand-off from another panel).
  void panelsAreBuiltWhenFirstNeeded() {
    auto w = makeWindow();
    // Asking for a controller builds its panel, so this helper changes what it looks at. Use
    // panelBuilt() where a panel must stay unbuilt.
    auto populated = [&](Mode m) {
      auto* c = dynamic_cast<FakeController*>(w->controller(m));
      return c && c->populated;
    };
    QVERIFY(w->panelBuilt(Mode::Download));
    for (Mode m : {Mode::Convert, Mode::Ringtone, Mode::Edit}) QVERIFY(!w->panelBuilt(m));
    // findChild() is called directly because child() would end the run on the missing list that is
    // expected here.
    QVERIFY(!w->findChild<QTreeWidget*>("ListViewEx1"));

    click(w.get(), "EzRgnBtn8");
    QVERIFY(w->panelBuilt(Mode::Convert));
    QVERIFY(w->findChild<QTreeWidget*>("ListViewEx1"));
    QVERIFY(!w->panelBuilt(Mode::Ringtone));

    QVERIFY(populated(Mode::Ringtone));  // asked for while Convert is in front
    QVERIFY(w->panelBuilt(Mode::Ringtone));
    QCOMPARE(w->state().ActiveMode, Mode::Convert);
    QVERIFY(child<QGroupBox>(w.get(), "GroupBox4")->isHidden());
    QVERIFY(!w->panelBuilt(Mode::Edit));

    // The reset steps and the exit reach every panel, built or not.
    click(w.get(), "EzRgnBtn4");
    // "cleanup4" belongs to the Edit panel, which was still unbuilt just before the click.
    QCOMPARE(log, (QStringList{"cleanup1", "cleanup2", "cleanup3", "cleanup4"}));
  }

  void storedSettingsAreRead() {
    QDir().mkpath(QFileInfo(ini()).absolutePath());
    QFile f(ini());
    f.open(QIODevice::WriteOnly);
    f.write(
        "[OutputFolder]\r\nValue=/nonexistent/gone/\r\n[Volume]\r\nValue=4321\r\n"
        "[YouTubeAccount]\r\nUserName=me\r\nPassword=clear\r\n");
    f.close();
    auto w = makeWindow();
    QCOMPARE(w->workspace().OutputFolder, QString("/nonexistent/gone/"));
    // The missing folder stays as the setting and is not created at start.
    QVERIFY(!QDir("/nonexistent/gone").exists());
    QCOMPARE(w->previewPanel()->volumeSlider()->value(), 4321);
    QCOMPARE(child<QLineEdit>(w.get(), "Edit12")->text(), QString("me"));
    QCOMPARE(child<QLineEdit>(w.get(), "Edit13")->text(), QString("clear"));
  }

  void goWaitsForTheFirstConnectionCheck() {
    auto w = makeWindow();
    click(w.get(), "EzRgnBtn11");
    // The click is lost, not queued: the list compared at the end holds the second click only.
    QVERIFY(log.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(w->state().Connected, 10000);  // no server: still connected
    click(w.get(), "EzRgnBtn11");
    QCOMPARE(log, QStringList{"go1"});
  }

  void panelButtonsAndGo() {
    auto w = makeWindow();
    w->state().Connected = true;
    click(w.get(), "EzRgnBtn8");
    QCOMPARE(w->state().ActiveMode, Mode::Convert);
    QVERIFY(!child<QWidget>(w.get(), "Panel3")->isHidden());
    QVERIFY(child<QWidget>(w.get(), "Panel1")->isHidden());
    click(w.get(), "EzRgnBtn11");
    // From here GO and a panel change must both be refused. The click on GO adds no second "go2",
    // and Convert stays in front until the flag is cleared.
    w->state().ConversionBusy = true;
    click(w.get(), "EzRgnBtn11");
    click(w.get(), "EzRgnBtn6");  // refused while converting
    QCOMPARE(w->state().ActiveMode, Mode::Convert);
    w->state().ConversionBusy = false;
    click(w.get(), "EzRgnBtn9");
    click(w.get(), "EzRgnBtn11");
    click(w.get(), "EzRgnBtn10");
    click(w.get(), "EzRgnBtn11");
    QCOMPARE(log, (QStringList{"go2", "go3", "go4"}));
    // With no active panel GO has no controller to call, so the log keeps its three entries.
    w->state().ActiveMode = Mode::None;  // a web page is shown
    click(w.get(), "EzRgnBtn11");
    QCOMPARE(log.size(), 3);
  }

  void outputFolderChoice() {
    auto w = makeWindow();
    const QString old = w->workspace().OutputFolder;

    browseAnswer = "/usr/share";
    click(w.get(), "EzRgnBtn18");
    QCOMPARE(messages,
             QStringList{
                 "You cannot use System folder as output folder! Please select different folder."});
    QCOMPARE(w->workspace().OutputFolder, old);
    // The refusal comes before saving, so there is still no settings file.
    QVERIFY(!QFile::exists(ini()));

    const QString chosen = rktest::homeDir() + "/Videos";
    browseAnswer = chosen;
    click(w.get(), "EzRgnBtn18");
    QCOMPARE(w->workspace().OutputFolder, chosen + "/");
    // Saved as soon as it is chosen, with the closing slash that the dialog's answer lacked.
    QVERIFY(readAll(ini()).contains("Value=" + (chosen + "/").toUtf8()));

    browseAnswer.clear();  // cancelled
    click(w.get(), "EzRgnBtn18");
    QCOMPARE(w->workspace().OutputFolder, chosen + "/");

    const int calls = browseCalls;
    w->state().DownloadBusy = true;
    // The busy flag is tested before the dialog opens; a dialog opened and then ignored would
    // raise the count.
    click(w.get(), "EzRgnBtn18");
    QCOMPARE(browseCalls, calls);
  }

  void closeButtonCleansUpAndSaves() {
    auto w = makeWindow();
    const QString temp = w->workspace().TempFolder;
    // 77.wav is a work file because of its numeric name, while keep.wav must survive. Together
    // they show that the clean-up goes by name and not by the extension alone.
    for (const char* n : {"open.bat", "duration_time.txt", "Sound.wav", "77.wav", "keep.wav"})
      touch(temp + n);
    w->previewPanel()->volumeSlider()->setValue(2500);
    child<QLineEdit>(w.get(), "Edit12")->setText("user");
    child<QLineEdit>(w.get(), "Edit13")->setText("hunter2");

    click(w.get(), "EzRgnBtn4");
    QCOMPARE(terminated, 1);
    // The entries are in mode order, one for each panel, although only Download was brought to the
    // front.
    QCOMPARE(log, (QStringList{"cleanup1", "cleanup2", "cleanup3", "cleanup4"}));
    const QByteArray text = readAll(ini());
    QVERIFY(text.contains("[Volume]\nValue=2500"));
    QVERIFY(text.contains("[OutputFolder]\nValue=" + w->workspace().OutputFolder.toUtf8()));
    QVERIFY(!text.contains('\r'));  // LF line ends
    QVERIFY(text.contains("UserName=user"));
    QVERIFY(text.contains("Password=rkp1:"));
    QVERIFY(!text.contains("hunter2"));
    for (const char* n : {"open.bat", "duration_time.txt", "Sound.wav", "77.wav"})
      QVERIFY2(!QFile::exists(temp + n), n);
    QVERIFY(QFile::exists(temp + "keep.wav"));
    QFile::remove(temp + "keep.wav");

    auto again = makeWindow();
    QCOMPARE(again->previewPanel()->volumeSlider()->value(), 2500);
    QCOMPARE(child<QLineEdit>(again.get(), "Edit13")->text(), QString("hunter2"));
  }

  // Without a work folder (no folder could be made) the close button removes nothing from the
  // current folder.
  void closeWithoutAWorkFolderLeavesTheCurrentFolder() {
    auto w = makeWindow();
    // Work file names are appended to this string. When it is empty, "open.bat" alone would be a
    // relative path and would mean a file in the current folder.
    w->workspace().TempFolder.clear();
    QTemporaryDir current;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(current.path()));
    const QStringList names{"open.bat", "duration_time.txt", "Sound.wav", "Sound_2.wav", "77.wav"};
    for (const QString& n : names) touch(current.filePath(n));
    click(w.get(), "EzRgnBtn4");
    // Restored before the checks, because a failing one leaves the function at once, and before
    // the temporary folder is deleted at the end of the scope.
    QDir::setCurrent(before);
    QCOMPARE(terminated, 1);
    for (const QString& n : names) QVERIFY2(QFile::exists(current.filePath(n)), qPrintable(n));
  }

  void otherCloseWritesNothing() {
    auto w = makeWindow();
    const QString temp = w->workspace().TempFolder;
    touch(temp + "open.bat");
    w->previewPanel()->volumeSlider()->setValue(900);
    w->show();
    // Closing through the window itself runs none of the close button's steps, so the volume of
    // 900 is not saved and the work file stays.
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
    // The message appears only after events have been processed, hence the waiting comparison.
    QTRY_COMPARE(messages.size(), 1);
    QVERIFY(messages[0].contains("flvmeta (Debian package flvmeta)"));
    QVERIFY(w->workspace().IndexitExePath.isEmpty());
    // Later windows would report the missing tool as well if the variable stayed set.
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

    w->showMinimized();
    // The window is visible but minimized here, so raising it alone would not be enough; it must
    // also leave that state.
    w->BringToFront();
    QVERIFY(!w->isMinimized());
    QVERIFY(w->isVisible());
  }

  void pressesMoveTheWindowOnlyFromItsSurfaces_data() {
    QTest::addColumn<QString>("target");  // objectName; empty: the window itself
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("panelButton");
    QTest::addColumn<int>("moves");
    QTest::newRow("background") << "" << QPoint(5, 300) << "" << 1;
    QTest::newRow("group box") << "GroupBox2" << QPoint(3, 150) << "" << 1;
    // The waveform exists only after its panel is built, so this row names the button that brings
    // the Ringtone panel to the front.
    QTest::newRow("waveform") << "Image1" << QPoint(20, 20) << "EzRgnBtn9" << 1;
    QTest::newRow("web link") << "Label3" << QPoint(2, 2) << "" << 0;
    QTest::newRow("options panel") << "Panel1" << QPoint(5, 5) << "" << 0;
    QTest::newRow("help text") << "HelpText" << QPoint(5, 5) << "" << 0;
    QTest::newRow("work area") << "Panel2" << QPoint(2, 295) << "" << 0;
    QTest::newRow("preview frame") << "Panel5" << QPoint(2, 2) << "" << 0;
    QTest::newRow("preview picture") << "DSVideoWindowEx21" << QPoint(5, 5) << "" << 0;
    QTest::newRow("seek bar") << "GaugeBar1" << QPoint(5, 5) << "" << 0;
    QTest::newRow("a list") << "ListView1" << QPoint(50, 50) << "" << 0;
  }
  void pressesMoveTheWindowOnlyFromItsSurfaces() {
    QFETCH(QString, target);
    QFETCH(QPoint, at);
    QFETCH(QString, panelButton);
    QFETCH(int, moves);
    auto w = makeWindow();
    w->show();
    // Must come before the lookup below: the panel's widgets do not exist until the click builds
    // them.
    if (!panelButton.isEmpty()) click(w.get(), qPrintable(panelButton));
    QWidget* widget = target.isEmpty() ? w.get() : child(w.get(), qPrintable(target));
    QVERIFY(widget->isVisible());
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QTest::mousePress(widget, Qt::RightButton, {}, at);
    // A left and a right press were sent. A surface row expects 1, so a right press that also
    // moved the window would show up as 2. The member needs "this" because the fetched column has
    // the same name.
    QCOMPARE(this->moves, moves);
  }

  void dialogsKeepTheDesktopLook_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("message") << "message";
    QTest::newRow("question") << "question";
    QTest::newRow("folder dialog") << "folder";
  }
  void dialogsKeepTheDesktopLook() {
    QFETCH(QString, kind);
    auto w = makeWindow();
    w->show();
    QApplication::processEvents();  // the window's parts take their look
    if (const QByteArray dir = qgetenv("RK_SCREENSHOT_DIR"); !dir.isEmpty())
      w->grab().save(QString::fromLocal8Bit(dir) + "/window.png");
    if (kind == "folder") {
      QFileDialog dialog(w.get(), "Select Output Folder", rktest::homeDir());
      // A native dialog would not be made of Qt widgets, and checkReadable() would have no labels
      // or palette to look at.
      dialog.setOption(QFileDialog::DontUseNativeDialog);
      dialog.setFileMode(QFileDialog::Directory);
      dialog.show();
      QApplication::processEvents();
      checkReadable(&dialog, kind);
      return;
    }
    QString title;
    bool inspected = false;
    // Queued before the box opens and run by the box's own event loop, the only point at which the
    // test can reach it while the call below is blocked.
    QTimer::singleShot(0, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      inspected = box != nullptr;
      if (!box) return;
      title = box->windowTitle();
      checkReadable(box, kind);
      // Ends the blocked call. For the question the answer No makes AskYesNo() return false, which
      // is checked below.
      box->done(QMessageBox::No);
    });
    if (kind == "message")
      shell::ShowMessageBox(w.get(), "A file of that name exists. It was not replaced.");
    else
      QVERIFY(!shell::AskYesNo(w.get(), "File exists. Overwrite?"));
    // Shows that the timer found a message box; without it the checks inside the callback could
    // have been skipped unnoticed.
    QVERIFY(inspected);
    // One title throughout, with nothing added to it.
    QCOMPARE(title, QString("The Reelkeep - Video Downloader & Converter"));
  }

  // A file name or title is shown as written: not as italics, not as a picture loaded from a
  // path.
  void outsideTextIsPlain_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    for (const char* kind : {"message", "question", "busy notice"}) {
      QTest::newRow(qPrintable(QString(kind) + ", italics")) << kind << "<i>y.avi";
      QTest::newRow(qPrintable(QString(kind) + ", picture")) << kind << "a<img src=x>.avi";
    }
  }
  void outsideTextIsPlain() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    const QString text = "Cannot process this file! " + name;
    // Guards the test itself: a sample that Qt would treat as plain anyway could not show that the
    // format is set.
    QVERIFY(Qt::mightBeRichText(text));  // what Qt would guess without being told
    auto w = makeWindow();
    w->show();
    // The first label with exactly this text decides. If there is none the answer is false, so a
    // text that was altered or left out fails too.
    auto plainLabel = [&](QWidget* root, const QString& shown) -> bool {
      for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == shown) return label->textFormat() == Qt::PlainText;
      return false;
    };
    if (kind == "busy notice") {
      w->showBusyNotice("Processing", "Working, please wait...", name);
      QVERIFY(plainLabel(w.get(), name));
      w->hideBusyNotice();
      return;
    }
    // The results are carried out of the callback and checked after the call, since a QVERIFY
    // inside it would leave only the callback and the box would stay open.
    bool inspected = false, plain = false;
    QTimer::singleShot(0, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      inspected = box != nullptr;
      if (!box) return;
      plain = box->textFormat() == Qt::PlainText && plainLabel(box, text);
      box->done(QMessageBox::No);
    });
    if (kind == "message")
      shell::ShowMessageBox(w.get(), text);
    else
      shell::AskYesNo(w.get(), text);
    QVERIFY(inspected);
    QVERIFY(plain);
  }

  void programIdentityAddsNothingToTitles() {
    shell::SetProgramIdentity();
    QCOMPARE(QCoreApplication::applicationName(), QString("Reelkeep"));
    // A display name would be appended to every window title.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
  }

  void downloadAndConvertListsLookAlike() {
    auto w = makeWindow();
    w->show();
    QApplication::processEvents();
    // The viewport leaves out frame and header. The fakes add no rows, so the pixel at (200, 200)
    // shows the bare list background.
    const QImage download = child<QTreeView>(w.get(), "ListView1")->viewport()->grab().toImage();
    click(w.get(), "EzRgnBtn8");
    const QImage convert = child<QTreeView>(w.get(), "ListViewEx1")->viewport()->grab().toImage();
    QCOMPARE(convert.pixelColor(200, 200), download.pixelColor(200, 200));
    // Two equally light lists would pass the comparison above. The dark base set by the fake, (88,
    // 88, 98), has a lightness of (98 + 88) / 2 = 93.
    QVERIFY(download.pixelColor(200, 200).lightness() < 128);  // the dark look of both
  }

  void storedPasswordThatCannotBeOpenedIsKept() {
    // Sealed with a key this session cannot have (a locked keyring, another user's key).
    const QByteArray sealed = "rkp1:" + QByteArray(64, '\x5a').toBase64();
    QDir().mkpath(QFileInfo(ini()).absolutePath());
    {
      QFile f(ini());
      f.open(QIODevice::WriteOnly);
      f.write("[YouTubeAccount]\r\nUserName=me\r\nPassword=" + sealed + "\r\n");
    }
    auto w = makeWindow();
    QCOMPARE(child<QLineEdit>(w.get(), "Edit13")->text(), QString());
    QTRY_COMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains("stored password") && messages[0].contains("account"),
             qPrintable(messages[0]));
    QApplication::processEvents();
    QCOMPARE(messages.size(), 1);  // said once
    click(w.get(), "EzRgnBtn4");
    // The field was empty at closing, yet the stored text is written back unchanged; saving the
    // empty field would have lost a password that another session may still open. The line end in
    // the search makes sure that nothing was added.
    QVERIFY(readAll(ini()).contains("Password=" + sealed + "\n"));

    // A password the user types replaces it.
    auto again = makeWindow();
    auto* field = child<QLineEdit>(again.get(), "Edit13");
    field->setFocus();
    // Sent as key presses, because QLineEdit reports textEdited for typing but not for setText().
    QTest::keyClicks(field, "typed anew");
    click(again.get(), "EzRgnBtn4");
    QVERIFY(!readAll(ini()).contains(sealed));
    // Reads the new password back through a fresh window, so it was sealed with a key that this
    // session has.
    auto third = makeWindow();
    QCOMPARE(child<QLineEdit>(third.get(), "Edit13")->text(), QString("typed anew"));
  }

  void workFilesStayInThePrivateFolder() {
    // Other programs' files of the same names in the shared temporary folder.
    const QString shared = QDir::tempPath() + "/";
    // Names that the clean-up removes in its own folder. In the shared folder they must survive
    // the close button.
    const QStringList names = {"Sound.wav", "Sound_2.wav", "12.wav", "open.bat",
                               "duration_time.txt"};
    for (const QString& n : names) touch(shared + n);
    auto w = makeWindow();
    // cleanPath() drops a closing slash, so the same folder written in two ways would not count as
    // different.
    QVERIFY(QDir::cleanPath(w->workspace().TempFolder) != QDir::cleanPath(QDir::tempPath()));
    click(w.get(), "EzRgnBtn4");
    for (const QString& n : names) {
      QVERIFY2(QFile::exists(shared + n), qPrintable(n));
      // This is the system's real temporary folder, so the test takes its own files away again.
      QFile::remove(shared + n);
    }
  }
};

// The moc output is included after this line because a class with Q_OBJECT that is defined in a
// .cpp file needs its generated code in the same file.
RK_TEST_GUI_MAIN(TestMainWindow)
#include "test_shell_mainwindow.moc"
