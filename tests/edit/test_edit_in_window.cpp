// The Edit panel inside the real main window on the X display: the preview plays through the
// OpenGL view, a thumbnail is captured and a selection drawn; a panel switch stops the preview.
// With RK_SCREENSHOT set, the window is saved there as a picture.
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QProgressBar>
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
};

RK_TEST_VIDEO_MAIN(TestEditInWindow)
#include "test_edit_in_window.moc"
