// Workspace folders, tool lookup, WAV clean-up and the output-folder rule.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Folders.h"
#include "shell/OutputFolderRule.h"
#include "shell/WorkspaceSetup.h"
#include "support/RkTest.h"

// Checks how the program finds, creates and cleans its folders, locates its helper tools and
// judges an output folder. Most tests work on real files under the test home, made with touch() or
// writeScript(), and then look at the disk or at the returned paths. A Workspace carries the
// folder and tool paths from one shell function to the next, so a test either has it filled by
// FindWorkspaceFolders() or sets just the fields it needs. Paths are joined by plain
// concatenation, which is why the closing separator is checked so closely.
class TestWorkspace : public QObject {
  Q_OBJECT

  static void touch(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Exactly one byte, which shortPathAndFileSize() counts on.
    f.write("x");
  }

 private slots:
  void foldersEndWithOneSeparator() {
    const shell::Workspace ws = shell::FindWorkspaceFolders();
    const QString home = rktest::homeDir();
    QCOMPARE(ws.OutputFolder, home + "/Documents/Reelkeep/");
    QCOMPARE(ws.ToolsFolder, home + "/.local/share/Reelkeep/");
    // Where the temporary folder lies is not fixed here, so only its ending is checked.
    QVERIFY(ws.TempFolder.endsWith('/'));
    QVERIFY(!ws.TempFolder.endsWith("//"));
    QCOMPARE(shell::SettingsPath(ws), home + "/.local/share/Reelkeep/reelkeep.ini");
  }

