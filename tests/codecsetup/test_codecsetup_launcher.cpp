// Runs the built reelkeep-csetup in a work folder with fake installers and checks what they got.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "FakeInstaller.h"
#include "support/RkTest.h"

namespace {
// The tags double as file names: writeInstaller() appends ".exe", and the fake script logs and
// prints the tag. Neither tag contains the other, so a search of the output for one cannot match
// the other.
const QString kStandard = "klcodec_standard";
const QString kAlternative = "real_alternative";
// Expected only as text in the /LoadInf argument. The fakes log the argument without opening it,
// so no such file is created here.
const QString kStandardIni = "klcp_standard_unattended.ini";
const QString kAlternativeIni = "real_alternative_unattended.ini";
const QString kProbe = "probe value";

struct LauncherRun {
  // The defaults describe a run that never started or had to be killed, so the callers' checks for
  // NormalExit and 0 fail without a separate error flag.
  int exitCode = -1;
  QProcess::ExitStatus exitStatus = QProcess::CrashExit;
  QString output;  // standard output and error together
};
}  // namespace

// A data row sets workFolder_ below root_, writes the fakes there, runs the launcher and compares
// the log as a whole. The log lies in root_, beside the work folders, and the rows share it, so
// init() has to clear it in between.
class TestCsetupLauncher : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir root_;
  QString workFolder_;
  QString logPath_;

  // Starts the launcher in the work folder with something waiting on its standard input, so an
  // installer that read the launcher's input would see it.
  LauncherRun runLauncher() {
    QProcess p;
    p.setProgram(QStringLiteral(RK_CSETUP_EXE));
    p.setWorkingDirectory(workFolder_);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RK_CSETUP_PROBE", kProbe);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    LauncherRun r;
    if (!p.waitForStarted()) return r;
    // An installer that inherited this input would log "stdin=typed by someone" where "stdin=eof"
    // is expected.
    p.write("typed by someone\n");
    p.closeWriteChannel();
    // The fakes sleep 0.2 s each, so two minutes means a hang. The process is killed and waited
    // for before p goes out of scope, and r keeps its failing defaults.
    if (!p.waitForFinished(120000)) {
      p.kill();
      p.waitForFinished();
      return r;
    }
    r.exitCode = p.exitCode();
    r.exitStatus = p.exitStatus();
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
  }

  // The script logs `pwd -P`, which has symbolic links resolved, so the expected folder must be
  // resolved too. The result is empty for a folder that does not exist; call this after mkpath().
  QString canonicalWork() const { return QFileInfo(workFolder_).canonicalFilePath(); }

  // Needs workFolder_ and logPath_ set, since both go into the file. With `executable` false the
  // script is complete but lacks the execute permission.
  bool writeInstaller(const QString& tag, int exitCode, bool executable = true) {
    return fakeinstaller::writeFile(workFolder_ + "/" + tag + ".exe",
                                    fakeinstaller::recordingScript(logPath_, tag, exitCode),
                                    executable);
  }

 private slots:
  void init() {
    QVERIFY(root_.isValid());
    logPath_ = root_.filePath("run.log");
    // The scripts append to the log, so records left by the previous row would come first in this
    // one's.
    QFile::remove(logPath_);
  }

  void bothRunInOrder_data() {
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<int>("firstExit");
    QTest::addColumn<int>("secondExit");
    QTest::newRow("plain folder") << "work" << 0 << 0;
    QTest::newRow("path with spaces") << "Codec Packs 2" << 0 << 0;
    // Quotes, `$(x)`, `;` and backquotes would be split or expanded if the path went through a
    // shell unquoted. The apostrophe does not upset the fake script, whose single-quoted log path
    // lies outside this folder.
    QTest::newRow("shell characters in path") << "it's \"odd\" $(x) ; & `y`" << 0 << 0;
    // Exit codes 7 and 3 must neither stop the second installer nor show in the launcher's own
    // exit code, which stays 0.
    QTest::newRow("both installers fail") << "failing" << 7 << 3;
  }
  void bothRunInOrder() {
    QFETCH(QString, folderName);
    QFETCH(int, firstExit);
    QFETCH(int, secondExit);
    workFolder_ = root_.filePath(folderName);
    QVERIFY(QDir().mkpath(workFolder_));
    QVERIFY(writeInstaller(kStandard, firstExit));
    QVERIFY(writeInstaller(kAlternative, secondExit));

    const LauncherRun r = runLauncher();
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);

    // The second starts only after the first has ended; each got its arguments, its folder,
    // the launcher's environment and no input.
    const QString w = canonicalWork();
    // Two records of nine lines, compared in order. Were the second started too early, its "start"
    // line would land before the first one's "end" line, which is written after the 0.2 s sleep.
    const QStringList expected =
        fakeinstaller::expectedRecord(kStandard, w, kStandardIni, kProbe) +
        fakeinstaller::expectedRecord(kAlternative, w, kAlternativeIni, kProbe);
    QCOMPARE(fakeinstaller::readLog(logPath_), expected);

    // The first runs hidden (its messages go nowhere), the second shown (its messages appear
    // where the launcher's would).
    QVERIFY2(!r.output.contains(kStandard), qPrintable(r.output));
    QVERIFY2(r.output.contains("out " + kAlternative), qPrintable(r.output));
    QVERIFY2(r.output.contains("err " + kAlternative), qPrintable(r.output));
  }

  void missingInstallers_data() {
    QTest::addColumn<bool>("standardPresent");
    QTest::addColumn<bool>("standardExecutable");
    QTest::addColumn<bool>("alternativePresent");
    QTest::addColumn<QStringList>("ran");
    QTest::newRow("first missing") << false << false << true << QStringList{kAlternative};
    // The file exists but cannot be started, which has to be passed over like a missing one.
    QTest::newRow("first not executable") << true << false << true << QStringList{kAlternative};
    QTest::newRow("second missing") << true << true << false << QStringList{kStandard};
    QTest::newRow("neither present") << false << false << false << QStringList{};
  }
  void missingInstallers() {
    QFETCH(bool, standardPresent);
    QFETCH(bool, standardExecutable);
    QFETCH(bool, alternativePresent);
    QFETCH(QStringList, ran);
    // The row's name serves as folder name, so an installer written by another row cannot stand in
    // for one that should be absent.
    workFolder_ = root_.filePath(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(workFolder_));
    if (standardPresent) QVERIFY(writeInstaller(kStandard, 0, standardExecutable));
    if (alternativePresent) QVERIFY(writeInstaller(kAlternative, 0));

    const LauncherRun r = runLauncher();
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);

    // With neither installer present this stays empty and matches readLog(), which returns an
    // empty list when there is no log file.
    QStringList expected;
    for (const QString& tag : ran)
      expected += fakeinstaller::expectedRecord(
          tag, canonicalWork(), tag == kStandard ? kStandardIni : kAlternativeIni, kProbe);
    QCOMPARE(fakeinstaller::readLog(logPath_), expected);
  }
};

RK_TEST_MAIN(TestCsetupLauncher)
#include "test_codecsetup_launcher.moc"
