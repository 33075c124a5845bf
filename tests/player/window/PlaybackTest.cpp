// The player window driving a real mpv core (no video or audio output) on small clips:
// load, pause, stop, seeking, the end-of-file rules, volume and mute, deferred loads and keys.
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QSlider>
#include <QtTest>

#include "media/MediaView.h"
#include "media/MpvApi.h"
#include "player/playlist/PlaylistController.h"
#include "player/window/PlayerTexts.h"
#include "player/window/PlayerWidgets.h"
#include "player/window/TfrmPlova.h"
#include "player/window/TfrmZoom.h"
#include "support/NullMedia.h"
#include "support/RkTest.h"
#include "support/TestClips.h"

using player::TfrmPlova;

namespace {
// Reads the property from the core itself, not from the window's own idea of it. The return code
// is not looked at: if the call fails, the -1 stays, which matches none of the values expected
// below, so a QTRY loop simply asks again.
double mpvDouble(TfrmPlova& w, const char* name) {
  double value = -1;
  media::Mpv()->get_property(w.videoWindow()->core()->handle(), name, MPV_FORMAT_DOUBLE, &value);
  return value;
}
}  // namespace

// Generous: the machine may be busy with other tests.
constexpr int kWait = 20000;

// Each test builds its own window, so only the clip paths are shared between tests. The window's
// own state (Loaded, Paused, Title, CurrentMedia) changes inside the call and is checked at once;
// what mpv does or reports arrives later and is waited for with the QTRY macros.
class PlaybackTest : public QObject {
  Q_OBJECT
  QString folder_;
  QString longClip_;  // 3 s
  QString shortA_;    // 1 s
  QString shortB_;    // 1 s

  // A window whose reports come every 50 ms.
  std::unique_ptr<TfrmPlova> makeWindow() {
    auto w = std::make_unique<TfrmPlova>();
    w->setReportInterval(50);
    return w;
  }

 private slots:
  void initTestCase() {
    // Comes before the first window, so that no core is created without it.
    rktest::UseNullMedia();
    // Has no trailing slash: paths below are joined with "/", unlike the folder given to
    // PlaylistController, which ends in one.
    folder_ = QDir::tempPath() + "/clips";
    longClip_ = rktest::makeClip(folder_, "long clip.mp4", 3);
    shortA_ = rktest::makeClip(folder_, "a.avi", 1);
    shortB_ = rktest::makeClip(folder_, "b.mp4", 1);
    // An empty path means that the clip was not made. Qt Test runs no test function once
    // initTestCase has failed, so the tests can rely on all three clips.
    QVERIFY(!longClip_.isEmpty() && !shortA_.isEmpty() && !shortB_.isEmpty());
  }

  void loadPlaysAndReports() {
    auto w = makeWindow();
    QCOMPARE(w->Title(), QString(player::kIdleTitle));
    w->OpenAndPlay(longClip_, false);
    QVERIFY(w->Loaded());
    QVERIFY(!w->Paused());
    QCOMPARE(w->CurrentMedia(), longClip_);
    QCOMPARE(w->Title(), QStringLiteral("Reelkeep Player - long clip"));
    // The length is known only after mpv has opened the file: 3 s become a maximum of 3000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(w->progressBar()->maximum(), qint64(3000), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(w->progressBar()->position() > 0, kWait);
    // Only the length is compared, as the position before the slash keeps moving.
    QVERIFY(w->ClockText().endsWith(" / 00:00:03"));
  }

  void pauseToggles() {
    auto w = makeWindow();
    w->EzRgnBtn3Click();  // inactive: nothing
    QVERIFY(!w->Paused());
    w->OpenAndPlay(longClip_, false);
    // The pause below is meant for a file mpv has already opened; Loaded() alone is true before
    // that.
    QTRY_VERIFY_WITH_TIMEOUT(w->videoWindow()->core()->isFileLoaded(), kWait);
    w->EzRgnBtn3Click();
    QVERIFY(w->Paused());
    // Paused() flips with the click, while the core follows in its own time, hence the wait here
    // and none above.
    QTRY_VERIFY_WITH_TIMEOUT(w->videoWindow()->core()->isPaused(), kWait);
    w->EzRgnBtn1Click();  // Play resumes a paused file
    QVERIFY(!w->Paused());
    w->EzRgnBtn3Click();
    w->EzRgnBtn3Click();  // Pause again resumes
    QVERIFY(!w->Paused());
    QTRY_VERIFY_WITH_TIMEOUT(!w->videoWindow()->core()->isPaused(), kWait);
  }

