// The player's windows wired in start-up order: what the settings file and default.txt give the
// window at creation and first show, a file on the command line, and what the shutdown leaves.
#include <QApplication>
#include <QtTest>

#include "media/MediaView.h"
#include "player/playlist/PlaylistController.h"
#include "player/playlist/PlaylistText.h"
#include "player/playlist/TfrmPlaylist.h"
#include "player/startup/PlayerSettings.h"
#include "player/window/PlayerProgram.h"
#include "player/window/TfrmPlova.h"
#include "support/ClippedTexts.h"
#include "support/NullMedia.h"
#include "support/RkTest.h"
#include "support/TestClips.h"

// Generous: the machine may be busy with other tests.
constexpr int kWait = 20000;

class ProgramTest : public QObject {
  Q_OBJECT
  QString clipA_, clipB_;
  int run_ = 0;

  QString freshFolder() {
    const QString folder = QDir::tempPath() + QStringLiteral("/data%1/").arg(++run_);
    QDir().mkpath(folder);
    return folder;
  }

 private slots:
  void initTestCase() {
    rktest::UseNullMedia();
    clipA_ = rktest::makeClip(QDir::tempPath() + "/clips", "a.mp4", 1);
    clipB_ = rktest::makeClip(QDir::tempPath() + "/clips", "b.mp4", 1);
    QVERIFY(!clipA_.isEmpty() && !clipB_.isEmpty());
  }

  // Every caption of the player and its playlist is shown whole, also with a long non-Latin
  // file name loaded.
  void textsFit() {
    player::PlayerProgram program({}, freshFolder());
    program.show();
    const QString longName = QString("视频标题").repeated(20) + ".mp4";
    QVERIFY(QFile::copy(clipA_, QDir::tempPath() + "/clips/" + longName));
    program.window().OpenAndPlay(QDir::tempPath() + "/clips/" + longName, true);
    program.window().EzRgnBtn6Click();  // the playlist
    QVERIFY(QTest::qWaitForWindowExposed(&program.playlistWindow()));
    for (QWidget* w : {static_cast<QWidget*>(&program.window()),
                       static_cast<QWidget*>(&program.playlistWindow())}) {
      const QStringList clipped = rktest::ClippedTexts(w);
      QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join('\n')));
    }
  }

  void settingsAndListAtStart() {
    const QString folder = freshFolder();
    auto settings = startup::PlayerSettings::InFolder(folder);
    QVERIFY(settings.SetVolume(2500));
    QVERIFY(settings.SetPosition(1));
    QVERIFY(playlist::WritePlaylistFile(folder + "default.txt", {clipA_, clipB_}));

    player::PlayerProgram program({}, folder);
    QCOMPARE(program.window().CurrentMedia(), clipB_);  // the saved selection
    QVERIFY(!program.window().Loaded());                // nothing plays by itself
    QVERIFY(QFileInfo::exists(folder + "SubEnabled.reg"));
    QVERIFY(QFileInfo::exists(folder + "SubDisabled.reg"));
    QCOMPARE(program.window().VolumePosition(), 1000);
    program.show();
    QCOMPARE(program.window().VolumePosition(), 2500);
    QVERIFY(!program.window().SubtitlesTicked());

    // Shutdown writes the volume, the selection and the list, and removes the subtitle files.
    program.window().SetVolumePosition(4000);
    program.playlist().model().select(0);
    program.playlist().model().append(clipA_);
    QVERIFY(program.window().close());
    QCOMPARE(settings.Volume(), 4000);
    QCOMPARE(settings.Position(), 0);
    QStringList saved;
    QVERIFY(playlist::ReadPlaylistFile(folder + "default.txt", &saved));
    QCOMPARE(saved, (QStringList{clipA_, clipB_, clipA_}));
    QVERIFY(!QFileInfo::exists(folder + "SubEnabled.reg"));
    QVERIFY(!QFileInfo::exists(folder + "SubDisabled.reg"));
  }

  // A file on the command line plays at once as a single file, then again from the start
  // after the first show, as a playlist-rule file.
  void fileOnCommandLine() {
    const QString folder = freshFolder();
    player::PlayerProgram program({QDir::tempPath() + "/notes.txt", clipA_}, folder);
    QVERIFY(!program.window().Loaded());  // the first parameter is not a media file
    QCOMPARE(program.window().Edit2(), clipA_);

    player::PlayerProgram second({clipB_, QDir::tempPath() + "/notes.txt"}, freshFolder());
    QVERIFY(second.window().Loaded());
    QVERIFY(second.window().SingleFile());
    second.show();
    QCOMPARE(second.window().Title(),
             QStringLiteral("Reelkeep Player - use Playlist button or drag-drop file from "
                            "Explorer at player window"));
    QTRY_VERIFY_WITH_TIMEOUT(second.window().Loaded() && !second.window().SingleFile(), kWait);
    QCOMPARE(second.window().CurrentMedia(), clipB_);
  }

  void closeKeptOpenWhenTheListCannotBeWritten() {
    const QString folder = freshFolder();
    player::PlayerProgram program({}, folder);
    program.show();
    // default.txt cannot be written: a folder stands in its place.
    QVERIFY(QDir().mkpath(folder + "default.txt"));
    QTimer::singleShot(0, [] {
      // Dismiss the error box.
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMessageBox")) w->close();
    });
    QTimer::singleShot(200, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMessageBox")) w->close();
    });
    QVERIFY(!program.window().close());
    QVERIFY(program.window().isVisible());
  }
};

RK_TEST_GUI_MAIN(ProgramTest)
#include "ProgramTest.moc"
