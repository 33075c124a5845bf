// reelkeep.ini: plain profile text, key by key, with the password never in clear text.
#include <QFile>

#include "platform/SecretStore.h"
#include "shell/Settings.h"
#include "support/RkTest.h"

using shell::Settings;

// Checks the settings in both directions: values set through one object are read back by a second
// one on the same path, and files written byte by byte are read through the getters. Each test has
// a file name of its own, so their order does not matter for the files. The key behind protected
// passwords is shared by the whole run, and one test replaces it, so a value sealed before that
// test cannot be opened after it.
class TestSettings : public QObject {
  Q_OBJECT

  QString iniPath(const char* name) { return rktest::homeDir() + "/" + name + ".ini"; }
  static QByteArray fileText(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }
  static void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    // The rows of passwordForms() share one path, so the text of the row before must be gone.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
  }

 private slots:
  void missingFileGivesDefaults() {
    Settings s(iniPath("missing"));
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
    // The equals sign, semicolon, quote, space and non-ASCII letter are characters at which
    // reading a profile line could cut or change the value.
    s.SetPassword("p=ss;w\"ord ü");

    Settings again(path);
    QCOMPARE(again.Volume(), 7345);
    QCOMPARE(again.OutputFolder("x"), QString("/data/My Videos/"));
    QCOMPARE(again.UserName(), QString("someone@example.org"));
    QCOMPARE(again.Password(), QString("p=ss;w\"ord ü"));

    const QByteArray text = fileText(path);
    QVERIFY(text.contains("[Volume]\r\nValue=7345\r\n"));
    QVERIFY(text.contains("[OutputFolder]\r\nValue=/data/My Videos/\r\n"));
    QVERIFY(text.contains("[YouTubeAccount]\r\nUserName=someone@example.org\r\nPassword=rkp1:"));
    QVERIFY2(!text.contains("ss;w"), "the password must not be stored in clear text");
  }

  void rewritingOneKeyLeavesTheOthers() {
    const QString path = iniPath("onekey");
    // The file starts with LF line ends and a section that Settings has no accessor for; changing
    // one key and adding a new section must leave that one alone.
    writeFile(path, "[Volume]\nValue=5\n\n[Other]\nKeep=me\n");
    Settings s(path);
    s.SetVolume(6);
    s.SetUserName("u");
    QCOMPARE(s.Volume(), 6);
    QCOMPARE(s.ReadString("Other", "Keep", ""), QString("me"));
    QCOMPARE(s.UserName(), QString("u"));
  }

  void passwordForms_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("expected");
    // The prefix decides how a value is read: without "rkp1:" the text is the password itself,
    // with it a value that cannot be opened reads as empty.
    QTest::newRow("clear text from an older file") << QByteArray("oldsecret") << "oldsecret";
    QTest::newRow("empty") << QByteArray("") << "";
    QTest::newRow("damaged protected value") << QByteArray("rkp1:AAAAAAAA") << "";
    QTest::newRow("not base64") << QByteArray("rkp1:%%%") << "";
  }
  void passwordForms() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    const QString path = iniPath("pw");
    writeFile(path, "[YouTubeAccount]\r\nUserName=u\r\nPassword=" + stored + "\r\n");
    QCOMPARE(Settings(path).Password(), expected);
  }

  void protectedValueNeedsTheUsersKey() {
    const QString sealed = platform::ProtectSecret("secret");
    QVERIFY(sealed.startsWith("rkp1:"));
    QCOMPARE(platform::UnprotectSecret(sealed), QString("secret"));
    // Another user's key (here: a replaced key file) cannot open it.
    QFile::remove(rktest::homeDir() + "/.local/share/Reelkeep/secret.key");
    // Sealing creates the missing key file, so the next check meets a wrong key and not an absent
    // one.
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
    // An empty password is stored as an empty value, without the prefix of a sealed one.
    QVERIFY(fileText(path).contains("Password=\r\n"));
    QCOMPARE(s.Password(), QString());
  }
};

RK_TEST_MAIN(TestSettings)
#include "test_settings.moc"
