// Playback through a real mpv core with null video and audio output: the operations the
// players build on (load, pause, stop, exact seek, end of file, capture).
#include <QApplication>
#include <QTcpServer>
#include <QtTest>

#include "media/MediaView.h"
#include "media/MpvCore.h"
#include "support/RkTest.h"
#include "support/TestClips.h"

using media::MpvCore;

// Generous: the machine may be busy with other tests.
constexpr int kWait = 20000;

class MpvCoreTest : public QObject {
  Q_OBJECT
  QString clip_;

  static std::unique_ptr<MpvCore> makeCore() {
    MpvCore::Options options;
    options.output = MpvCore::Output::Null;
    options.nullAudio = true;
    return std::make_unique<MpvCore>(options);
  }

  // Loads the clip into `core` and pauses it there (check QTest::currentTestFailed() after).
  void loadPaused(MpvCore* core) {
    QSignalSpy loaded(core, &MpvCore::fileLoaded);
    core->loadFile(clip_);
    QVERIFY(loaded.wait(kWait));
    core->setPaused(true);
    QTRY_VERIFY_WITH_TIMEOUT(core->isPaused(), kWait);
  }

 private slots:
  void initTestCase() {
    clip_ = rktest::makeClip(QDir::tempPath() + "/clips", "clip.mp4", 2);
    QVERIFY(!clip_.isEmpty());
  }

  void loadReportsDurationAndPlays() {
    auto core = makeCore();
    QVERIFY(core->isValid());
    QSignalSpy loaded(core.get(), &MpvCore::fileLoaded);
    core->loadFile(clip_);
    QVERIFY(loaded.wait(kWait));
    QTRY_VERIFY_WITH_TIMEOUT(core->durationMs() > 1900, kWait);
    QVERIFY(core->durationMs() < 2100);
    QTRY_VERIFY_WITH_TIMEOUT(core->positionMs() > 0, kWait);
    QVERIFY(core->positionMs() <= core->durationMs());
  }

  void pauseHoldsPosition() {
    auto core = makeCore();
    loadPaused(core.get());
    if (QTest::currentTestFailed()) return;
    core->seekMs(480);
    QTRY_COMPARE_WITH_TIMEOUT(core->positionMs(), qint64(480), kWait);
    // A capture makes mpv finish whatever it had queued; the position must not have moved.
    QVERIFY(!core->captureFrame().isNull());
    QCoreApplication::processEvents();
    QCOMPARE(core->positionMs(), qint64(480));
    core->setPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(core->positionMs() > 480, kWait);
  }

