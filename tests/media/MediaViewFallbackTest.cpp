// Without an OpenGL context (an X display that offers no GLX; forced here by giving Qt no GL
// integration) the video view and the player window draw in software: the file plays and the
// picture appears, and goes when the picture is cleared.
#include <QApplication>
#include <QtTest>
#include <clocale>

#include "media/MediaView.h"
#include "support/RkTest.h"
#include "support/TestClips.h"

class MediaViewFallbackTest : public QObject {
  Q_OBJECT
 private slots:
  void drawsInSoftware_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("automatic choice") << int(media::MediaView::Mode::Auto);
    QTest::newRow("OpenGL asked for") << int(media::MediaView::Mode::OpenGL);
  }
  void drawsInSoftware() {
    QFETCH(int, mode);
    QVERIFY(!media::MediaView::OpenGlAvailable());
    const QString clip = rktest::makeClip(QDir::tempPath() + "/clips", "nogl.mp4", 1);
    QVERIFY(!clip.isEmpty());
    media::MediaView::Config config;
    config.mode = static_cast<media::MediaView::Mode>(mode);
    config.nullAudio = true;
    media::MediaView view(config, nullptr);
    QSignalSpy loaded(view.core(), &media::MpvCore::fileLoaded);
    QSignalSpy drawn(&view, &media::MediaView::frameDrawn);
    view.core()->loadFile(clip);
    view.resize(320, 240);
    view.show();
    QVERIFY(loaded.wait(20000));
    QCOMPARE(view.mode(), media::MediaView::Mode::Software);
    QTRY_VERIFY_WITH_TIMEOUT(drawn.count() > 0, 20000);
    // The picture on screen is the clip's, not black.
    QImage shown;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(shown = view.grab().toImage()).isNull() && shown.pixelColor(160, 120) != Qt::black,
        20000);
    // A closed file leaves black, not its last picture.
    view.core()->stop();
    view.clearPicture();
    QTRY_VERIFY_WITH_TIMEOUT((shown = view.grab().toImage()).pixelColor(160, 120) == Qt::black &&
                                 shown.pixelColor(20, 20) == Qt::black,
                             20000);
  }
};

int main(int argc, char** argv) {
  rktest::isolateEnvironment();
  // No OpenGL integration on X: every context creation fails, as on a display without GLX.
  qputenv("QT_XCB_GL_INTEGRATION", "none");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  MediaViewFallbackTest tc;
  return QTest::qExec(&tc, argc, argv);
}
#include "MediaViewFallbackTest.moc"
