// The Edit panel inside the real main window on the X display: the preview plays through the
// OpenGL view, a thumbnail is captured and a selection drawn; a panel switch stops the preview.
// With RK_SCREENSHOT set, the window is saved there as a picture.
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QProgressBar>
#include <QScreen>
#include <clocale>

#include "app/Controllers.h"
#include "edit/CropPreview.h"
#include "edit/EditController.h"
#include "media/MediaView.h"
#include "media/MpvCore.h"
#include "shell/PreviewPanel.h"
#include "shell/TForm1.h"
#include "support/QuietServices.h"
#include "support/RkTest.h"
#include "support/TestClips.h"

constexpr int kWait = 30000;

namespace {
// What the X screen shows of `view` (a little inside its edges).
QImage onScreen(QWidget& window, QWidget* view) {
  const QRect r(view->mapTo(&window, QPoint(0, 0)), view->size());
  return window.screen()
      ->grabWindow(window.winId(), r.x() + 2, r.y() + 2, r.width() - 4, r.height() - 4)
      .toImage();
}

// Share of pixels brighter than a near-black.
double litShare(const QImage& image) {
  if (image.isNull()) return -1;
  qint64 lit = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) lit += qGray(image.pixel(x, y)) > 24;
  return double(lit) / (qint64(image.width()) * image.height());
}
}  // namespace

class TestEditInWindow : public QObject {
  Q_OBJECT
 private slots:
  void editPanelInTheWindow() {
    const QString clip = rktest::makeClip(QDir::tempPath() + "/clips", "sample.avi", 4, "320x240");
    QVERIFY(!clip.isEmpty());
    const auto services = rktest::QuietServices();
    shell::TForm1 window(&app::MakeController, services);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.EzRgnBtn10Click();
    QCOMPARE(window.state().ActiveMode, shell::Mode::Edit);

    auto* edit = qobject_cast<edit::EditController*>(window.controller(shell::Mode::Edit));
    QVERIFY(edit);
    edit->preview().setFileChooser([&] { return clip; });
    edit->preview().btPlayClick();
    media::MediaView* view = edit->preview().view();
    QVERIFY(view);
    QCOMPARE(view->mode(), media::MediaView::Mode::OpenGL);
    media::MpvCore* core = view->core();
    QTRY_VERIFY_WITH_TIMEOUT(core->isFileLoaded() && core->durationMs() > 0, kWait);
    edit->preview().btPauseClick();
    QTRY_VERIFY_WITH_TIMEOUT(core->isPaused(), kWait);
    edit->preview().DSTrackBar1Timer(core->positionMs(), core->durationMs());
    QProgressBar* bar = window.previewPanel()->positionBar();
    QSignalSpy restarted(core, &media::MpvCore::playbackRestarted);
    edit->preview().GaugeBar1MouseUp(bar->width() * 3 / 8);
    QVERIFY(restarted.wait(kWait));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(core->positionMs() - edit->preview().position()) <= 40, kWait);

    edit->setOperation(edit::Operation::Crop);
    edit->EzRgnBtn14Click();
    QCOMPARE(edit->fullFrame().size(), QSize(320, 240));
    auto* image = window.findChild<edit::CropPreview*>("Image2");
    QVERIFY(image && image->isVisible());
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(60, 40));
    QTest::mouseMove(image, QPoint(190, 150));
    QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(190, 150));
    QCOMPARE(edit->crop().selection(), QRect(60, 40, 130, 110));
    QCOMPARE(edit->crop().values().CropLeft, edit::EvenMargin(60 * 320.0 / 265));

    const QString shot = qEnvironmentVariable("RK_SCREENSHOT");
    if (!shot.isEmpty()) QVERIFY(window.grab().save(shot));

    // Leaving the Edit panel stops the preview.
    window.EzRgnBtn8Click();
    QCOMPARE(window.state().ActiveMode, shell::Mode::Convert);
    QVERIFY(!edit->preview().PreviewOpen());
    QVERIFY(window.state().CurrentFile.isEmpty());
  }

  // Stop, and a switch to the Ringtone panel (where the preview panel stays in view), close the
  // file; the view then shows black, not the last picture.
  void closingBlanksTheView_data() {
    QTest::addColumn<bool>("switchToRingtone");
    QTest::newRow("Stop") << false;
    QTest::newRow("switch to Ringtone") << true;
  }
  void closingBlanksTheView() {
    QFETCH(bool, switchToRingtone);
    const QString clip = rktest::makeClip(QDir::tempPath() + "/clips", "bright.avi", 4, "320x240");
    QVERIFY(!clip.isEmpty());
    const auto services = rktest::QuietServices();
    shell::TForm1 window(&app::MakeController, services);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.EzRgnBtn10Click();
    auto* edit = qobject_cast<edit::EditController*>(window.controller(shell::Mode::Edit));
    QVERIFY(edit);
    edit->preview().setFileChooser([&] { return clip; });
    edit->preview().btPlayClick();
    media::MediaView* view = edit->preview().view();
    QVERIFY(view);
    media::MpvCore* core = view->core();
    QTRY_VERIFY_WITH_TIMEOUT(core->isFileLoaded(), kWait);
    edit->preview().btPauseClick();
    QTRY_VERIFY_WITH_TIMEOUT(core->isPaused(), kWait);
    // The test picture is on the screen.
    QTRY_VERIFY_WITH_TIMEOUT(litShare(onScreen(window, view)) > 0.3, kWait);

    if (switchToRingtone) {
      window.EzRgnBtn9Click();
      QCOMPARE(window.state().ActiveMode, shell::Mode::Ringtone);
    } else {
      edit->preview().btStopClick();
    }
    QVERIFY(!edit->preview().PreviewOpen());
    QVERIFY(view->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(litShare(onScreen(window, view)) == 0.0, kWait);
    // It stays black.
    QTest::qWait(300);
    QCOMPARE(litShare(onScreen(window, view)), 0.0);
  }
};

RK_TEST_VIDEO_MAIN(TestEditInWindow)
#include "test_edit_in_window.moc"