  // Exact seeks land on the asked time, not on the previous keyframe (one per second here).
  void seekIsExact() {
    auto core = makeCore();
    loadPaused(core.get());
    if (QTest::currentTestFailed()) return;
    core->seekMs(1480);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(core->positionMs() - 1480) <= 40, kWait);
    // Out of range seeks are kept within the file.
    core->seekMs(-300);
    QTRY_COMPARE_WITH_TIMEOUT(core->positionMs(), qint64(0), kWait);
  }

  void endHoldsLastFrameAtDuration() {
    auto core = makeCore();
    QSignalSpy loaded(core.get(), &MpvCore::fileLoaded);
    QSignalSpy ended(core.get(), &MpvCore::endReached);
    core->loadFile(clip_);
    QVERIFY(loaded.wait(kWait));
    core->seekMs(1800);
    QVERIFY(ended.wait(kWait));
    QVERIFY(core->eofReached());
    QVERIFY(core->isFileLoaded());
    QCOMPARE(core->positionMs(), core->durationMs());
    // Seeking back resumes.
    core->seekMs(0);
    core->setPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(!core->eofReached(), kWait);
  }

  void stopUnloads() {
    auto core = makeCore();
    QSignalSpy loaded(core.get(), &MpvCore::fileLoaded);
    QSignalSpy endedFile(core.get(), &MpvCore::fileEnded);
    core->loadFile(clip_);
    QVERIFY(loaded.wait(kWait));
    core->stop();
    QVERIFY(!core->isFileLoaded());
    QVERIFY(endedFile.wait(kWait));
    QCOMPARE(core->positionMs(), qint64(0));
    QCOMPARE(core->durationMs(), qint64(0));
  }

  void positionReportsWhileEnabled() {
    auto core = makeCore();
    core->setReportInterval(20);
    QSignalSpy reports(core.get(), &MpvCore::positionReport);
    core->setReportsEnabled(true);
    core->loadFile(QDir::tempPath() + "/no such file.mp4");
    core->loadFile(clip_);
    QTRY_VERIFY_WITH_TIMEOUT(reports.count() >= 2, kWait);
    // Only reports of an open file with a known length.
    for (const auto& r : reports) {
      QCOMPARE(r.at(1).toLongLong(), core->durationMs());
      QVERIFY(r.at(0).toLongLong() <= r.at(1).toLongLong());
    }
    core->setReportsEnabled(false);
    reports.clear();
    QVERIFY(!reports.wait(200));
  }

  void missingFileNeverLoads() {
    auto core = makeCore();
    QSignalSpy endedFile(core.get(), &MpvCore::fileEnded);
    core->loadFile(QDir::tempPath() + "/no such file.mp4");
    QVERIFY(endedFile.wait(kWait));
    QVERIFY(!core->isFileLoaded());
    QVERIFY(core->captureFrame().isNull());
  }

  // A list entry that looks like an address is still a (missing) local file.
  void addressIsTakenAsLocalFile() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    auto core = makeCore();
    QSignalSpy endedFile(core.get(), &MpvCore::fileEnded);
    core->loadFile(QStringLiteral("http://127.0.0.1:%1/clip.mp4").arg(server.serverPort()));
    QVERIFY(core->pendingPath().startsWith('/'));
    QVERIFY(endedFile.wait(kWait));
    QVERIFY(!core->isFileLoaded());
    QVERIFY(!server.hasPendingConnections());
    QVERIFY(!server.waitForNewConnection(100));
  }

  void captureAtVideoSize() {
    auto core = makeCore();
    loadPaused(core.get());
    if (QTest::currentTestFailed()) return;
    core->seekMs(1000);
    QTRY_COMPARE_WITH_TIMEOUT(core->positionMs(), qint64(1000), kWait);
    QImage frame;
    QTRY_VERIFY_WITH_TIMEOUT(!(frame = core->captureFrame()).isNull(), kWait);
    QCOMPARE(frame.size(), QSize(160, 120));
  }

  // Offscreen there is no OpenGL: the view draws through the software renderer.
  void softwareViewDrawsPicture() {
    media::MediaView::Config config;
    config.nullAudio = true;
    media::MediaView view(config, nullptr);
    QCOMPARE(view.mode(), media::MediaView::Mode::Software);
    view.resize(320, 240);
    view.show();
    QSignalSpy drawn(&view, &media::MediaView::frameDrawn);
    view.core()->loadFile(clip_);
    QVERIFY(drawn.wait(kWait));
    // The test picture is colourful: most of the view is not black.
    auto litShare = [&view] {
      const QImage shot = view.grab().toImage();
      int lit = 0;
      for (int y = 0; y < shot.height(); y += 8)
        for (int x = 0; x < shot.width(); x += 8)
          if (qGray(shot.pixel(x, y)) > 30) ++lit;
      return lit * 64.0 / (shot.width() * shot.height());
    };
    QTRY_VERIFY_WITH_TIMEOUT(litShare() > 0.5, kWait);

    // Letterbox: a 4:3 picture in a wide view keeps its shape, with black bars at the sides.
    view.resize(480, 120);
    auto barsAndPicture = [&view] {
      const QImage shot = view.grab().toImage();
      auto gray = [&shot](int x) { return qGray(shot.pixel(x, shot.height() / 2)); };
      return gray(10) < 16 && gray(shot.width() - 10) < 16 && gray(shot.width() / 2 - 40) > 30;
    };
    QTRY_VERIFY_WITH_TIMEOUT(barsAndPicture(), kWait);
  }
};

RK_TEST_GUI_MAIN(MpvCoreTest)
#include "MpvCoreTest.moc"
