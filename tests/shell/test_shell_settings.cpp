// reelkeep.ini: plain profile text, key by key, with the password never in clear text.
#include <QFile>

#include "platform/SecretStore.h"
#include "shell/Settings.h"
#include "support/RkTest.h"

using shell::Settings;

// The tests look at the ini file from two sides: through Settings, and as raw bytes by way of
// fileText() and writeFile(). Each test uses its own file name under the test home.
class TestSettings : public QObject {
  Q_OBJECT

  QString iniPath(const char* name) { return rktest::homeDir() + "/" + name + ".ini"; }
  // Opened without text mode, so the bytes come back as stored and a stray CR can be found.
  static QByteArray fileText(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }
  // Replaces the whole content; the file is flushed and closed when f goes, so a Settings made
  // afterwards sees it complete.
  static void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
  }

 private slots:
  void testsNeverReachTheUsersKeyring() {
    // Plants the address of a session bus as a desktop login would have it, to show that
    // isolateEnvironment() takes it away again.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus");
    rktest::isolateEnvironment();
    QVERIFY(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
  }

  void missingFileGivesDefaults() {
    Settings s(iniPath("missing"));
    // The default output folder is supplied by the caller; the volume falls back to 100 on its
    // own.
    QCOMPARE(s.OutputFolder("/home/u/Documents/Reelkeep/"), QString("/home/u/Documents/Reelkeep/"));
    QCOMPARE(s.Volume(), 100);
    QCOMPARE(s.UserName(), QString());
    QCOMPARE(s.Password(), QString());
  }

  void roundTripKeepsEveryKeyAndStaysPlain() {
    const QString path = iniPath("roundtrip");
    Settings s(path);
    s.SetVolume(7345);
    s.SetOutputFolder("/data/My Videos/");
    s.SetUserName("someone@example.org");
    // Holds characters an ini reader could take for syntax (=, ; and a quote) and one outside
    // ASCII.
    s.SetPassword("p=ss;w\"ord ü");

    // A second object on the same path, so the values must have gone through the file and not just
    // through the memory of the first.
    Settings again(path);
    QCOMPARE(again.Volume(), 7345);
    QCOMPARE(again.OutputFolder("x"), QString("/data/My Videos/"));
    QCOMPARE(again.UserName(), QString("someone@example.org"));
    QCOMPARE(again.Password(), QString("p=ss;w\"ord ü"));

    const QByteArray text = fileText(path);
    // Line ends are LF, as every other text file here.
    QVERIFY(!text.contains('\r'));
    QVERIFY(text.contains("[Volume]\nValue=7345\n"));
    QVERIFY(text.contains("[OutputFolder]\nValue=/data/My Videos/\n"));
    QVERIFY(text.contains("[YouTubeAccount]\nUserName=someone@example.org\nPassword=rkp1:"));
    // Searches for a piece from the middle of the password, which would also be found if only its
    // ends were escaped or cut.
    QVERIFY2(!text.contains("ss;w"), "the password must not be stored in clear text");
  }

  void rewritingOneKeyLeavesTheOthers() {
    const QString path = iniPath("onekey");
    writeFile(path, "[Volume]\nValue=5\n\n[Other]\nKeep=me\n");
    Settings s(path);
    s.SetVolume(6);
    s.SetUserName("u");
    QCOMPARE(s.Volume(), 6);
    // A section Settings has no accessor for must survive both writes.
    QCOMPARE(s.ReadString("Other", "Keep", ""), QString("me"));
    QCOMPARE(s.UserName(), QString("u"));
  }

  // A value without the "rkp1:" prefix is returned as it stands. One with the prefix that cannot
  // be opened gives an empty password, not the stored text.
  void passwordForms_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("clear text from an older file") << QByteArray("oldsecret") << "oldsecret";
    QTest::newRow("empty") << QByteArray("") << "";
    QTest::newRow("damaged protected value") << QByteArray("rkp1:AAAAAAAA") << "";
    QTest::newRow("not base64") << QByteArray("rkp1:%%%") << "";
  }
  void passwordForms() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    const QString path = iniPath("pw");
    // CR LF line ends on purpose: the CR must not end up as the last character of the password.
    writeFile(path, "[YouTubeAccount]\r\nUserName=u\r\nPassword=" + stored + "\r\n");
    QCOMPARE(Settings(path).Password(), expected);
  }

  void protectedValueNeedsTheUsersKey() {
    const QString sealed = platform::ProtectSecret("secret");
    QVERIFY(sealed.startsWith("rkp1:"));
    QCOMPARE(platform::UnprotectSecret(sealed), QString("secret"));
    // Another user's key (here: a replaced key file) cannot open it.
    QFile::remove(rktest::homeDir() + "/.local/share/Reelkeep/secret.key");
    // Called for its side effect only: with the key file gone, sealing any text creates a new key,
    // and the value sealed under the old one must then come back empty.
    platform::ProtectSecret("makes a new key");
    QCOMPARE(platform::UnprotectSecret(sealed), QString());
    QFile key(rktest::homeDir() + "/.local/share/Reelkeep/secret.key");
    QCOMPARE(key.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
  }

  void emptyPasswordIsWrittenEmpty() {
    const QString path = iniPath("emptypw");
    Settings s(path);
    s.SetUserName("user");
    s.SetPassword("");
    // An empty password is not sealed, so no "rkp1:" follows the equals sign.
    QVERIFY(fileText(path).contains("Password=\n"));
    QCOMPARE(s.Password(), QString());
  }

  // Whatever the file looked like before, a value written is the value read at the next start.
  void writtenValueReadsBack_data() {
    // Each row is a starting file in which a careless write could land where the next read does
    // not look: behind byte-order marks, in a repeated section, or under a header in other case
    // and with blanks.
    QTest::addColumn<QByteArray>("before");
    const QByteArray bom = "\xEF\xBB\xBF";
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("one byte-order mark") << bom + "[OutputFolder]\r\nValue=/old/\r\n";
    QTest::newRow("doubled byte-order mark") << bom + bom + "[OutputFolder]\r\nValue=/old/\r\n";
    QTest::newRow("doubled mark, key in a later copy")
        << bom + bom + "[OutputFolder]\r\n[Volume]\r\nValue=5\r\n[OutputFolder]\r\nValue=/old/\r\n";
    QTest::newRow("section twice, key in the second")
        << QByteArray("[OutputFolder]\r\n[Volume]\r\nValue=5\r\n[OutputFolder]\r\nValue=/old/\r\n");
    // Both copies hold a value, so writing one and reading the other would return /one/ or /two/
    // instead of the new folder.
    QTest::newRow("section twice, key in both") << QByteArray(
        "[OutputFolder]\nValue=/one/\n[Volume]\nValue=5\n[OutputFolder]\nValue=/two/\n");
    QTest::newRow("section twice in a row")
        << QByteArray("[OutputFolder]\n[OutputFolder]\nValue=/old/\n");
    QTest::newRow("other case and blanks") << QByteArray(" [ outputfolder ] \n VALUE = /old/ \n");
    // The stray key belongs to no section and must not be mistaken for the output folder.
    QTest::newRow("key before any section") << QByteArray("Value=/stray/\n[Volume]\nValue=5\n");
  }
  void writtenValueReadsBack() {
    QFETCH(QByteArray, before);
    const QString path = iniPath("readback");
    // All rows share one path, so the file of the row before has to go; "no file" depends on it.
    QFile::remove(path);
    if (!before.isEmpty()) writeFile(path, before);
    // Every write and read uses a Settings of its own, so each value has to make the trip through
    // the file.
    Settings(path).SetOutputFolder("/new/");
    QCOMPARE(Settings(path).OutputFolder("fallback"), QString("/new/"));
    // And once more over the file as this program wrote it.
    Settings(path).SetOutputFolder("/newer/");
    QCOMPARE(Settings(path).OutputFolder("fallback"), QString("/newer/"));
    // Writing the folder must not disturb the neighbouring section, whose key is also called
    // Value.
    if (before.contains("[Volume]")) QCOMPARE(Settings(path).Volume(), 5);
    // A file read with CR LF line ends is written back with LF.
    QVERIFY(!fileText(path).contains('\r'));
  }

  void valueWithALineBreakIsNotWritten() {
    const QString path = iniPath("linebreak");
    writeFile(path, "[OutputFolder]\r\nValue=/old/\r\n[Volume]\r\nValue=5\r\n");
    // Written as it is, this text would spread over three lines and open another [Volume] section
    // with its own Value. The whole value is refused instead: the old folder stays and the volume
    // remains 5.
    Settings(path).SetOutputFolder("/a\n[Volume]\nValue=9/");
    QCOMPARE(Settings(path).OutputFolder("fallback"), QString("/old/"));
    QCOMPARE(Settings(path).Volume(), 5);
  }
};

RK_TEST_MAIN(TestSettings)
#include "test_shell_settings.moc"
