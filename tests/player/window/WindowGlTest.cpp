// The player window with the OpenGL video view under a real X server: a file asked for before
// the window is shown starts once it is, the picture reaches the screen, and pointer input on
// the picture reaches the player's widgets.
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QtTest>
#include <clocale>

#include "media/MediaView.h"
#include "player/window/TfrmPlova.h"
#include "support/FakeXInput.h"
#include "support/RkTest.h"
#include "support/TestClips.h"

class WindowGlTest : public QObject {
  Q_OBJECT
 private slots:
  void playsBeforeAndAfterShow() {
    const QString clip = rktest::makeClip(QDir::tempPath() + "/clips", "gl.mp4", 2);
    QVERIFY(!clip.isEmpty());
    player::TfrmPlova w;
    QCOMPARE(w.videoWindow()->mode(), media::MediaView::Mode::OpenGL);
    w.OpenAndPlay(clip, true);
    QSignalSpy drawn(w.videoWindow(), &media::MediaView::frameDrawn);
    w.show();
    QTRY_VERIFY(w.videoWindow()->core()->isFileLoaded());
    QTRY_VERIFY(drawn.count() > 0);
    const QImage frame = w.videoWindow()->core()->captureFrame();
    QCOMPARE(frame.size(), QSize(160, 120));
  }

  void pictureOnScreenAndClicksPassThrough() {
    rktest::FakeXInput input;
    QVERIFY2(input.isValid(), "no XTEST");
    const QString clip = rktest::makeClip(QDir::tempPath() + "/clips", "input.mp4", 20);
    QVERIFY(!clip.isEmpty());
    player::TfrmPlova w;
    w.OpenAndPlay(clip, true);
    QSignalSpy drawn(w.videoWindow(), &media::MediaView::frameDrawn);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(drawn.count() > 3);
    media::MediaView* video = w.videoWindow();

    // What the X server shows over the video area: the clip's colours, not a black hole.
    const QPoint origin = video->mapTo(&w, QPoint(0, 0));
    const QImage shot =
        w.screen()
            ->grabWindow(w.winId(), origin.x(), origin.y(), video->width(), video->height())
            .toImage();
    QVERIFY(!shot.isNull());
    int coloured = 0;
    for (int y = 0; y < shot.height(); y += 8)
      for (int x = 0; x < shot.width(); x += 8)
        if (qGray(shot.pixel(x, y)) > 40) ++coloured;
    QVERIFY2(coloured > (shot.width() / 8) * (shot.height() / 8) / 3,
             qPrintable(QString::number(coloured)));

    // Real pointer input: the picture's own window lets it through to the player.
    const QPoint centre = video->mapToGlobal(video->rect().center());
    auto* menu = w.findChild<QMenu*>("PopupMenu1");
    QVERIFY(menu);
    input.click(centre, 3);
    QTRY_VERIFY(menu->isVisible());
    menu->close();
    QSignalSpy doubleClicked(video, &media::MediaView::doubleClicked);
    input.click(centre + QPoint(20, 0), 1, 2);
    QTRY_COMPARE(doubleClicked.count(), 1);
  }
};

RK_TEST_VIDEO_MAIN(WindowGlTest)
#include "WindowGlTest.moc"