  void stopKeepsCurrentMediaAndPlayRestarts() {
    auto w = makeWindow();
    // Stop while idle changes nothing, not even the display.
    w->DSTrackBar1Timer(5000, 10000);
    // The clock was set to a non-zero value first, so a Stop that reset the display would show up
    // in the next check.
    w->EzRgnBtn2Click();
    QCOMPARE(w->ClockText(), QStringLiteral("00:00:05 / 00:00:10"));

    // Opened as a single file so that the checks after Stop can see the flag being cleared; Play
    // then reloads the same path under the playlist rule.
    w->OpenAndPlay(longClip_, true);
    // Waits for some progress, otherwise the position of 0 after Stop would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(w->progressBar()->position() > 0, kWait);
    w->EzRgnBtn2Click();
    QVERIFY(!w->Loaded() && !w->Paused() && !w->SingleFile());
    QCOMPARE(w->Title(), QString(player::kIdleTitle));
    QCOMPARE(w->ClockText(), QString(player::kClockZero));
    QCOMPARE(w->progressBar()->position(), qint64(0));
    QCOMPARE(w->CurrentMedia(), longClip_);
    QTRY_VERIFY_WITH_TIMEOUT(!w->videoWindow()->core()->isFileLoaded(), kWait);

    w->EzRgnBtn1Click();
    QVERIFY(w->Loaded());
    QVERIFY(!w->SingleFile());
    QCOMPARE(w->Title(), QStringLiteral("Reelkeep Player - long clip"));
    QTRY_VERIFY_WITH_TIMEOUT(w->videoWindow()->core()->isFileLoaded(), kWait);
  }

  // Play with a missing file still claims to play; Stop brings the window back.
  void playMissingFile() {
    auto w = makeWindow();
    w->SetCurrentMedia(folder_ + "/gone.mp4");
    w->EzRgnBtn1Click();
    // Loaded is set without waiting for mpv to find the file, and the title comes from the path
    // alone: "gone.mp4" gives "gone".
    QVERIFY(w->Loaded());
    QCOMPARE(w->Title(), QStringLiteral("Reelkeep Player - gone"));
    w->EzRgnBtn2Click();
    QVERIFY(!w->Loaded());
    // Play with nothing to play stays idle.
    w->SetCurrentMedia(QString());
    w->EzRgnBtn1Click();
    QVERIFY(!w->Loaded());
    QCOMPARE(w->Title(), QString(player::kIdleTitle));
  }

  void seekToClickedFraction() {
    auto w = makeWindow();
    auto* bar = w->seekPanel();
    // The click is turned into a fraction of the panel's width, so the width is fixed to make the
    // numbers below come out even.
    bar->resize(600, 17);
    w->progressBar()->setPosition(50);
    w->TranPanel1MouseUp(Qt::LeftButton, 300);  // idle: back to 0
    QCOMPARE(w->progressBar()->position(), qint64(0));

    w->OpenAndPlay(longClip_, false);
    QTRY_COMPARE_WITH_TIMEOUT(w->progressBar()->maximum(), qint64(3000), kWait);
    w->EzRgnBtn3Click();  // hold still so the position can be checked
    // Sets the width again just before the clicks, because the result depends on it: 450 / 600 of
    // 3000 ms is 2250 ms.
    bar->resize(600, 17);
    w->TranPanel1MouseUp(Qt::RightButton, 450);  // other buttons: nothing
    QVERIFY(w->progressBar()->position() < 2000);
    w->TranPanel1MouseUp(Qt::LeftButton, 450);
    QCOMPARE(w->progressBar()->position(), qint64(2250));
    // The bar shows the requested position at once, the core the one it reached after the seek, so
    // 40 ms of difference are allowed.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(w->videoWindow()->core()->positionMs() - 2250) <= 40, kWait);
    // The clock shows whole seconds: 2250 ms reads as 00:00:02.
    QTRY_VERIFY_WITH_TIMEOUT(w->ClockText().startsWith("00:00:02 / "), kWait);
  }

