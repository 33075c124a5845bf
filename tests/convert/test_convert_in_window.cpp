// The Convert panel inside the real main window: its widgets land in GroupBox1 and Panel3, drops
// count only in the Convert mode, and GO converts with the window's tool paths.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "MediaFixtures.h"
#include "convert/ConvertController.h"
#include "platform/Processes.h"
#include "shell/TForm1.h"
#include "support/QuietServices.h"
#include "support/RkTest.h"

using shell::Mode;

// Each test builds its own TForm1 with a factory that supplies the Convert panel, then works
// through the window's click handlers and finds the widgets by object name.
class TestConvertInWindow : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // A member, so that the port stays taken for as long as the windows of both tests may use the
  // address.
  QTcpServer closed_;

 private slots:
  void initTestCase() {
    if (convtest::ffmpeg().isEmpty() || convtest::mediainfo().isEmpty())
      QSKIP("ffmpeg or mediainfo missing");
    QVERIFY(dir_.isValid());
    // No port is given, so the system picks a free one; serverPort() below is valid only after
    // this call.
    closed_.listen(QHostAddress::LocalHost);
    qputenv("RK_CONNECTION_CHECK_ADDRESS",
            QString("http://127.0.0.1:%1/").arg(closed_.serverPort()).toUtf8());
  }

  void convertThroughTheWindow() {
    QStringList messages;
    const auto services = rktest::QuietServices(&messages);
    shell::TForm1 w(
        [](Mode mode, shell::PanelHost& host) -> std::unique_ptr<shell::PanelController> {
          // The other modes get no controller, so just the Convert panel is built into the window.
          if (mode != Mode::Convert) return nullptr;
          return std::make_unique<convert::ConvertController>(host);
        },
        services);
    auto* panel = qobject_cast<convert::ConvertController*>(w.controller(Mode::Convert));
    QVERIFY(panel);
    // Goes into the same list as the services' messages, so the final check for an empty list
    // covers both.
    panel->setMessageBox([&](const QString& m) { messages << m; });

    auto* group = w.findChild<QGroupBox*>("GroupBox1");
    QVERIFY(group);
    // Searched for below the group and not below the window, so finding it also proves where the
    // panel put it.
    auto* list = group->findChild<QTreeWidget*>("ListViewEx1");
    QVERIFY(list);
    QWidget* options = w.findChild<QWidget*>("Panel3");
    QVERIFY(options && options->findChild<QComboBox*>("ComboBox1"));

    const QString clip = dir_.path() + "/window clip.avi";
    QVERIFY(convtest::makeClip(clip));
    // The controller exists before its mode is chosen, so it has to check the active mode itself.
    // The same call is repeated after the switch and must then add the entry.
    w.controller(Mode::Convert)->filesDropped({clip});  // Download mode: ignored
    QCOMPARE(list->topLevelItemCount(), 0);

    w.EzRgnBtn8Click();
    QCOMPARE(w.state().ActiveMode, Mode::Convert);
    w.controller(Mode::Convert)->filesDropped({clip});
    QCOMPARE(list->topLevelItemCount(), 1);

    options->findChild<QComboBox*>("ComboBox1")->setCurrentIndex(2);  // MP3
    QSignalSpy idle(&panel->batch(), &convert::ConvertBatch::idle);
    w.ImageButton1Click();
    // Checked before the event loop runs again, so the busy flag must be set by the click itself.
    QVERIFY(w.state().ConversionBusy);
    QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, 60000);
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Conversion Complete"));
    // The window's own output folder, not the temporary one; it shows that the conversion used the
    // window's workspace.
    QVERIFY(QFileInfo(w.workspace().OutputFolder + "window clip.mp3").size() > 0);
    QVERIFY(!w.state().ConversionBusy);
    QCOMPARE(messages, QStringList());
  }

  // The transcoder's reported position shows on the bar as percentage and time left. With
  // RK_SCREENSHOT_DIR set, the window is saved there meanwhile.
  void progressTextOnTheBar() {
    shell::TForm1 w(
        [](Mode mode, shell::PanelHost& host) -> std::unique_ptr<shell::PanelController> {
          if (mode != Mode::Convert) return nullptr;
          return std::make_unique<convert::ConvertController>(host);
        },
        rktest::QuietServices());
    w.show();
    auto* panel = qobject_cast<convert::ConvertController*>(w.controller(Mode::Convert));
    // Must be set before AddFile(), which probes the duration. The answer of 4.25 s becomes the
    // bar's maximum of 4250.
    w.workspace().InfoExePath =
        rktest::writeScript("fake-mediainfo", "#!/bin/sh\necho 00:00:04.250\n");
    // The loop leaves the last argument, the output path, in $out. The script reports 1785000
    // microseconds, writes a few bytes so that the output is not empty, and then stays alive. With
    // exec the sleep replaces the shell, so ending that one process leaves no child behind.
    const QString transcoder = rktest::writeScript(
        "reporting-ffmpeg",
        "#!/bin/sh\nfor out; do :; done\nprintf 'out_time_us=1785000\\nprogress=continue\\n'\n"
        "printf data > \"$out\"\nexec sleep 60\n");
    w.workspace().CoreExePath = transcoder;
    w.EzRgnBtn8Click();
    const QString clip = dir_.path() + "/holiday clip.avi";
    QVERIFY(convtest::makeClip(clip));
    QVERIFY(panel->batch().AddFile(clip));
    w.ImageButton1Click();
    auto* list = w.findChild<QTreeWidget*>("ListViewEx1");
    QProgressBar* bar = nullptr;
    // The bar appears in the list only after the start and its text only after a position was
    // read, so the lookup is repeated until both are there.
    QTRY_VERIFY((bar = qobject_cast<QProgressBar*>(list->itemWidget(list->topLevelItem(0), 1))) &&
                bar->isTextVisible());
    // 1785 of 4250 ms is 42%. The time left depends on how long the test has really been running,
    // so just its ending is compared.
    QVERIFY2(
        bar->text().startsWith(QString::fromUtf8("42% \u00b7 ")) && bar->text().endsWith(" left"),
        qPrintable(bar->text()));
    // Both values are milliseconds, which shows that the bar follows the reported position and not
    // the size of the output.
    QCOMPARE(bar->maximum(), 4250);
    QCOMPARE(bar->value(), 1785);
    if (const QString dir = qEnvironmentVariable("RK_SCREENSHOT_DIR"); !dir.isEmpty())
      QVERIFY(w.grab().save(dir + "/convert-progress.png"));
    // Created before the transcoder is ended, so that the signal cannot be missed.
    QSignalSpy idle(&panel->batch(), &convert::ConvertBatch::idle);
    platform::KillProcessByName(transcoder);
    QVERIFY(idle.wait(60000));
    // The output already holds data when the process ends, and the batch takes that as a finished
    // conversion even though the process was killed.
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Conversion Complete"));
  }
};

RK_TEST_GUI_MAIN(TestConvertInWindow)
#include "test_convert_in_window.moc"
