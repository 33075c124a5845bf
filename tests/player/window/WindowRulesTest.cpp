/*
 * Checks the player window's calculations and decisions by calling them with plain values, with no
 * window shown. Most are functions whose result depends on the arguments alone, so a table row or
 * a single call settles a case. EnlargeOrRestore and ToggleMute need something remembered between
 * calls, and the caller holds it: the tests pass in the saved bounds, the enlarged flag or the
 * muted volume and carry them to the next call. ShortcutKeys keeps its own state instead, so the
 * order of press, release and poll decides what its tests see.
 */
#include <QtTest>

#include "player/window/PlayerTexts.h"
#include "player/window/ShortcutKeys.h"
#include "player/window/WindowRules.h"
#include "support/RkTest.h"

using namespace player;

class WindowRulesTest : public QObject {
  Q_OBJECT
 private slots:
  void formatClock_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    QTest::newRow("59 s") << qint64(59) << "00:00:59";
    QTest::newRow("one minute") << qint64(60) << "00:01:00";
    // 3725 is 1 × 3600 + 2 × 60 + 5, which gives 01:02:05.
    QTest::newRow("3725 s") << qint64(3725) << "01:02:05";
    QTest::newRow("just under ten hours") << qint64(35999) << "09:59:59";
    QTest::newRow("ten hours") << qint64(36000) << "10:00:00";
    // The hours have at least two digits and grow to three here; they neither wrap at a day nor
    // stop at 99.
    QTest::newRow("100 hours") << qint64(360000) << "100:00:00";
  }
  void formatClock() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(FormatClock(seconds), text);
  }

  // Both arguments are milliseconds. 59999 stays at 59 seconds and 3725999 at 3725 seconds, where
  // rounding would show 00:01:00 and 01:02:06.
  void timeDisplayTruncatesMilliseconds() {
    QCOMPARE(TimeDisplay(0, 0), QString(kClockZero));
    QCOMPARE(TimeDisplay(59999, 3725999), QStringLiteral("00:00:59 / 01:02:05"));
  }

  void titleName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "/home/u/Videos/clip.mp4"
                           << "clip";
    QTest::newRow("several dots") << "/home/u/clip.final.mp4"
                                  << "clip.final";
    // Without a dot the name is empty, not the whole file name, and a dot in a folder's name does
    // not count as one.
    QTest::newRow("no dot") << "/home/u/README"
                            << "";
    QTest::newRow("dot in folder only") << "/home/u/my.videos/README"
                                        << "";
    QTest::newRow("spaces and unicode") << "/tmp/été à la mer.mkv"
                                        << "été à la mer";
    // The only dot is the first character, so nothing is left in front of it.
    QTest::newRow("leading dot") << "/tmp/.hidden"
                                 << "";
    // The limit applies to the name without folder and extension: 300 letters become 255.
    QTest::newRow("long name cut at 255")
        << QString("/tmp/") + QString(300, 'a') + ".avi" << QString(255, 'a');
  }
  void titleName() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(TitleName(path), name);
  }

  void playingTitle() {
    QCOMPARE(PlayingTitle("/v/clip.final.mp4"), QStringLiteral("Reelkeep Player - clip.final"));
    // An empty name still leaves the separator and its trailing space in the title.
    QCOMPARE(PlayingTitle("/v/noext"), QStringLiteral("Reelkeep Player - "));
  }

  void supportedExtensions() {
    QCOMPARE(SupportedExtensions().size(), 17);
    QCOMPARE(SupportedExtensions().first(), QStringLiteral(".avi"));
    QCOMPARE(SupportedExtensions().last(), QStringLiteral(".m4a"));
    // The filter lists the same extensions in the same order.
    QString filter = "Media Files|";
    // Each extension is followed by a semicolon, the last one too, so the expected text runs from
    // "*.avi;" to "*.m4a;".
    for (const QString& e : SupportedExtensions()) filter += "*" + e + ";";
    QCOMPARE(QString(kMediaFilter), filter);
    // Case is ignored, and what counts is the file name's last extension with its dot: a bare
    // "mp4", a folder called "a.mp4" and "b.mp4.bak" are all refused below.
    QVERIFY(IsSupportedFile("/a/B.MP4"));
    QVERIFY(IsSupportedFile("/a/b.rmvb"));
    QVERIFY(!IsSupportedFile("/a/b.txt"));
    QVERIFY(!IsSupportedFile("/a/mp4"));
    QVERIFY(!IsSupportedFile("/a.mp4/readme"));
    QVERIFY(!IsSupportedFile("/a/b.mp4.bak"));
  }

  // No value means the window keeps its bounds. The true flag, the screen's full width or its full
  // height is each enough alone to bring back the normal size, centred: left 640 - 359 = 281, top
  // 512 - 278 = 234.
  void idleGeometry() {
    const QSize screen(1280, 1024), normal(718, 556);
    QCOMPARE(IdleGeometry(QRect(10, 10, 800, 600), false, screen, normal), std::nullopt);
    const QRect centred(1280 / 2 - 718 / 2, 1024 / 2 - 556 / 2, 718, 556);
    QCOMPARE(IdleGeometry(QRect(0, 0, 800, 600), true, screen, normal), centred);
    QCOMPARE(IdleGeometry(QRect(0, 0, 1280, 600), false, screen, normal), centred);
    QCOMPARE(IdleGeometry(QRect(0, 0, 800, 1024), false, screen, normal), centred);
  }

  // The result carries the new bounds, the new enlarged flag and, only when enlarging, the old
  // bounds for the caller to save.
  void enlargeOrRestore() {
    const QSize screen(1280, 1024);
    const QRect work(0, 30, 1280, 994);
    // Enlarge saves the old bounds and fills the work area.
    auto r = EnlargeOrRestore(QRect(100, 100, 718, 556), screen, work, QRect(), false);
    QVERIFY(r);
    QCOMPARE(r->geometry, work);
    QCOMPARE(r->saveRestore, std::optional<QRect>(QRect(100, 100, 718, 556)));
    QVERIFY(r->enlarged);
    // Spanning the screen's width restores (before any enlargement: the empty bounds).
    r = EnlargeOrRestore(QRect(0, 30, 1280, 994), screen, work, QRect(100, 100, 718, 556), false);
    QVERIFY(r);
    QCOMPARE(r->geometry, QRect(100, 100, 718, 556));
    // Restoring hands back nothing to save, so the caller's saved bounds stay as they were.
    QCOMPARE(r->saveRestore, std::nullopt);
    QVERIFY(!r->enlarged);
    // The width alone makes this a restore, although the height is 700 and the flag is false.
    r = EnlargeOrRestore(QRect(0, 0, 1280, 700), screen, work, QRect(), false);
    QCOMPARE(r->geometry, QRect());
    // Wider than the screen: nothing.
    QCOMPARE(EnlargeOrRestore(QRect(0, 0, 1400, 700), screen, work, QRect(), false), std::nullopt);
  }

  // Clicks in a row alternate between enlarged and restored, whatever part of the screen the
  // desktop's panels and docks take; the saved bounds are never overwritten by the enlarged ones.
  void enlargeRestoreAlternates_data() {
    QTest::addColumn<QRect>("work");
    QTest::newRow("whole screen") << QRect(0, 0, 1280, 1024);
    QTest::newRow("panel at the top") << QRect(0, 30, 1280, 994);
    QTest::newRow("panel at the bottom") << QRect(0, 0, 1280, 984);
    // With a dock at the side the enlarged window is 1216 or 1200 wide, less than the screen's
    // 1280. Its width no longer shows that it is enlarged, so the second click depends on the
    // flag.
    QTest::newRow("dock on the left") << QRect(64, 0, 1216, 1024);
    QTest::newRow("dock on the right") << QRect(0, 0, 1200, 1024);
    QTest::newRow("dock and panel") << QRect(64, 30, 1216, 994);
  }
  void enlargeRestoreAlternates() {
    QFETCH(QRect, work);
    const QSize screen(1280, 1024);
    const QRect start(100, 100, 718, 556);
    QRect window = start, restore;
    bool enlarged = false;
    // Plays the caller's part: every result is fed into the next call. With a panel at the top,
    // click 1 gives (0, 30, 1280, 994) and saves the start bounds, click 2 returns to the start,
    // and clicks 3 and 4 repeat this.
    for (int click = 1; click <= 4; ++click) {
      const auto r = EnlargeOrRestore(window, screen, work, restore, enlarged);
      QVERIFY2(r, qPrintable(QString("click %1 did nothing").arg(click)));
      // Saved only when a value is present; storing an empty one on restore would lose the bounds.
      if (r->saveRestore) restore = *r->saveRestore;
      window = r->geometry;
      enlarged = r->enlarged;
      const bool odd = click % 2 == 1;
      QCOMPARE(window, odd ? work : start);
      QCOMPARE(enlarged, odd);
      QCOMPARE(restore, start);
    }
  }

  void layoutControlBar() {
    // The window at creation: 717 wide, clock 110 wide.
    const auto l = LayoutControlBar(717, 110);
    // The lefts are measured back from the right edge: 645 for the track bar, 625 mute, 672 full
    // screen, 632 playlist and 517 for the clock, which also depends on its own width. The
    // progress bar gets 604.
    QCOMPARE(l.trackBarLeft, 717 - 67 - 5);
    QCOMPARE(l.muteLeft, 717 - 19 - 67 - 6);
    QCOMPARE(l.fullScreenLeft, 717 - 40 - 5);
    QCOMPARE(l.playlistLeft, 717 - 80 - 5);
    QCOMPARE(l.clockLeft, 717 - 80 - 110 - 10);
    QCOMPARE(l.progressWidth, 717 - 8 - 105);
  }

  void volumeAndSeekPointer() {
    // The pointer's place on a bar 67 wide maps to 0 to 10000; places beyond either end are held
    // to that end.
    QCOMPARE(VolumeAtPointer(0, 67), 0);
    QCOMPARE(VolumeAtPointer(33, 67), 4925);  // Trunc(330000 / 67)
    QCOMPARE(VolumeAtPointer(67, 67), 10000);
    QCOMPARE(VolumeAtPointer(80, 67), 10000);
    QCOMPARE(VolumeAtPointer(-3, 67), 0);
    // Position times length over width: 300 × 2000 / 600 is 1000, and 1 × 1000 / 3 drops its
    // fraction to give 333.
    QCOMPARE(SeekPosition(300, 2000, 600), qint64(1000));
    QCOMPARE(SeekPosition(1, 1000, 3), qint64(333));
    // Hours-long files in milliseconds: the product needs 64 bits.
    QCOMPARE(SeekPosition(599, qint64(36000000) * 100, 600), qint64(3594000000));
    // Past the right end the result is the full length, and left of the bar it is 0.
    QCOMPARE(SeekPosition(700, 2000, 600), qint64(2000));
    QCOMPARE(SeekPosition(-5, 2000, 600), qint64(0));
  }

  void mute() {
    int muted = 0;
    // Mute while at 0 before any mute: stays 0.
    QCOMPARE(ToggleMute(0, &muted), 0);
    // A volume above 0 is stored through the pointer before 0 is returned; the next call, at 0,
    // returns what was stored and leaves it there.
    QCOMPARE(ToggleMute(2500, &muted), 0);
    QCOMPARE(muted, 2500);
    QCOMPARE(ToggleMute(0, &muted), 2500);
    QCOMPARE(muted, 2500);
  }

  void endOfFile_data() {
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("action");
    // The single-file flag decides first: the current and last paths differ, yet the answer is not
    // Next.
    QTest::newRow("single file") << true << false << "/a.mp4"
                                 << "/b.mp4" << int(EndAction::StopAndNormal);
    QTest::newRow("empty playlist") << false << true << "/a.mp4"
                                    << "" << int(EndAction::Stop);
    QTest::newRow("last entry") << false << false << "/b.mp4"
                                << "/b.mp4" << int(EndAction::StopAndLeaveIfMax);
    // Paths are compared with their case, so /B.mp4 is not the last entry and playback moves on.
    QTest::newRow("last entry differs in case") << false << false << "/B.mp4"
                                                << "/b.mp4" << int(EndAction::Next);
    QTest::newRow("more entries") << false << false << "/a.mp4"
                                  << "/b.mp4" << int(EndAction::Next);
  }
  void endOfFile() {
    QFETCH(bool, single);
    QFETCH(bool, empty);
    QFETCH(QString, current);
    QFETCH(QString, last);
    QFETCH(int, action);
    QCOMPARE(int(EndOfFileAction(single, empty, current, last)), action);
  }

  void shortcutOrderAndRepeat() {
    ShortcutKeys keys;
    QVERIFY(keys.poll().isEmpty());
    // Pressed together: acted on in table order, not press order.
    keys.press(Qt::Key_Down);
    keys.press(Qt::Key_L);
    keys.press(Qt::Key_A);  // not a shortcut
    QCOMPARE(keys.poll(),
             (QList<ShortcutAction>{ShortcutAction::ShowPlaylist, ShortcutAction::VolumeDown}));
    // Held keys repeat at every poll.
    QCOMPARE(keys.poll().size(), 2);
    // Letting one key go leaves the others held, so Down is still reported.
    keys.release(Qt::Key_L);
    QCOMPARE(keys.poll(), QList<ShortcutAction>{ShortcutAction::VolumeDown});
    keys.releaseAll();
    QVERIFY(keys.poll().isEmpty());
  }

  // A press is kept until a poll has reported it, even if the key is up by then; otherwise a tap
  // shorter than the polling interval would be lost.
  void shortcutTapBetweenPollsCountsOnce() {
    ShortcutKeys keys;
    keys.press(Qt::Key_Space);
    keys.release(Qt::Key_Space);
    QCOMPARE(keys.poll(), QList<ShortcutAction>{ShortcutAction::Pause});
    QVERIFY(keys.poll().isEmpty());
    // Losing activation forgets a tap not yet acted on.
    keys.press(Qt::Key_S);
    keys.release(Qt::Key_S);
    keys.releaseAll();
    QVERIFY(keys.poll().isEmpty());
  }

  void shortcutTable() {
    const QList<int> order{Qt::Key_L,  Qt::Key_F,   Qt::Key_PageDown, Qt::Key_PageUp,
                           Qt::Key_P,  Qt::Key_S,   Qt::Key_Space,    Qt::Key_M,
                           Qt::Key_Up, Qt::Key_Down};
    // A failed comparison leaves the function, so a shorter table is never indexed past its end
    // below. The order matters because poll reports keys in it.
    QCOMPARE(ShortcutTable().size(), order.size());
    for (int i = 0; i < order.size(); ++i) QCOMPARE(ShortcutTable()[i].key, order[i]);
  }
};

RK_TEST_MAIN(WindowRulesTest)
#include "WindowRulesTest.moc"