  void endOfSingleFileStops() {
    auto w = makeWindow();
    // The unsupported text file is passed over and the clip after it is taken, so its place in the
    // drop doesn't matter.
    w->AcceptFiles({folder_ + "/notes.txt", shortA_});
    QVERIFY(w->SingleFile());
    QVERIFY(w->Loaded());
    // Nobody calls Stop here: reaching the end of the 1 s clip is what clears Loaded.
    QTRY_VERIFY_WITH_TIMEOUT(!w->Loaded(), kWait);
    QCOMPARE(w->Title(), QString(player::kIdleTitle));
    QVERIFY(w->BarsVisible());
    QVERIFY(!w->IsMaximized());
    QCOMPARE(w->CurrentMedia(), shortA_);
  }

  // Not a single file and no playlist: Stop at the end.
  void endWithEmptyPlaylistStops() {
    auto w = makeWindow();
    playlist::PlaylistController list(*w, QDir::tempPath() + "/");
    w->setHooks({&list, {}, {}, {}, {}, {}});
    // The false sends the end of the file to the playlist rule instead of the single-file rule.
    w->OpenAndPlay(shortB_, false);
    QTRY_VERIFY_WITH_TIMEOUT(!w->Loaded(), kWait);
  }

  void endAdvancesThroughPlaylist() {
    auto w = makeWindow();
    playlist::PlaylistController list(*w, QDir::tempPath() + "/");
    list.model().setEntries({shortA_, shortB_});
    w->setHooks({&list, {}, {}, {}, {}, {}});
    w->OpenAndPlay(shortA_, false);
    // The first clip has to play out before the list moves from entry 0 to entry 1.
    QTRY_COMPARE_WITH_TIMEOUT(w->CurrentMedia(), shortB_, kWait);
    QVERIFY(w->Loaded());
    QCOMPARE(w->Title(), QStringLiteral("Reelkeep Player - b"));
    // The last entry ends: Stop.
    QTRY_VERIFY_WITH_TIMEOUT(!w->Loaded(), kWait);
    QCOMPARE(w->CurrentMedia(), shortB_);
  }

