// The OpenGL view under a real X server: files open only once the render context exists, the
// picture appears, frame capture works beside the render API, and teardown is clean.
#include <QApplication>
#include <QtTest>
#include <clocale>

#include "media/MediaView.h"
#include "support/TestClips.h"
#include "support/RkTest.h"

class MediaViewGlTest : public QObject {
  Q_OBJECT
 private slots:
  void drawsAndCaptures() {
    const QString clip = rktest::makeClip(QDir::tempPath() + "/clips", "gl.mp4", 1);
    QVERIFY(!clip.isEmpty());
    media::MediaView::Config config;
    config.nullAudio = true;
    auto* view = new media::MediaView(config, nullptr);
    QCOMPARE(view->mode(), media::MediaView::Mode::OpenGL);
    // Asked before the view is shown: held until the render context exists.
    view->core()->loadFile(clip);
    QVERIFY(!view->core()->renderReady());
    QSignalSpy loaded(view->core(), &media::MpvCore::fileLoaded);
    QSignalSpy drawn(view, &media::MediaView::frameDrawn);
    view->resize(320, 240);
    view->show();
    QVERIFY(loaded.wait(10000));
    QTRY_VERIFY(drawn.count() > 0);
    view->core()->setPaused(true);
    QImage frame;
    QTRY_VERIFY(!(frame = view->core()->captureFrame()).isNull());
    QCOMPARE(frame.size(), QSize(160, 120));
    delete view;  // frees the render context before the core
  }
};

RK_TEST_VIDEO_MAIN(MediaViewGlTest)
#include "MediaViewGlTest.moc"
