// The private work folder and the rule that keeps output out of the system's own folders.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/FolderRule.h"
#include "platform/Folders.h"
#include "support/RkTest.h"

namespace {

mode_t modeOf(const QString& path) {
  struct stat st {};
  ::lstat(QFile::encodeName(path).constData(), &st);
  return st.st_mode & 0777;
}

// Restores an environment variable when the test ends.
struct EnvGuard {
  const char* name;
  QByteArray old;
  bool had;
  explicit EnvGuard(const char* n) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) {}
  ~EnvGuard() { had ? qputenv(name, old) : qunsetenv(name); }
};

}  // namespace

class TestFolders : public QObject {
  Q_OBJECT

 private slots:
  // Work files go on disk under the cache folder, never into the memory-backed runtime folder.
  void tempFolderIsPrivate_data() {
    QTest::addColumn<QString>("cacheHome");  // "base": a fresh folder; else taken as it is
    QTest::addColumn<QString>("expectedParent");
    QTest::newRow("under XDG_CACHE_HOME") << "base"
                                          << "base";
    QTest::newRow("no XDG_CACHE_HOME: ~/.cache") << "" << QDir::homePath() + "/.cache";
    QTest::newRow("a relative XDG_CACHE_HOME is ignored")
        << "relative/cache" << QDir::homePath() + "/.cache";
  }
  void tempFolderIsPrivate() {
    QFETCH(QString, cacheHome);
    QFETCH(QString, expectedParent);
    EnvGuard cache("XDG_CACHE_HOME");
    EnvGuard runtime("XDG_RUNTIME_DIR");
    QTemporaryDir base, run;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run.path()));
    if (cacheHome == "base") cacheHome = expectedParent = base.path();
    if (cacheHome.isEmpty())
      qunsetenv("XDG_CACHE_HOME");
    else
      qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome));

    const QString temp = platform::TempFolder();
    QCOMPARE(temp, expectedParent + "/Reelkeep/work/");
    QCOMPARE(modeOf(temp), mode_t(0700));
    QVERIFY(QDir(run.path()).isEmpty());
    // Asking again gives the same folder; a folder made too open is closed again.
    ::chmod(QFile::encodeName(temp).constData(), 0755);
    QCOMPARE(platform::TempFolder(), temp);
    QCOMPARE(modeOf(temp), mode_t(0700));
    QDir(temp).removeRecursively();
  }

  void tempFolderRefusesATakenName_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("a link to another folder") << "link";
    QTest::newRow("a plain file") << "file";
    QTest::newRow("another user's folder") << "foreign";
  }
  void tempFolderRefusesATakenName() {
    QFETCH(QString, what);
    EnvGuard cache("XDG_CACHE_HOME");
    QTemporaryDir base;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(base.path()));
    const QString name = base.path() + "/Reelkeep/work";
    QVERIFY(QDir().mkpath(base.path() + "/Reelkeep"));
    QTemporaryDir elsewhere;
    if (what == "link") {
      QVERIFY(QFile::link(elsewhere.path(), name));
    } else if (what == "file") {
      QFile f(name);
      QVERIFY(f.open(QIODevice::WriteOnly));
    } else {
      if (::getuid() != 0) QSKIP("only root can give a folder to another user");
      QVERIFY(QDir().mkdir(name));
      QCOMPARE(::chown(QFile::encodeName(name).constData(), 65534, 65534), 0);
    }

    const QString temp = platform::TempFolder();
    QVERIFY(!temp.isEmpty());
    QVERIFY2(temp != name + "/", qPrintable(temp));
    QVERIFY2(temp.startsWith(base.path() + "/Reelkeep/work-"), qPrintable(temp));
    QVERIFY(platform::UsePrivateFolder(temp.chopped(1)));
    QCOMPARE(modeOf(temp), mode_t(0700));
    QVERIFY(QDir(elsewhere.path()).isEmpty());
  }

  // With no cache folder to be had, the system temporary folder serves.
  void tempFolderWithoutACacheFolder() {
    EnvGuard cache("XDG_CACHE_HOME");
    QTemporaryDir base;
    QFile blocker(base.path() + "/cache");
    QVERIFY(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    qputenv("XDG_CACHE_HOME", QFile::encodeName(blocker.fileName()));
    const QString temp = platform::TempFolder();
    QCOMPARE(temp, QDir::tempPath() + QString("/reelkeep-%1/").arg(::getuid()));
    QCOMPARE(modeOf(temp), mode_t(0700));
    QDir(temp).removeRecursively();
  }

  void systemFolderRule_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("refused");
    // System trees.
    QTest::newRow("root") << "/" << true << true;
    QTest::newRow("usr") << "/usr/" << true << true;
    QTest::newRow("under usr") << "/usr/share/x/" << true << true;
    QTest::newRow("bin") << "/bin/" << true << true;
    QTest::newRow("sbin") << "/sbin/" << true << true;
    QTest::newRow("lib") << "/lib/" << true << true;
    QTest::newRow("lib32") << "/lib32/x/" << true << true;
    QTest::newRow("lib64") << "/lib64/" << true << true;
    QTest::newRow("libx32") << "/libx32/" << true << true;
    QTest::newRow("etc") << "/etc/x/" << true << true;
    QTest::newRow("boot") << "/boot/" << true << true;
    QTest::newRow("dev") << "/dev/shm/" << true << true;
    QTest::newRow("proc") << "/proc/1/" << true << true;
    QTest::newRow("sys") << "/sys/" << true << true;
    QTest::newRow("run") << "/run/" << true << true;
    QTest::newRow("run user") << "/run/user/1000/" << true << true;
    QTest::newRow("var") << "/var/" << true << true;
    QTest::newRow("var tmp") << "/var/tmp/out/" << true << true;
    QTest::newRow("dot-dot into usr") << "/home/../usr/share/" << true << true;
    QTest::newRow("relative") << "videos/" << true << true;
    // Ordinary data folders.
    QTest::newRow("own home") << "/home/u/" << false << false;
    QTest::newRow("under home") << "/home/u/Videos/" << true << false;
    QTest::newRow("home named like a system word")
        << "/home/u/Program Files/system32/" << true << false;
    QTest::newRow("removable drive") << "/run/media/u/USB/" << true << false;
    QTest::newRow("home under var") << "/var/home/u/Videos/" << true << false;
    QTest::newRow("media") << "/media/usb/" << true << false;
    QTest::newRow("mnt") << "/mnt/data/" << true << false;
    QTest::newRow("opt") << "/opt/videos/" << true << false;
    QTest::newRow("srv") << "/srv/share/" << true << false;
    QTest::newRow("top folder starting with lib") << "/library/" << true << false;
    QTest::newRow("userland look-alike") << "/usrdata/" << true << false;
    // The user's rights and the settings file's format.
    QTest::newRow("not writable") << "/mnt/cdrom/" << false << true;
    QTest::newRow("line break") << "/home/u/two\nlines/" << true << true;
    QTest::newRow("carriage return") << "/mnt/a\rb/" << true << true;
  }
  void systemFolderRule() {
    QFETCH(QString, folder);
    QFETCH(bool, writable);
    QFETCH(bool, refused);
    QString asked;
    const platform::FolderFacts facts{"/home/u", [&](const QString& f) {
                                        asked = f;
                                        return writable;
                                      }};
    QCOMPARE(platform::IsSystemFolder(folder, facts), refused);
  }

  void userHomeUnderASystemTree() {
    // Some systems keep homes under /var or /run; the user's own home is never refused.
    const platform::FolderFacts facts{"/var/lib/someone", [](const QString&) { return true; }};
    QVERIFY(!platform::IsSystemFolder("/var/lib/someone/out/", facts));
    QVERIFY(platform::IsSystemFolder("/var/lib/other/", facts));
  }

  void writabilityIsAskedOfTheNearestExistingFolder() {
    QTemporaryDir dir;
    QString asked;
    const platform::FolderFacts facts{"/home/u", [&](const QString& f) {
                                        asked = f;
                                        return true;
                                      }};
    QVERIFY(!platform::IsSystemFolder(dir.path() + "/not/yet/made/", facts));
    QCOMPARE(asked, dir.path());
  }

  void linkIntoASystemTreeIsRefused() {
    QTemporaryDir dir;
    QVERIFY(QFile::link("/usr/share", dir.path() + "/shared"));
    const platform::FolderFacts facts{"/home/u", [](const QString&) { return true; }};
    QVERIFY(platform::IsSystemFolder(dir.path() + "/shared/out/", facts));
  }
};

RK_TEST_MAIN(TestFolders)
#include "test_platform_folders.moc"