  // A file that is not in the list stays at its end; the check repeats without effect.
  void endOfFileNotInPlaylistStaysAtEnd() {
    auto w = makeWindow();
    playlist::PlaylistController list(*w, QDir::tempPath() + "/");
    // The playing clip is left out on purpose. Were the end to fall back on the first entry,
    // CurrentMedia would become shortB_ and the last check would fail.
    list.model().setEntries({shortB_, folder_ + "/missing.mp4"});
    w->setHooks({&list, {}, {}, {}, {}, {}});
    w->OpenAndPlay(shortA_, false);
    // The core keeps the file open at its end, so the window can stay loaded with the bar at its
    // maximum.
    QTRY_VERIFY_WITH_TIMEOUT(w->videoWindow()->core()->eofReached(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(w->progressBar()->position(), w->progressBar()->maximum(), kWait);
    QVERIFY(w->Loaded());
    QCOMPARE(w->CurrentMedia(), shortA_);
  }

  void volumeAndMute() {
    auto w = makeWindow();
    QCOMPARE(w->VolumePosition(), 1000);
    // mpv cubes its volume to get the amplitude, hence the cube root. For position 1000 the
    // amplitude is 10^(-2499/2000), about 0.056, which gives an mpv volume of about 38.3.
    QTRY_VERIFY_WITH_TIMEOUT(
        qAbs(mpvDouble(*w, "volume") - 100 * std::cbrt(std::pow(10, -2499 / 2000.0))) < 0.01,
        kWait);
    // With a width of 67, a click at x = 67 is the full fraction and gives 10000.
    w->volumeBar()->resize(67, 26);
    w->TrackBar1MouseUp(Qt::RightButton, 10);
    QCOMPARE(w->VolumePosition(), 1000);
    w->TrackBar1MouseUp(Qt::LeftButton, 67);
    QCOMPARE(w->VolumePosition(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(mpvDouble(*w, "volume"), 100.0, kWait);
    // Already at the top, so the step up is cut off at 10000; the step down then takes 100 off.
    w->FormMouseWheelUp();
    QCOMPARE(w->VolumePosition(), 10000);
    w->FormMouseWheelDown();
    QCOMPARE(w->VolumePosition(), 9900);

    // Mute stores the current level before going to 0, and the second click restores it from
    // there.
    w->Mute1Click();
    QCOMPARE(w->VolumePosition(), 0);
    QCOMPARE(w->MutedVolume(), 9900);
    QVERIFY(!w->mutedPicture()->isHidden() && w->soundOnPicture()->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(mpvDouble(*w, "volume"), 0.0, kWait);
    w->Mute1Click();
    QCOMPARE(w->VolumePosition(), 9900);
    QVERIFY(w->mutedPicture()->isHidden() && !w->soundOnPicture()->isHidden());

    // Dragged down to 0 shows the muted picture; Mute then brings back the remembered level.
    w->SetVolumePosition(0);
    QVERIFY(!w->mutedPicture()->isHidden());
    // Setting the position to 0 directly did not overwrite the stored 9900, so there is still a
    // level to return to.
    w->Mute1Click();
    QCOMPARE(w->VolumePosition(), 9900);
  }

  void muteAtZeroBeforeAnyMute() {
    auto w = makeWindow();
    w->SetVolumePosition(0);
    w->Mute1Click();
    // No level was ever stored, so unmuting leaves the position at 0, yet the pictures switch to
    // sound on: they follow the mute state here, not the level.
    QCOMPARE(w->VolumePosition(), 0);
    QVERIFY(!w->soundOnPicture()->isHidden());
    QVERIFY(w->mutedPicture()->isHidden());
    // Steps down at the lower limit must not go negative.
    for (int i = 0; i < 3; ++i) w->FormMouseWheelDown();
    QCOMPARE(w->VolumePosition(), 0);
  }

  void deferredLoadTakesLastPath() {
    auto w = makeWindow();
    w->DeferredLoad(shortA_);
    w->DeferredLoad(longClip_);  // within 200 ms: replaces the path
    // The load waits for a timer, so nothing has happened yet when the calls return.
    QVERIFY(!w->Loaded());
    QTRY_VERIFY_WITH_TIMEOUT(w->Loaded(), kWait);
    QCOMPARE(w->CurrentMedia(), longClip_);
    QVERIFY(!w->SingleFile());
  }

  void deferredLoadOfMissingOrEmptyDoesNothing() {
    auto w = makeWindow();
    w->DeferredLoad(folder_ + "/missing.mp4");
    w->HandleParameter(folder_ + "/notes.txt");  // ignored
    QCOMPARE(w->Edit2(), folder_ + "/missing.mp4");
    // A later accepted parameter that exists is loaded instead.
    w->HandleParameter(shortB_);
    QCOMPARE(w->Edit2(), shortB_);
    QTRY_VERIFY_WITH_TIMEOUT(w->Loaded(), kWait);
    QCOMPARE(w->CurrentMedia(), shortB_);
    // The timers' steps, run by hand: nothing for an empty path or a missing file.
    auto w2 = makeWindow();
    // Needs a fresh window, since the first one is loaded by now. The single check at the end
    // covers both the empty and the missing path.
    w2->SetEdit2(QString());
    w2->Timer7Timer();
    w2->Timer8Timer();
    w2->SetEdit2(folder_ + "/missing.mp4");
    w2->Timer7Timer();
    w2->Timer8Timer();
    QVERIFY(!w2->Loaded());
  }

  // A drop of unsupported files replays what Edit2 already held, as a single file.
  void dropOfTextReplaysEdit2() {
    auto w = makeWindow();
    w->SetEdit2(shortA_);
    // With no usable file in the drop, Edit2 keeps its old path, and that is what gets played.
    w->AcceptFiles({folder_ + "/notes.txt"});
    QVERIFY(w->Loaded());
    QVERIFY(w->SingleFile());
    QCOMPARE(w->CurrentMedia(), shortA_);
  }

  // Drops onto the window play regular files of any path length; a folder named like a clip is
  // passed over (what Edit2 held plays again).
  void dropTakesRegularFilesOnly_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("takesDropped");
    QTest::newRow("folder named like a clip") << "folder" << false;
    QTest::newRow("path beyond 254 characters") << "long" << true;
  }
  void dropTakesRegularFilesOnly() {
    QFETCH(QString, kind);
    QFETCH(bool, takesDropped);
    QString dropped;
    if (kind == "folder") {
      dropped = folder_ + "/album.mp4";
      QVERIFY(QDir().mkpath(dropped));
      // QFile::copy refuses to overwrite, so a copy left by an earlier run counts as success.
      QVERIFY(QFile::copy(shortB_, dropped + "/inside.mp4") ||
              QFileInfo::exists(dropped + "/inside.mp4"));
    } else {
      // Each folder name stays short enough for usual file systems while the sum does not: these
      // two with their slashes and "/long.mp4" add 271 characters to folder_.
      const QString deep = folder_ + "/" + QString(130, 'd') + "/" + QString(130, 'e');
      QVERIFY(QDir().mkpath(deep));
      dropped = deep + "/long.mp4";
      QVERIFY(QFile::copy(shortB_, dropped) || QFileInfo::exists(dropped));
      QVERIFY(dropped.size() > 254);
    }
    auto w = makeWindow();
    // Gives the refused drop something recognisable to fall back on: CurrentMedia then tells which
    // of the two paths was played.
    w->SetEdit2(shortA_);
    w->AcceptFiles({dropped});
    QVERIFY(w->Loaded());
    QCOMPARE(w->CurrentMedia(), takesDropped ? dropped : shortA_);
    // The deferred load (command line, second start) passes over a folder as well.
    auto w2 = makeWindow();
    w2->SetEdit2(dropped);
    // Runs the timer's step directly, so the result can be checked without waiting.
    w2->Timer8Timer();
    QCOMPARE(w2->Loaded(), takesDropped);
  }

  void zoomRule() {
    auto w = makeWindow();
    w->Zoom1Click();  // idle: nothing (no modal window)
    w->OpenAndPlay(longClip_, false);
    w->zoomWindow()->setValue(50);
    // mpv's video-zoom is a base-2 logarithm: 50 gives 1, twice the size, and 75 further down
    // gives 2, four times the size.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(mpvDouble(*w, "video-zoom") - 1.0) < 1e-6, kWait);
    // Not remembered: the next load starts unzoomed.
    w->OpenAndPlay(longClip_, false);
    QCOMPARE(w->zoomWindow()->value(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(mpvDouble(*w, "video-zoom"), 0.0, kWait);
    // Remembered: kept for the next file.
    w->zoomWindow()->rememberBox()->setChecked(true);
    w->zoomWindow()->setValue(75);
    w->OpenAndPlay(shortB_, false);
    QCOMPARE(w->zoomWindow()->value(), 75);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(mpvDouble(*w, "video-zoom") - 2.0) < 1e-6, kWait);
  }

  void fullScreenNeedsLoaded() {
    auto w = makeWindow();
    w->show();
    w->btFullScreenClick();
    QVERIFY(w->BarsVisible());
    QVERIFY(!w->IsMaximized());
    w->OpenAndPlay(longClip_, false);
    w->btFullScreenClick();
    QVERIFY(!w->BarsVisible());
    QVERIFY(w->IsMaximized());
    // Stop keeps full screen.
    w->EzRgnBtn2Click();
    QVERIFY(w->IsMaximized());
    // Stop cleared Loaded, and the full-screen button needs a loaded file to leave full screen as
    // well, so playback is started again first.
    w->EzRgnBtn1Click();
    w->btFullScreenClick();
    QVERIFY(w->BarsVisible());
    QVERIFY(!w->IsMaximized());
  }

  void shortcutsWhileActive() {
    auto w = makeWindow();
    w->show();
    w->activateWindow();
    // Shortcuts count only while this window is the active one, so the test can't go on before
    // that.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // The focus on the check box makes no difference.
    auto* box = w->findChild<QCheckBox*>("CheckBox2fffffffff");
    box->setFocusPolicy(Qt::StrongFocus);
    box->setFocus();
    // Pressed without a release, so the key counts as held: two polls add 100 each, from 1000 to
    // 1200.
    QTest::keyPress(box, Qt::Key_Up);
    w->Timer9Timer();
    w->Timer9Timer();
    QCOMPARE(w->VolumePosition(), 1200);  // held: repeats at every poll
    QTest::keyRelease(box, Qt::Key_Up);
    w->Timer9Timer();
    QCOMPARE(w->VolumePosition(), 1200);
    QVERIFY(!box->isChecked());  // Space never reached the box
    // Space would normally toggle a focused check box; the unchanged tick shows that the key was
    // kept from it.
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(!box->isChecked());

    w->SetCurrentMedia(longClip_);
    // Pressed and released before the poll, yet it still takes effect: a short press is kept until
    // Timer9Timer next runs.
    QTest::keyClick(w.get(), Qt::Key_P);
    w->Timer9Timer();
    QVERIFY(w->Loaded());
    QTest::keyClick(w.get(), Qt::Key_M);
    w->Timer9Timer();
    QCOMPARE(w->VolumePosition(), 0);
    QTest::keyClick(w.get(), Qt::Key_S);
    w->Timer9Timer();
    QVERIFY(!w->Loaded());
  }

  void shortcutsIgnoredWhenAnotherWindowIsInFront() {
    auto w = makeWindow();
    w->show();
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!w->isActiveWindow());
    // The key goes to the window in front. Had the poll taken it for a shortcut, Mute would have
    // brought the volume to 0.
    QTest::keyClick(&other, Qt::Key_M);
    w->Timer9Timer();
    QCOMPARE(w->VolumePosition(), 1000);
  }

  void showPlaylistSelectsCurrent() {
    auto w = makeWindow();
    playlist::PlaylistController list(*w, QDir::tempPath() + "/");
    list.model().setEntries({shortA_, shortB_});
    int shown = 0;
    // The second hook is the one that shows the playlist; here it only counts its calls.
    w->setHooks({&list, [&shown] { ++shown; }, {}, {}, {}, {}});
    w->SetCurrentMedia(shortB_);
    w->EzRgnBtn6Click();
    QCOMPARE(shown, 1);
    // The entry is found by the current path, although nothing is loaded: shortB_ is at index 1.
    QCOMPARE(list.SelectedIndex(), 1);
  }

  // Every control of the table is there under its name; every button shows its hint and
  // carries an accessible name.
  void controlsAndHints() {
    auto w = makeWindow();
    const QList<QPair<QString, QString>> hinted{
        {"EzRgnBtn4", "Previous (PgDown on Keyboard)"},
        {"EzRgnBtn1", "Play (P on Keyboard)"},
        {"EzRgnBtn3", "Pause (Space on Keyboard)"},
        {"EzRgnBtn2", "Stop (S on Keyboard)"},
        {"EzRgnBtn8", "Next (PgUp on Keyboard)"},
        {"EzRgnBtn6", "Show Playlist (L on Keyboard)"},
        {"EzRgnBtn5", "Full Screen (F on Keyboard)"},
        {"TrackBar1",
         "M on Keyboard for Mute,\nmouse wheel or Up - Down\narrow keys on Keyboard\nfor "
         "volume control"},
        {"CheckBox2fffffffff", "Subtitle file must have\nsame name as video file name"}};
    for (const auto& [name, hint] : hinted) {
      auto* widget = w->findChild<QWidget*>(name);
      // Returns from the test when the name is not found, so the next line never uses a null
      // pointer.
      QVERIFY2(widget, qPrintable(name));
      QCOMPARE(widget->toolTip(), hint);
    }
    for (const char* name : {"GsWndCaptionPanel1", "Panel1", "RKPlayer", "Panel2", "QProgressBar1",
                             "TranPanel1", "Label1", "EzRgnBtn7", "EzRgnBtn11", "PopupMenu1"})
      QVERIFY2(w->findChild<QObject*>(name), name);
    // Goes over all picture buttons, so one added later without a hint or an accessible name fails
    // here even if it is missing from the table.
    for (auto* button : w->findChildren<player::PictureButton*>()) {
      QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
      QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->objectName()));
    }
    QCOMPARE(w->ClockText(), QString(player::kClockZero));
    QCOMPARE(w->VolumePosition(), 1000);
    QVERIFY(w->mutedPicture()->isHidden());
    QCOMPARE(w->minimumSize(), QSize(718, 556));
    QStringList menu;
    // Separators have no useful text, so they are written as "-" to have their places compared
    // too.
    for (QAction* a : w->popupMenu()->actions()) menu << (a->isSeparator() ? "-" : a->text());
    QCOMPARE(menu, (QStringList{"Associate With Supported File Types", "-", "Pan and scan", "-",
                                "Fullscreen"}));
  }

  void subtitleBoxCallsHook() {
    auto w = makeWindow();
    QList<bool> calls;
    // The fourth hook receives the new state of the box. There is no playlist here, as none of
    // these calls plays anything.
    w->setHooks({nullptr, {}, {}, [&calls](bool on) { calls << on; }, {}, {}});
    w->SetSubtitlesTicked(false);  // unchanged: no call
    w->SetSubtitlesTicked(true);
    // Comparing the whole list also proves that the hook ran exactly once.
    QCOMPARE(calls, QList<bool>{true});
    QVERIFY(w->SubtitlesTicked());
  }
};

RK_TEST_GUI_MAIN(PlaybackTest)
#include "PlaybackTest.moc"