  void separators_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain") << "/a/b"
                           << "/a/b/";
    QTest::newRow("trailing") << "/a/b/"
                              << "/a/b/";
    QTest::newRow("doubled inside") << "/a//b///c"
                                    << "/a/b/c/";
    // The root already is its own separator and must not become "//".
    QTest::newRow("root") << "/"
                          << "/";
  }
  void separators() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(platform::FolderWithSeparator(in), out);
  }

  void createsFoldersWithTheirParents() {
    // A fresh account may have neither ~/Documents nor ~/.local/share.
    shell::Workspace ws;
    const QString base = rktest::homeDir() + "/mk";
    // Clears what an earlier run left, so that the folders found below were really created by this
    // call, parents included.
    QDir(base).removeRecursively();
    ws.OutputFolder = base + "/Documents/Reelkeep/";
    ws.ToolsFolder = base + "/.local/share/Reelkeep/";
    shell::CreateWorkspaceFolders(ws);
    QVERIFY(QDir(ws.OutputFolder).exists());
    QVERIFY(QDir(ws.ToolsFolder).exists());
  }

  void workFilesLiveInAPrivateFolder() {
    const shell::Workspace ws = shell::FindWorkspaceFolders();
    QVERIFY(!ws.TempFolder.isEmpty());
    QVERIFY(ws.TempFolder.endsWith('/'));
    // cleanPath drops the closing separator; without it the two paths would differ even if the
    // work folder were the shared one.
    QVERIFY(QDir::cleanPath(ws.TempFolder) != QDir::cleanPath(QDir::tempPath()));
    QCOMPARE(QFileInfo(ws.TempFolder).ownerId(), uint(::getuid()));
    // In QFile::Permissions 0x0070 holds the group bits and 0x0007 those of others, so the mask
    // demands that only the owner has access.
    QCOMPARE(QFileInfo(ws.TempFolder).permissions() & 0x0077, QFile::Permissions());

    // Another program's files in the shared temporary folder are not touched.
    const QString shared = QDir::tempPath() + "/";
    // Both names are ones RemoveWavWorkFiles() deletes in its own folder, so they survive only if
    // it stays out of the shared one.
    for (const char* n : {"Sound.wav", "42.wav"}) touch(shared + n);
    shell::RemoveWavWorkFiles(ws.TempFolder);
    shell::RemoveWavWorkFiles(QString());  // no folder: not the current one either
    for (const char* n : {"Sound.wav", "42.wav"}) {
      QVERIFY2(QFile::exists(shared + n), n);
      QFile::remove(shared + n);
    }
  }

  void shortPathAndFileSize() {
    const QString f = rktest::homeDir() + "/sized.bin";
    touch(f);
    QCOMPARE(platform::ShortPath(f), f);
    QCOMPARE(platform::ShortPath(f + ".nope"), QString());
    QCOMPARE(platform::FileSizeOf(f), qint64(1));
    // A missing file reports size 0, the same as an empty one; ShortPath() is what tells them
    // apart, being empty for a missing path.
    QCOMPARE(platform::FileSizeOf(f + ".nope"), qint64(0));
  }

  void toolsFromOverridesAndMissingList() {
    const QString fake = rktest::writeScript("fake-ffmpeg", "#!/bin/sh\nexit 0\n");
    qputenv("RK_FFMPEG", fake.toLocal8Bit());
    // An override that points nowhere must leave the path empty, even on a machine where sox is
    // installed.
    qputenv("RK_SOX", "/nonexistent/sox");
    shell::Workspace ws;
    shell::LocateTools(ws);
    QCOMPARE(ws.CoreExePath, fake);
    QCOMPARE(ws.FadeExePath, QString());
    const QStringList missing = shell::MissingTools(ws);
    QVERIFY(missing.contains("sox (Debian package sox)"));
    QVERIFY(!missing.join(' ').contains("ffmpeg"));
    // The environment is shared by the whole process, so the overrides are taken back before other
    // tests run.
    qunsetenv("RK_FFMPEG");
    qunsetenv("RK_SOX");
  }

  void wavCleanupRemovesOnlyWorkFiles() {
    const QString temp = rktest::homeDir() + "/wavtemp/";
    QDir().mkpath(temp);
    // Work files are Sound.wav, Sound_2.wav and names made of digits alone.
    const QStringList removed = {"Sound.wav", "Sound_2.wav", "0.wav", "12345.wav", "99998.wav"};
    // Near misses: a letter among the digits, another number after Sound_, a minus sign, a capital
    // extension or a further one. Each must stay.
    const QStringList kept = {"song.wav", "12a.wav", "Sound_3.wav", "123.wav.bak",
                              "-1.wav",   "123.WAV", "sound.txt",   "1.mp3"};
    for (const QString& n : removed + kept) touch(temp + n);
    shell::RemoveWavWorkFiles(temp);
    for (const QString& n : removed) QVERIFY2(!QFile::exists(temp + n), qPrintable(n));
    for (const QString& n : kept) QVERIFY2(QFile::exists(temp + n), qPrintable(n));
  }

  void outputFolderRule_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("refused");
    const QString home = rktest::homeDir();
    QTest::newRow("home folder") << home + "/Videos" << false;
    // The rule goes by where a folder lies, not by words in its name.
    QTest::newRow("home folder named like a system word") << home + "/Program Files/x" << false;
    QTest::newRow("root") << "/" << true;
    QTest::newRow("usr") << "/usr" << true;
    QTest::newRow("under etc") << "/etc/x" << true;
    QTest::newRow("lib64") << "/lib64" << true;
    QTest::newRow("var tmp") << "/var/tmp/out" << true;
    // The path begins under /home but leads to /usr/share, so the ".." must be resolved before the
    // folder is judged.
    QTest::newRow("dot-dot into usr") << "/home/../usr/share" << true;
    // Refused although it lies in the home folder: Settings does not write a value with a line
    // break, so such a choice could not be kept.
    QTest::newRow("line break in the name") << home + "/two\nlines" << true;
  }
  void outputFolderRule() {
    QFETCH(QString, chosen);
    QFETCH(bool, refused);
    // The choice is first turned into the form that gets stored, so IsSystemFolder() has to
    // recognise "/usr" with its closing separator too.
    QCOMPARE(shell::IsSystemFolder(shell::OutputFolderValue(chosen)), refused);
  }

  void outputFolderValue() {
    QCOMPARE(shell::OutputFolderValue("/"), QString("/"));
    QCOMPARE(shell::OutputFolderValue("/media/usb"), QString("/media/usb/"));
  }
};

RK_TEST_MAIN(TestWorkspace)
#include "test_shell_workspace.moc"
