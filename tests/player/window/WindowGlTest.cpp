// The player window with the OpenGL video view under a real X server: a file asked for before
// the window is shown starts once it is, and the picture is drawn.
#include <QApplication>
#include <QtTest>
#include <clocale>

#include "media/MediaView.h"
#include "player/window/TfrmPlova.h"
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
};

RK_TEST_VIDEO_MAIN(WindowGlTest)
#include "WindowGlTest.moc"
