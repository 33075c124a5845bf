#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FakePlayerHost.h"
#include "player/playlist/LinearRandom.h"
#include "player/playlist/PlaylistController.h"
#include "player/playlist/PlaylistText.h"
#include "player/playlist/SaveListRule.h"
#include "support/RkTest.h"

using namespace playlist;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

void touch(const QString& path, const QByteArray& bytes = "x") {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A controller over a data folder, with a fixed set of files that "exist".
struct Fixture {
  QTemporaryDir dir;
  FakePlayerHost host;
  PlaylistController controller{host, dir.path() + "/"};
  QStringList existing;
  Fixture() {
    controller.setFileExists([this](const QString& p) { return existing.contains(p); });
  }
  void set(const QStringList& entries, const QString& current) {
    controller.model().setEntries(entries);
    host.current = current;
    host.calls.clear();
  }
};

}  // namespace

class TestPlaylistCore : public QObject {
  Q_OBJECT
 private slots:
  void fileFormat_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("crlf, final break")
        << QByteArray("/a.mp3\r\n/b c.avi\r\n") << QStringList{"/a.mp3", "/b c.avi"};
    QTest::newRow("cr") << QByteArray("/a.mp3\r/b.avi\r") << QStringList{"/a.mp3", "/b.avi"};
    QTest::newRow("lf, no final break")
        << QByteArray("/a.mp3\n/b.avi") << QStringList{"/a.mp3", "/b.avi"};
    QTest::newRow("mixed") << QByteArray("/a\r\n/b\r/c\n/d") << QStringList{"/a", "/b", "/c", "/d"};
    QTest::newRow("blank line inside stays an entry")
        << QByteArray("/a\r\n\r\n/b\r\n") << QStringList{"/a", "", "/b"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("utf-8 name") << QByteArray("/m\xc3\xbcsik/\xc3\xa9t\xc3\xa9.mp3\r\n")
                                << QStringList{QString::fromUtf8("/müsik/été.mp3")};
  }
  void fileFormat() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    QCOMPARE(ParsePlaylistText(bytes), entries);
  }

  void writesCrLfAfterEveryLineAndEmptyFileForEmptyList() {
    QCOMPARE(PlaylistTextBytes({"/a.mp3", QString::fromUtf8("/é.avi")}),
             QByteArray("/a.mp3\r\n/\xc3\xa9.avi\r\n"));
    QTemporaryDir dir;
    const QString path = dir.path() + "/list.txt";
    touch(path, "old content");
    QVERIFY(WritePlaylistFile(path, {}));
    QCOMPARE(QFileInfo(path).size(), 0);
    QStringList back{"stale"};
    QVERIFY(ReadPlaylistFile(path, &back));
    QVERIFY(back.isEmpty());
    QVERIFY(!ReadPlaylistFile(dir.path() + "/missing.txt", &back));
  }

  // Start-up reads default.txt unfiltered, restores the selection and CurrentMedia.
  void createFromDefaultList_data() {
    QTest::addColumn<QByteArray>("file");  // "-" = no default.txt
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("current");
    const QByteArray three = "/m/a.mp3\r\n/m/not media\r\n/m/c.avi\r\n";
    QTest::newRow("saved index") << three << 2 << 2 << "/m/c.avi";
    QTest::newRow("beyond end selects first") << three << 7 << 0 << "/m/a.mp3";
    QTest::newRow("-1 selects none, first is current") << three << -1 << -1 << "/m/a.mp3";
    QTest::newRow("empty file keeps current") << QByteArray() << 0 << -1 << "/given.mp4";
    QTest::newRow("no file keeps current") << QByteArray("-") << 0 << -1 << "/given.mp4";
  }
  void createFromDefaultList() {
    QFETCH(QByteArray, file);
    QFETCH(int, position);
    QFETCH(int, selected);
    QFETCH(QString, current);
    Fixture fx;
    if (file != "-") touch(fx.controller.DefaultListPath(), file);
    fx.host.current = "/given.mp4";
    fx.controller.Create(position);
    QCOMPARE(fx.controller.SelectedIndex(), selected);
    QCOMPARE(fx.host.current, current);
    QVERIFY(fx.host.calls.isEmpty());  // nothing is played
    if (!file.isEmpty() && file != "-") QCOMPARE(fx.controller.model().count(), 3);
  }

  void shutdownWritesDefaultListAndEmptyListGivesEmptyFile() {
    Fixture fx;
    fx.set({"/x/1.mp3", "/x/2.mp3"}, {});
    QVERIFY(fx.controller.SaveDefault());
    QCOMPARE(readAll(fx.controller.DefaultListPath()), QByteArray("/x/1.mp3\r\n/x/2.mp3\r\n"));
    fx.controller.ClearList();
    QVERIFY(fx.controller.SaveDefault());
    QCOMPARE(QFileInfo(fx.controller.DefaultListPath()).size(), 0);
  }

  void selectCurrent_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("first containing entry wins")
        << QStringList{"C:\\a\\song.mp3.bak.mp3", "C:\\a\\song.mp3"} << "C:\\a\\song.mp3" << -1
        << 0;
    QTest::newRow("case ignored") << QStringList{"/x/a.mp3", "/Music/Song.MP3"} << "/music/song.mp3"
                                  << -1 << 1;
    QTest::newRow("no match keeps selection")
        << QStringList{"/x/a.mp3", "/x/b.mp3"} << "/y/c.mp3" << 1 << 1;
    QTest::newRow("empty current keeps selection")
        << QStringList{"/x/a.mp3", "/x/b.mp3"} << "" << 1 << 1;
  }
  void selectCurrent() {
    QFETCH(QStringList, entries);
    QFETCH(QString, current);
    QFETCH(int, before);
    QFETCH(int, after);
    Fixture fx;
    fx.set(entries, current);
    fx.controller.model().select(before);
    fx.controller.SelectCurrent();
    QCOMPARE(fx.controller.SelectedIndex(), after);
  }

  void nextAndPrevious_data() {
    QTest::addColumn<bool>("next");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("selected");
    const QStringList all{"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"};
    QTest::newRow("next from middle")
        << true << "/m/b.mp3" << all << QStringList{"open /m/c.mp3 0"} << 2;
    QTest::newRow("next on last stops, leaves full screen, no highlight")
        << true << "/m/c.mp3" << all << QStringList{"leave", "stop"} << -1;
    QTest::newRow("next with missing next file only re-highlights")
        << true << "/m/a.mp3" << QStringList{"/m/a.mp3", "/m/c.mp3"} << QStringList{} << 0;
    QTest::newRow("next when current is not listed exactly")
        << true << "/M/B.mp3" << all << QStringList{} << 1;
    QTest::newRow("previous from middle")
        << false << "/m/b.mp3" << all << QStringList{"open /m/a.mp3 0"} << 0;
    QTest::newRow("previous on first does nothing")
        << false << "/m/a.mp3" << all << QStringList{} << -1;
    QTest::newRow("previous with missing file only re-highlights")
        << false << "/m/c.mp3" << QStringList{"/m/c.mp3"} << QStringList{} << 2;
  }
  void nextAndPrevious() {
    QFETCH(bool, next);
    QFETCH(QString, current);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, calls);
    QFETCH(int, selected);
    Fixture fx;
    fx.set({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}, current);
    fx.existing = existing;
    if (next)
      fx.controller.NextItem();
    else
      fx.controller.PreviousItem();
    QCOMPARE(fx.host.calls, calls);
    QCOMPARE(fx.controller.SelectedIndex(), selected);
  }

  void navigationOnEmptyListDoesNothing() {
    Fixture fx;
    fx.host.current = "/m/a.mp3";
    fx.controller.NextItem();
    fx.controller.PreviousItem();
    QVERIFY(fx.host.calls.isEmpty());
  }

  void generatorMatchesHandWorkedValues() {
    // seed 0 -> 1 -> 134775814 -> 134775814 * 134775813 + 1 mod 2^32 = 3698175007;
    // draws in [0, 3) are (seed * 3) >> 32: 0, 0, 2.
    LinearRandom r;
    QCOMPARE(r.Draw(3), 0);
    QCOMPARE(r.seed(), 1u);
    QCOMPARE(r.Draw(3), 0);
    QCOMPARE(r.seed(), 134775814u);
    QCOMPARE(r.Draw(3), 2);
    QCOMPARE(r.seed(), 3698175007u);
  }

  void shuffleOrderIsKnownAndRepeatsEachRun() {
    // With the draws 0, 0, 2: i=0 keeps, i=1 swaps with 0, i=2 keeps -> b, a, c.
    for (int run = 0; run < 2; ++run) {
      Playlist list;
      list.setEntries({"a", "b", "c"});
      list.select(1);
      LinearRandom fresh;  // a new process starts with seed 0
      list.shuffle(fresh);
      QCOMPARE(list.entries(), (QStringList{"b", "a", "c"}));
      QCOMPARE(list.selectedIndex(), -1);
    }
    // The generator runs on: seeds 870078620, 1172187917, 2884733762 draw 0, 0, 2 again, so a
    // second shuffle in the same run swaps the first two back.
    Playlist list;
    list.setEntries({"a", "b", "c"});
    LinearRandom r;
    list.shuffle(r);
    list.shuffle(r);
    QCOMPARE(list.entries(), (QStringList{"a", "b", "c"}));
    QCOMPARE(r.seed(), 2884733762u);
  }

  void dragReorder_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("down: before the target") << 0 << 2 << QStringList{"b", "a", "c", "d"};
    QTest::newRow("up: before the target") << 3 << 1 << QStringList{"a", "d", "b", "c"};
    QTest::newRow("onto itself") << 2 << 2 << QStringList{"a", "b", "c", "d"};
    QTest::newRow("no selection") << -1 << 1 << QStringList{"a", "b", "c", "d"};
    QTest::newRow("no target") << 1 << -1 << QStringList{"a", "b", "c", "d"};
  }
  void dragReorder() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, order);
    Playlist list;
    list.setEntries({"a", "b", "c", "d"});
    list.move(from, to);
    QCOMPARE(list.entries(), order);
  }

  void removeClearAndDuplicates() {
    Fixture fx;
    fx.set({"/a.mp3", "/b.mp3", "/a.mp3"}, {});
    fx.controller.RemoveSelected();  // nothing selected
    QCOMPARE(fx.controller.model().count(), 3);
    fx.controller.model().select(1);
    fx.controller.RemoveSelected();
    QCOMPARE(fx.controller.model().entries(), (QStringList{"/a.mp3", "/a.mp3"}));
    QCOMPARE(fx.controller.SelectedIndex(), -1);
    fx.controller.ClearList();
    QVERIFY(fx.controller.IsEmpty());
  }

  // Files with supported extensions are taken, paths longer than 254 characters included;
  // folders, pipes and other files that are not regular files are passed over even when named
  // like clips.
  void droppedFilesKeepOnlySupportedOnes() {
    Fixture fx;
    const QString d = fx.dir.path();
    QDir(d).mkdir("folder");
    QDir(d).mkdir("album.mp3");
    QVERIFY(::mkfifo(QFile::encodeName(d + "/pipe.mp4").constData(), 0600) == 0);
    QVERIFY(QFile::link("/dev/null", d + "/device.avi"));
    QFile real(d + "/real.avi");
    QVERIFY(real.open(QIODevice::WriteOnly));
    real.close();
    const QString deep = d + "/" + QString(120, 'a') + "/" + QString(120, 'b');
    QVERIFY(QDir().mkpath(deep));
    const QString longName = deep + "/" + QString(60, 'c') + ".mp4";
    QVERIFY(longName.size() > 254);
    QFile longFile(longName);
    QVERIFY(longFile.open(QIODevice::WriteOnly));
    longFile.close();
    fx.controller.AddDropped({d + "/folder", "/t/readme.txt", "/t/CLIP.MP4", "/t/noext",
                              d + "/album.mp3", d + "/pipe.mp4", d + "/device.avi", longName,
                              d + "/real.avi", "/t/song.mp3"});
    QCOMPARE(fx.controller.model().entries(),
             (QStringList{"/t/CLIP.MP4", longName, d + "/real.avi", "/t/song.mp3"}));
    QVERIFY(fx.host.calls.isEmpty());
  }

  void playSelectedOnlyWhenItsFileExists() {
    Fixture fx;
    fx.set({"/m/a.mp3", "/m/b.mp3"}, "/m/a.mp3");
    fx.existing = {"/m/b.mp3"};
    fx.controller.PlaySelected();  // none selected
    fx.controller.model().select(0);
    fx.controller.PlaySelected();  // missing
    QVERIFY(fx.host.calls.isEmpty());
    fx.controller.model().select(1);
    fx.controller.PlaySelected();
    QCOMPARE(fx.host.calls, QStringList{"play /m/b.mp3"});
  }

  void loadListKeepsExistingSupportedFiles() {
    QTemporaryDir dir;
    const QString d = dir.path();
    touch(d + "/one.mp4");
    touch(d + "/TWO.AVI");
    touch(d + "/notes.txt");
    QDir(d).mkdir("dir.mp3");
    const QString list = d + "/list.txt";
    touch(list, (d + "/one.mp4\r\n" + d + "/gone.mp3\n" + d + "/notes.txt\r\n\r\n" + d +
                 "/TWO.AVI\r" + d + "/dir.mp3\r\n" + d + "/one.mp4")
                    .toUtf8());
    FakePlayerHost host;
    PlaylistController controller(host, d + "/");
    controller.model().setEntries({"/old.mp3"});
    QVERIFY(controller.LoadList(list));
    QCOMPARE(controller.model().entries(),
             (QStringList{d + "/one.mp4", d + "/TWO.AVI", d + "/one.mp4"}));
    // An unreadable file leaves the list cleared.
    QVERIFY(!controller.LoadList(d + "/missing.txt"));
    QVERIFY(controller.IsEmpty());
  }

  void saveListRefusesSystemFolders_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("refused");
    const QString home = rktest::homeDir();
    QTest::newRow("home") << home + "/lists/a.txt" << false;
    QTest::newRow("home folder named like a system word") << home + "/Program Files/a.txt" << false;
    QTest::newRow("system32 in a home file name") << home + "/x/SYSTEM32 copy.txt" << false;
    QTest::newRow("root") << "/a.txt" << true;
    QTest::newRow("usr") << "/usr/share/a.txt" << true;
    QTest::newRow("etc") << "/etc/a.txt" << true;
    QTest::newRow("lib64") << "/lib64/a.txt" << true;
    QTest::newRow("var") << "/var/tmp/a.txt" << true;
    QTest::newRow("run") << "/run/a.txt" << true;
  }
  void saveListRefusesSystemFolders() {
    QFETCH(QString, path);
    QFETCH(bool, refused);
    QCOMPARE(IsRefusedListPath(path), refused);
  }

  void saveListWritesOrRefuses() {
    Fixture fx;
    fx.set({"/m/a.mp3", "/m/a.mp3"}, {});
    const QString target = fx.dir.path() + "/saved.txt";
    QCOMPARE(fx.controller.SaveList(target), PlaylistController::SaveResult::Saved);
    QCOMPARE(readAll(target), QByteArray("/m/a.mp3\r\n/m/a.mp3\r\n"));
    QCOMPARE(fx.controller.SaveList("/usr/saved.txt"), PlaylistController::SaveResult::Refused);
    QCOMPARE(fx.controller.SaveList(fx.dir.path() + "/no/such/folder/x.txt"),
             PlaylistController::SaveResult::Failed);
  }
};

RK_TEST_MAIN(TestPlaylistCore)
#include "TestPlaylistCore.moc"
