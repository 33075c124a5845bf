// The installer runs as data, and LaunchAndWait driven directly.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FakeInstaller.h"
#include "codecsetup/InstallerRuns.h"
#include "codecsetup/LaunchAndWait.h"
#include "support/RkTest.h"

using codecsetup::InstallerRun;
using codecsetup::WindowMode;
using Args = std::vector<std::string>;

Q_DECLARE_METATYPE(WindowMode)

class TestCodecSetupRuns : public QObject {
  Q_OBJECT

 private slots:
  void installerRuns_data() {
    QTest::addColumn<QString>("workFolder");
    // The prefix is the work folder with exactly one separator at its end: "/" stays "/" instead
    // of becoming "//", and "/opt/packs/" gains nothing.
    QTest::addColumn<QString>("prefix");
    QTest::newRow("folder with spaces") << "/home/u/My Codecs"
                                        << "/home/u/My Codecs/";
    QTest::newRow("root folder") << "/"
                                 << "/";
    QTest::newRow("trailing separator") << "/opt/packs/"
                                        << "/opt/packs/";
  }
  void installerRuns() {
    QFETCH(QString, workFolder);
    QFETCH(QString, prefix);
    const std::string p = prefix.toStdString();
    const std::vector<InstallerRun> runs = codecsetup::InstallerRuns(workFolder.toStdString());
    // Checked before the indexing below; a failed QCOMPARE leaves the function, so runs[0] and
    // runs[1] are not reached on a shorter list.
    QCOMPARE(runs.size(), size_t(2));

    QCOMPARE(runs[0].program, p + "klcodec_standard.exe");
    // Argument 0 repeats the program path, as in an argv array; the real options start at index 1.
    // The path with spaces stays one element, without quotes.
    QCOMPARE(runs[0].arguments, (Args{p + "klcodec_standard.exe", "/verysilent", "/norestart",
                                      "/LoadInf=./klcp_standard_unattended.ini"}));
    QCOMPARE(runs[0].mode, WindowMode::Hidden);

    QCOMPARE(runs[1].program, p + "real_alternative.exe");
    QCOMPARE(runs[1].arguments, (Args{p + "real_alternative.exe", "/verysilent", "/norestart",
                                      "/LoadInf=./real_alternative_unattended.ini"}));
    QCOMPARE(runs[1].mode, WindowMode::ShownNormally);
  }

  void folderPart_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    // The part before the last separator is expected, with two special cases: "/setup.exe" keeps
    // the root's "/" instead of giving an empty string, and a name without a separator gives ".".
    QTest::newRow("nested") << "/a b/c/setup.exe"
                            << "/a b/c";
    QTest::newRow("in root") << "/setup.exe"
                             << "/";
    QTest::newRow("bare name") << "setup.exe"
                               << ".";
    QTest::newRow("relative") << "./setup.exe"
                              << ".";
  }
  void folderPart() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(QString::fromStdString(codecsetup::FolderPart(path.toStdString())), folder);
  }

  // LaunchAndWait reports only whether the program started; once it returns true the program
  // has ended, whatever its exit code.
  void launchAndWait_data() {
    // Chooses what launchAndWait() puts at the program path; "missing" puts nothing there.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("started");
    QTest::newRow("ends with 0") << "exit0" << true;
    QTest::newRow("ends with 5") << "exit5" << true;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("not executable") << "noexec" << false;
    // A folder can carry execute permission, which for it means search, and still cannot be run as
    // a program.
    QTest::newRow("a folder") << "folder" << false;
  }
  void launchAndWait() {
    QFETCH(QString, kind);
    QFETCH(bool, started);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The space checks that the path reaches the system in one piece. The log is kept outside this
    // folder.
    const QString folder = dir.filePath("in here");
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + "/setup.exe";
    const QString log = dir.filePath("run.log");
    // The "noexec" script is complete, so its missing permission is the one thing that prevents
    // the start.
    if (kind == "exit0" || kind == "exit5" || kind == "noexec")
      QVERIFY(fakeinstaller::writeFile(
          program, fakeinstaller::recordingScript(log, "setup", kind == "exit5" ? 5 : 0),
          kind != "noexec"));
    if (kind == "folder") QVERIFY(QDir().mkpath(program));

    const std::string p = program.toStdString();
    const bool result =
        codecsetup::LaunchAndWait(p, {p, "/verysilent", "/LoadInf=./x.ini"}, WindowMode::Hidden);
    QCOMPARE(result, started);
    // A log would show that a script had run after all. There is no record to examine in these
    // cases.
    if (!started) {
      QVERIFY(!QFile::exists(log));
      return;
    }
    const QStringList lines = fakeinstaller::readLog(log);
    // The record's order fixes the indexes: 0 start, 1 program, 2 cwd, then the arguments. The
    // expected folder is the program's own, not the test's. value() gives an empty string for a
    // short log, so the comparison fails instead of the access.
    QCOMPARE(lines.value(2), "cwd=" + QFileInfo(folder).canonicalFilePath());
    // Two lines for three elements passed: the script loops over "$@", which leaves out argument
    // 0.
    QCOMPARE(lines.mid(3, 2), (QStringList{"arg=/verysilent", "arg=/LoadInf=./x.ini"}));
    // The script writes this line after sleeping 0.2 s. Finding it right after the call shows that
    // LaunchAndWait waited for the end.
    QCOMPARE(lines.value(lines.size() - 1), QString("end setup"));
  }
};

RK_TEST_MAIN(TestCodecSetupRuns)
#include "test_codecsetup_runs.moc"
