// The Ringtone panel inside the real main window: its widgets land in GroupBox4 and Panel4, the
// window's panel switches unload it through the reset steps, and GO exports with the window's
// folders and tool paths. With RK_RINGTONE_SCREENSHOT set, the loaded panel is saved there.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cmath>

#include "WavFixtures.h"
#include "convert/ToolRunner.h"
#include "platform/Tools.h"
#include "ringtone/RingtoneController.h"
#include "shell/TForm1.h"
#include "support/QuietServices.h"
#include "support/RkTest.h"
#

using shell::Mode;

class TestRingtoneInWindow : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QTcpServer closed_;

 private slots:
  void initTestCase() {
    if (platform::LocateTool(platform::kCoreTool).isEmpty() ||
        platform::LocateTool(platform::kFadeTool).isEmpty())
      QSKIP("ffmpeg or sox missing");
    QVERIFY(dir_.isValid());
    closed_.listen(QHostAddress::LocalHost);
    qputenv("RK_CONNECTION_CHECK_ADDRESS",
            QString("http://127.0.0.1:%1/").arg(closed_.serverPort()).toUtf8());
    qputenv("SDL_AUDIODRIVER", "dummy");
  }

  void ringtoneInTheWindow() {
    QStringList messages;
    const auto services = rktest::QuietServices(&messages);
    shell::TForm1 w(
        [](Mode mode, shell::PanelHost& host) -> std::unique_ptr<shell::PanelController> {
          if (mode != Mode::Ringtone) return nullptr;
          return std::make_unique<ringtone::RingtoneController>(host);
        },
        services);
    auto* panel = qobject_cast<ringtone::RingtoneController*>(w.controller(Mode::Ringtone));
    QVERIFY(panel);
    auto* group = w.findChild<QGroupBox*>("GroupBox4");
    QVERIFY(group && group->findChild<QWidget*>("Image1"));
    QVERIFY(w.findChild<QWidget*>("Panel4")->findChild<QGroupBox*>("RadioGroup2"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // 100 s of a tone whose loudness swells and fades every few seconds.
    const QString clip = dir_.filePath("song.wav");
    QVERIFY(rtest::writeWav(clip, {2, 22050, 16}, 22050 * 100, [](qint64 i, int) {
      const double t = i / 22050.0;
      const double envelope =
          0.15 + 0.85 * std::abs(std::sin(t / 3.0)) * (0.6 + 0.4 * std::sin(t / 11.0));
      return int(24000 * envelope * std::sin(2 * M_PI * 440 * t));
    }));
    w.EzRgnBtn9Click();
    QCOMPARE(w.state().ActiveMode, Mode::Ringtone);
    // The waveform's scroll box starts scrolled by 8 pixels.
    QTRY_COMPARE(group->findChild<QScrollArea*>("ScrollBox1")->horizontalScrollBar()->value(), 8);
    panel->setFileChooser([&] { return clip; });
    panel->SelectFile2Click();
    QVERIFY(w.state().CurrentFile.startsWith(w.workspace().TempFolder));
    auto* start = group->findChild<QSlider*>("TrackBar1");
    auto* end = group->findChild<QSlider*>("TrackBar2");
    end->setValue(200);
    start->setValue(100);
    group->findChild<QSlider*>("TrackBar4")->setValue(1);
    QCOMPARE(group->findChild<QLabel*>("Label13")->text(), QString("01:40 / 00:10"));
    const QString shot = qEnvironmentVariable("RK_RINGTONE_SCREENSHOT");
    if (!shot.isEmpty()) {
      QApplication::processEvents();
      QVERIFY(w.grab().save(shot));
    }

    // GO through the window's dispatcher, into its output folder.
    QStringList opened;
    convert::SetFolderOpener([&](const QString& f) {
      opened << f;
      return true;
    });
    QFile::remove(w.workspace().OutputFolder + "MyNewRingtone.mp3");
    w.ImageButton1Click();
    QVERIFY(convert::FileSizeOf(w.workspace().OutputFolder + "MyNewRingtone.mp3") > 0);
    QCOMPARE(opened, QStringList{w.workspace().OutputFolder});
    QVERIFY(w.findChild<QWidget*>("EzRgnBtn11")->isEnabled());

    // Leaving the mode unloads the source through the window's reset steps.
    panel->btPlayRingClick();
    QVERIFY(panel->RingPlaying());
    w.EzRgnBtn8Click();
    QVERIFY(!panel->RingPlaying());
    QVERIFY(w.state().CurrentFile.isEmpty());
    QCOMPARE(group->findChild<QLabel*>("Label13")->text(), QString("00:00 / 00:00"));
    QCOMPARE(start->value(), 0);
    QCOMPARE(panel->picture().pixelColor(500, 50), QColor(Qt::black));
    QVERIFY(messages.isEmpty());
  }
};

RK_TEST_GUI_MAIN(TestRingtoneInWindow)
#include "test_ringtone_in_window.moc"
