/*
 * Checks the player's start-up code mostly by what it leaves on disk: the data folder, the
 * settings file, the file associations and the subtitle filter's files. Helpers build the expected
 * bytes by hand, so the tests do not lean on the code they check. Many tests work in a temporary
 * folder of their own, while others write under the shared test home. Environment variables
 * changed on the way are put back before the results are checked.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "player/startup/DataFolder.h"
#include "player/startup/FileAssociations.h"
#include "player/startup/PlayerSettings.h"
#include "player/startup/Subtitles.h"
#include "support/RkTest.h"

using namespace startup;

namespace {

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// in the calling test.
QByteArray readAll(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// QVERIFY returns from this helper only: on failure the test is marked as failed, but the calling
// slot carries on.
void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Starts with the byte-order mark FF FE, then puts the low byte of each unit first: "W" (U+0057)
// becomes 57 00. Characters outside the basic plane pass through as their two surrogates.
QByteArray utf16le(const QString& text) {
  QByteArray out("\xff\xfe", 2);
  for (const QChar c : text) {
    out.append(char(c.unicode() & 0xff));
    out.append(char(c.unicode() >> 8));
  }
  return out;
}

// The subtitle filter's settings files, line by line as the player must write them.
QByteArray expectedRegFile(bool enabled) {
  // Left without its closing bracket so that each section line can add a subkey before closing it.
  const char* k = "[HKEY_CURRENT_USER\\Software\\Gabest\\VSFilter";
  QString t;
  // Blank lines go through here too, so every line of the file ends in CR LF.
  auto line = [&](const QString& s) { t += s + "\r\n"; };
  line("Windows Registry Editor Version 5.00");
  line("");
  line(QString(k) + "]");
  line("");
  line(QString(k) + "\\DefTextPathes]");
  line("\"Hint\"=\"The first three are fixed, but you can add more up to ten entries.\"");
  line("\"Path0\"=\".\"");
  // Backslashes are doubled once for the registry format and again for C++: the file holds
  // c:\\subtitles, which stands for c:\subtitles.
  line("\"Path1\"=\"c:\\\\subtitles\"");
  line("\"Path2\"=\".\\\\subtitles\"");
  line("");
  line(QString(k) + "\\General]");
  line("\"DoPreBuffering\"=dword:00000000");
  line("\"EnableZPIcon\"=dword:00000000");
  line("\"Extpic\"=dword:00000000");
  line("\"InstantUpdate\"=dword:00000001");
  // The value the other subtitle tests depend on: 0 in the enabled file, 2 in the disabled one.
  line(enabled ? "\"LoadLevel\"=dword:00000000" : "\"LoadLevel\"=dword:00000002");
  line("\"SeenDivxWarning\"=dword:00000000");
  line("\"VMRZoomEnabled\"=dword:00000000");
  line("\"Hide\"=dword:00000000");
  line("\"FlipPicture\"=dword:00000000");
  line("\"FlipSubtitles\"=dword:00000000");
  line("\"ShowOSDStats\"=dword:00000000");
  line("\"SaveFullPath\"=dword:00000000");
  line("\"Color Formats\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d");
  line("\"ForceRGB\"=dword:00000000");
  // These three lines exist only in the disabled file, so the two files differ in length as well
  // as in values.
  if (!enabled) {
    line("\"ExtLoad\"=dword:00000001");
    line("\"WebLoad\"=dword:00000000");
    line("\"EmbLoad\"=dword:00000001");
  }
  line("");
  line(QString(k) + "\\PreferedLanguages]");
  line("");
  line(QString(k) + "\\Text]");
  line("\"OverridePlacement\"=dword:00000000");
  // Registry dwords are hexadecimal: 00000032 is 50, and 0000005a on the next line is 90.
  line("\"XPerc\"=dword:00000032");
  line("\"YPerc\"=dword:0000005a");
  line(
      "\"Style\"=\"20,20,20,20,2,0,2.000000,3.000000,0x00ff00,0x00ffff,0x000000,0x000000,0x00,"
      "0x00,0x00,0x80,238,Arial,24.000000,100.000000,100.000000,0.000000,700,0,0,0,0,0.000000,"
      "0.000000,0.000000,0\"");
  line("");
  line(QString(k) + "\\Timing]");
  line("\"Subtitle Delay\"=dword:00000000");
  // 3e8 is 1000 both here and in the divisor below, so the two cancel out to normal speed.
  line("\"Subtitle Speedmul\"=dword:000003e8");
  line("\"Subtitle Speeddiv\"=dword:000003e8");
  line("\"MediaFPSEnabled\"=dword:00000000");
  // The bytes differ between the files, so switching LoadLevel alone does not turn one file into
  // the other.
  line(enabled ? "\"MediaFPS\"=hex:5f,03,1c,32,da,f9,37,40"
               : "\"MediaFPS\"=hex:9f,e4,8b,f6,dd,f9,37,40");
  line("");
  line(QString(k) + "\\VobSub]");
  line("\"Buffer\"=dword:00000001");
  line("\"OnlyShowForcedSubs\"=dword:00000000");
  line("\"Polygonize\"=dword:00000000");
  line("");
  // Encoded once at the end, so the file gets a single byte-order mark.
  return utf16le(t);
}

// Drops blank lines but keeps any CR at a line's end, so an exact match on a line also shows that
// it ends in a plain LF.
QStringList lines(const QString& path) {
  return QString::fromUtf8(readAll(path)).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

class TestPlayerStartup : public QObject {
  Q_OBJECT
 private slots:
  void dataFolderIsTheXdgDataFolderPlusReelkeep() {
    // The closing slash is part of the result; file names are appended to such folders without
    // adding one.
    const QString expected = rktest::homeDir() + "/.local/share/Reelkeep/";
    QCOMPARE(DataFolder(), expected);
    QVERIFY(EnsureDataFolder());
    QVERIFY(QFileInfo(expected).isDir());
    // A fresh account's missing data folder is made too; a file in the way is an error.
    QTemporaryDir dir;
    // Neither share nor the folder below it exists yet, so both levels have to be made.
    QVERIFY(EnsureDataFolder(dir.path() + "/share/Reelkeep/"));
    QFile(dir.path() + "/file").open(QIODevice::WriteOnly);
    QVERIFY(!EnsureDataFolder(dir.path() + "/file/Reelkeep/"));
  }

  void settingsDefaultsAndValues() {
    QTemporaryDir dir;
    PlayerSettings s = PlayerSettings::InFolder(dir.path() + "/");
    QCOMPARE(s.path(), dir.path() + "/reelplayer.ini");
    // No file exists at this point, so these are the built-in defaults.
    QCOMPARE(s.Volume(), 1000);
    QCOMPARE(s.Position(), 0);
    QCOMPARE(s.ShowSubtitles(), false);
    QVERIFY(s.SetVolume(2500));
    // Negative positions are stored and read back unchanged, not clamped to 0.
    QVERIFY(s.SetPosition(-1));
    QVERIFY(s.SetShowSubtitles(true));
    // LF line ends, as every settings file here.
    QCOMPARE(readAll(s.path()), QByteArray("[Volume]\nValue=2500\n\n[Position]\nValue=-1"
                                           "\n\n[ShowSubtitles]\nValue=1\n"));
    QCOMPARE(s.Volume(), 2500);
    QCOMPARE(s.Position(), -1);
    QVERIFY(s.ShowSubtitles());
    QVERIFY(s.SetShowSubtitles(false));
    // Turning the setting off writes an explicit 0 and does not remove the key.
    QCOMPARE(s.ReadString("ShowSubtitles", "Value", {}), QString("0"));
    QCOMPARE(s.ShowSubtitles(), false);
  }

  void showSubtitlesReadsAnyNonZeroIntegerAsTrue_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("on");
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("7") << QByteArray("7") << true;
    QTest::newRow("-1") << QByteArray("-1") << true;
    QTest::newRow("0") << QByteArray("0") << false;
    // Text that is not a number counts as 0 and so as off, even a word such as "yes".
    QTest::newRow("text") << QByteArray("yes") << false;
  }
  void showSubtitlesReadsAnyNonZeroIntegerAsTrue() {
    QFETCH(QByteArray, value);
    QFETCH(bool, on);
    QTemporaryDir dir;
    // Lower-case names and CR LF differ from what the setters write, so reading must ignore case
    // and accept both line ends.
    write(dir.path() + "/reelplayer.ini", "[showsubtitles]\r\nvalue=" + value + "\r\n");
    QCOMPARE(PlayerSettings::InFolder(dir.path() + "/").ShowSubtitles(), on);
  }

  void settingsWriteFailureIsReported() {
    QTemporaryDir dir;
    // The parent folder does not exist, and the setter reports failure instead of creating it.
    PlayerSettings s(dir.path() + "/missing/reelplayer.ini");
    QVERIFY(!s.SetVolume(10));
  }

  void associationWritesDesktopEntryAndDefaults() {
    const QString config = rktest::homeDir() + "/.config";
    // The seed mixes lines that must survive (another section, and a type the player does not
    // claim) with a video/mp4 default that must be replaced.
    write(config + "/mimeapps.list",
          "[Added Associations]\nimage/png=viewer.desktop;\n\n[Default Applications]\n"
          "text/plain=editor.desktop\nvideo/mp4=other.desktop\n");
    const QString record = rktest::homeDir() + "/update-args";
    AssociationOptions options;
    // The space, dollar sign and quote each need care inside a quoted Exec value.
    options.program = "/home/u/My Apps/rk$player\"x";
    options.icon = "/home/u/.local/share/Reelkeep/rkplayer.png";
    options.updateTool = rktest::writeScript(
        "update-desktop-database", ("#!/bin/sh\necho \"$@\" > '" + record + "'\n").toUtf8());
    const AssociationResult r = AssociateWithFiles(options);
    QVERIFY2(r.ok, qPrintable(r.error));
    // Counts extensions, not lines written: extensions that share a MIME type still count
    // separately.
    QCOMPARE(r.registered, 17);

    const QString applications = rktest::homeDir() + "/.local/share/applications";
    const QStringList entry = lines(applications + "/" + kDesktopFileName);
    QCOMPARE(entry.first(), QString("[Desktop Entry]"));
    QVERIFY(entry.contains("Exec=\"/home/u/My Apps/rk\\\\$player\\\\\"x\" %f"));
    QVERIFY(entry.contains("Icon=/home/u/.local/share/Reelkeep/rkplayer.png"));
    QVERIFY(entry.contains("Type=Application"));

    const QStringList list = lines(config + "/mimeapps.list");
    QVERIFY(list.contains("image/png=viewer.desktop;"));
    QVERIFY(list.contains("text/plain=editor.desktop"));
    // The old default has to go, not just be joined by a second line for the same type.
    QVERIFY(!list.contains("video/mp4=other.desktop"));
    for (const QString& ext : AssociatedExtensions())
      QVERIFY2(list.contains(MimeTypeForExtension(ext) + "=" + kDesktopFileName), qPrintable(ext));
    // Each type appears once, in the defaults section.
    QCOMPARE(list.filter(QRegularExpression("^video/mpeg=")).size(), 1);
    // The applications folder is the tool's only argument; trimming removes the line break that
    // echo adds.
    QCOMPARE(readAll(record).trimmed(), applications.toUtf8());
  }

  void associationCoversTheSeventeenExtensionsInOrder() {
    // List comparison is order-sensitive, and the installed entry's MimeType line is built from
    // this same order.
    QCOMPARE(AssociatedExtensions(),
             (QStringList{"avi", "mp3", "wav", "flv", "mp4", "mpeg", "mpg", "wmv", "wma", "3gp",
                          "vob", "mov", "mkv", "rmvb", "aac", "rm", "m4a"}));
    for (const QString& ext : AssociatedExtensions())
      QVERIFY2(!MimeTypeForExtension(ext).isEmpty(), qPrintable(ext));
  }

  // Where the player runs from decides which desktop entry the types point at.
  void associationUsesTheInstalledEntry_data() {
    QTest::addColumn<bool>("entryInstalled");
    QTest::addColumn<bool>("prefixSearched");  // <prefix>/share is on XDG_DATA_DIRS
    QTest::addColumn<bool>("usesInstalled");
    // Both conditions must hold for the installed entry to be used. The other two rows each drop
    // one of them and fall back to an entry written for the user.
    QTest::newRow("installed prefix the desktop searches") << true << true << true;
    QTest::newRow("prefix the desktop does not search") << true << false << false;
    QTest::newRow("build folder without an entry") << false << true << false;
  }
  void associationUsesTheInstalledEntry() {
    QFETCH(bool, entryInstalled);
    QFETCH(bool, prefixSearched);
    QFETCH(bool, usesInstalled);
    QTemporaryDir prefix;
    // Lays out an ordinary install prefix, with the program in bin and desktop entries in
    // share/applications beside it.
    QVERIFY(QDir().mkpath(prefix.path() + "/bin"));
    QVERIFY(QDir().mkpath(prefix.path() + "/share/applications"));
    write(prefix.path() + "/bin/rkplayer", "program");
    if (entryInstalled)
      write(prefix.path() + "/share/applications/" + kInstalledDesktopFileName,
            "[Desktop Entry]\n");
    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    // The other value names a folder that does not exist, so entries installed on the test machine
    // cannot affect the result.
    qputenv("XDG_DATA_DIRS", prefixSearched ? (prefix.path() + "/share").toLocal8Bit()
                                            : QByteArray("/nonexistent/share"));

    QTemporaryDir out;
    AssociationOptions options;
    options.program = prefix.path() + "/bin/rkplayer";
    options.applications = out.path() + "/applications";
    options.mimeappsList = out.path() + "/mimeapps.list";
    // Leaves a marker file when it runs, so the marker's absence shows that the tool was not
    // called.
    options.updateTool = rktest::writeScript(
        "update-desktop-database", ("#!/bin/sh\ntouch '" + out.path() + "/updated'\n").toUtf8());
    const AssociationResult r = AssociateWithFiles(options);
    // Restored before the first check, since a failing check returns from the slot and would leave
    // the changed search path to later tests.
    qputenv("XDG_DATA_DIRS", oldDirs);

    QVERIFY2(r.ok, qPrintable(r.error));
    const QString id = usesInstalled ? kInstalledDesktopFileName : kDesktopFileName;
    QCOMPARE(r.desktopFile, id);
    const QStringList list = lines(options.mimeappsList);
    for (const QString& ext : AssociatedExtensions())
      QVERIFY2(list.contains(MimeTypeForExtension(ext) + "=" + id), qPrintable(ext));
    // An installed player leaves no entry, icon or database of its own in the user's folders.
    QCOMPARE(QFile::exists(options.applications + "/" + kDesktopFileName), !usesInstalled);
    QCOMPARE(QFile::exists(out.path() + "/updated"), !usesInstalled);
    QCOMPARE(QFile::exists(PlayerIconPath()), !usesInstalled);
    // The icon lands in the shared home, not in the temporary folder. A copy left by one row would
    // fail a later row that expects none, or hide that a later row wrote none.
    QFile::remove(PlayerIconPath());
  }

  // The installed entry offers the player for the same types the association claims.
  void installedEntryListsTheAssociatedTypes() {
    QStringList mimeTypes;
    // Repeated types are dropped while first-seen order is kept, because the line below is
    // compared as a whole, final semicolon included.
    for (const QString& ext : AssociatedExtensions())
      if (!mimeTypes.contains(MimeTypeForExtension(ext))) mimeTypes << MimeTypeForExtension(ext);
    // Reads the entry from the source tree, so a change to the extension list or its MIME types
    // needs the same change in that data file.
    const QStringList entry = lines(QString(RK_SOURCE_DIR) + "/data/" + kInstalledDesktopFileName);
    QVERIFY(entry.contains("MimeType=" + mimeTypes.join(';') + ";"));
    QVERIFY(PlayerIconSvg().startsWith("<svg"));
  }

  void associationFailureEndsTheOperation() {
    QTemporaryDir dir;
    // A plain file used as a parent folder makes any path below it impossible to create, whatever
    // the user's permissions.
    write(dir.path() + "/blocker", "a file where a folder should be");
    AssociationOptions options;
    options.program = "/usr/bin/rkplayer";
    options.applications = dir.path() + "/apps";
    options.mimeappsList = dir.path() + "/blocker/mimeapps.list";
    options.updateTool = "/nonexistent/tool";
    AssociationResult r = AssociateWithFiles(options);
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    // The entry's folder is usable here and only the defaults list is blocked, so nothing counts
    // as registered.
    QCOMPARE(r.registered, 0);

    // Now the entry's folder is blocked and the list is writable. The list must stay unwritten, or
    // types would point at an entry that does not exist.
    options.applications = dir.path() + "/blocker/apps";
    options.mimeappsList = dir.path() + "/mimeapps.list";
    r = AssociateWithFiles(options);
    QVERIFY(!r.ok);
    QVERIFY(!QFile::exists(options.mimeappsList));
  }

  void subtitleFilesAreByteExact() {
    QCOMPARE(SubDisabledReg(), expectedRegFile(false));
    QCOMPARE(SubEnabledReg(), expectedRegFile(true));
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    // An existing file has to be replaced in full, neither kept nor appended to.
    write(folder + kSubEnabledFile, "older copy");
    QVERIFY(WriteSubtitleFiles(folder));
    // The names are spelled out here, so renaming a file through its constant would make this test
    // fail.
    QCOMPARE(readAll(folder + "SubDisabled.reg"), expectedRegFile(false));
    QCOMPARE(readAll(folder + "SubEnabled.reg"), expectedRegFile(true));
    RemoveSubtitleFiles(folder);
    QVERIFY(!QFile::exists(folder + "SubDisabled.reg"));
    QVERIFY(!QFile::exists(folder + "SubEnabled.reg"));
  }

  void loadLevelIsReadFromTheRegFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("level");
    QTest::newRow("disabled") << expectedRegFile(false) << 2;
    QTest::newRow("enabled") << expectedRegFile(true) << 0;
    // The key appears twice: 2 under Text, then 1 under General. The expected 1 shows that the
    // section matters and not just the first match, and that text without a byte-order mark is
    // accepted.
    QTest::newRow("plain text, other key first")
        << QByteArray(
               "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Gabest\\VSFilter\\Text]\r\n"
               "\"LoadLevel\"=dword:00000002\r\n\r\n[HKEY_CURRENT_USER\\Software\\Gabest\\"
               "VSFilter\\General]\r\n\"LoadLevel\"=dword:00000001\r\n")
        << 1;
    // A well-formed file that lacks the key gives -1, the same result as unreadable bytes.
    QTest::newRow("no load level") << utf16le("Windows Registry Editor Version 5.00\r\n") << -1;
    QTest::newRow("garbage") << QByteArray("\x01\x02\x03") << -1;
  }
  void loadLevelIsReadFromTheRegFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, level);
    QCOMPARE(ReadLoadLevel(bytes), level);
  }

  void subAutoFollowsTheImportedLoadLevel_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("subAuto");
    // -1 means no level is stored, and it is treated like the levels that load nothing. Only 0
    // turns automatic loading on.
    QTest::newRow("never imported") << -1 << "no";
    QTest::newRow("0: same-named file beside the video") << 0 << "exact";
    QTest::newRow("1") << 1 << "no";
    QTest::newRow("2: none") << 2 << "no";
  }
  void subAutoFollowsTheImportedLoadLevel() {
    QFETCH(int, level);
    QFETCH(QString, subAuto);
    QCOMPARE(SubAutoForLoadLevel(level), subAuto);
  }

  // Ticking imports SubEnabled.reg and stores 1; the stored level outlives the process (it is
  // read back from disk); unticking imports SubDisabled.reg and stores 0.
  void subtitleToggleImportsAndRemembers() {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    // These folders do not exist yet, so the first import has to create them.
    const QString filter = dir.path() + "/config/Gabest/VSFilter.ini";
    // The toggle imports from this folder, so the files must be written before it is called.
    QVERIFY(WriteSubtitleFiles(folder));
    // Nothing has been imported, so there is no stored level and subtitles stay off.
    QCOMPARE(SubAutoForLoad(filter), QString("no"));

    QVERIFY(SubtitleToggle(true, folder, filter));
    QCOMPARE(StoredLoadLevel(filter), 0);
    QCOMPARE(SubAutoForLoad(filter), QString("exact"));
    QVERIFY(PlayerSettings::InFolder(folder).ShowSubtitles());
    // Read as a string because ShowSubtitles() would accept any non-zero number, while the stored
    // text must be exactly 1.
    QCOMPARE(PlayerSettings::InFolder(folder).ReadString("ShowSubtitles", "Value", {}),
             QString("1"));

    QVERIFY(SubtitleToggle(false, folder, filter));
    QCOMPARE(SubAutoForLoad(filter), QString("no"));
    // Unticking stores level 2 from the disabled file; it does not delete the earlier value.
    QCOMPARE(StoredLoadLevel(filter), 2);
    QCOMPARE(PlayerSettings::InFolder(folder).ReadString("ShowSubtitles", "Value", {}),
             QString("0"));

    // A failed import leaves the filter as it was while the box's state is still stored.
    RemoveSubtitleFiles(folder);
    // True here does not mean that the import worked, since its source file is gone. From this
    // point the setting says on while the filter still holds level 2.
    QVERIFY(SubtitleToggle(true, folder, filter));
    QCOMPARE(StoredLoadLevel(filter), 2);
    QVERIFY(PlayerSettings::InFolder(folder).ShowSubtitles());
  }

  void defaultFilterSettingsLiveInTheUsersConfig() {
    QCOMPARE(FilterSettingsPath(), rktest::homeDir() + "/.config/Gabest/VSFilter.ini");
  }
};

RK_TEST_MAIN(TestPlayerStartup)
#include "TestPlayerStartup.moc"
