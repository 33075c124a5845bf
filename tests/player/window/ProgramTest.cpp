// The player's windows wired in start-up order: what the settings file and default.txt give the
// window at creation and first show, a file on the command line, and what the shutdown leaves.
#include <QApplication>
#include <QtTest>

#include "media/MediaView.h"
#include "media/MpvApi.h"
#include "media/MpvCore.h"
#include "player/playlist/PlaylistController.h"
#include "player/playlist/PlaylistText.h"
#include "player/playlist/TfrmPlaylist.h"
#include "player/startup/PlayerSettings.h"
#include "player/window/PlayerProgram.h"
#include "player/window/PlayerWidgets.h"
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

  void subtitleBesideTheVideo_data() {
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Autoload ticked: the cue") << true << "Hello from English";
    QTest::newRow("not ticked: none") << false << "";
  }

  // A downloaded video with its first subtitle as "<name>.srt" beside it (as the Download panel
  // writes it): with "Autoload Subtitles on Play start" ticked, mpv shows its cue.
  void subtitleBesideTheVideo() {
    QFETCH(bool, ticked);
    QFETCH(QString, shown);
    const QString folder = freshFolder();
    const QString clip = rktest::makeClip(folder, "Sub page.mp4", 3);
    QVERIFY(!clip.isEmpty());
    QFile srt(folder + "Sub page.srt");
    QVERIFY(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:00,000 --> 00:00:03,000\nHello from English\n\n");
    srt.close();
    player::PlayerProgram program({}, freshFolder());
    program.show();
    // The box as the user leaves it: the switch runs (an earlier row's choice is stored
    // beyond the data folder).
    program.window().SetSubtitlesTicked(!ticked);
    program.window().SetSubtitlesTicked(ticked);
    QCOMPARE(program.window().SubtitlesTicked(), ticked);
    program.window().OpenAndPlay(clip, true);
    QTRY_VERIFY_WITH_TIMEOUT(program.window().videoWindow()->core()->isFileLoaded(), kWait);
    auto subText = [&] {
      mpv_node node{};
      QString text;
      if (media::Mpv()->get_property(program.window().videoWindow()->core()->handle(), "sub-text",
                                     MPV_FORMAT_NODE, &node) >= 0) {
        if (node.format == MPV_FORMAT_STRING) text = QString::fromUtf8(node.u.string);
        media::Mpv()->free_node_contents(&node);
      }
      return text;
    };
    if (ticked) {
      QTRY_COMPARE_WITH_TIMEOUT(subText(), shown, kWait);
    } else {
      // Well into the cue's time, nothing is shown.
      QTRY_VERIFY_WITH_TIMEOUT(program.window().progressBar()->position() > 500, kWait);
      QCOMPARE(subText(), shown);
    }
  }
};

RK_TEST_GUI_MAIN(ProgramTest)
#include "ProgramTest.moc"
