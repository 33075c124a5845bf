// The single-copy guard with real second processes.
#include <QProcess>
#include <QSignalSpy>

#include "shell/TMainInstance.h"
#include "support/RkTest.h"

// Holds the guard in this process and starts the helper as a real second one, whose exit code
// tells whether it became first. Each test uses its own key, so a guard left by one cannot affect
// another.
class TestMainInstance : public QObject {
  Q_OBJECT

  // Runs the helper while this process keeps serving its own events; returns its exit code.
  static int runHelper(const QStringList& args, QProcess::ExitStatus* status = nullptr) {
    QProcess p;
    p.start(INSTANCE_HELPER, args);
    // The spy's wait() runs the event loop, which QProcess::waitForFinished() would not do, so the
    // guard here can receive the helper's request.
    QSignalSpy done(&p, &QProcess::finished);
    // -1 is none of the helper's own exit codes, so a failed start or a timeout cannot pass as an
    // answer.
    if (!p.waitForStarted() || !done.wait(15000)) return -1;
    if (status) *status = p.exitStatus();
    return p.exitCode();
  }

 private slots:
  void secondStartRaisesTheFirstAndEnds() {
    shell::TMainInstance first("guard-a");
    QVERIFY(first.BecomeFirst());
    QSignalSpy raised(&first, &shell::TMainInstance::RaiseRequested);
    QCOMPARE(runHelper({"guard-a"}), 1);
    QCOMPARE(raised.size(), 1);
    QCOMPARE(runHelper({"guard-a"}), 1);
    QCOMPARE(raised.size(), 2);
  }

  void otherKeysDoNotMeet() {
    shell::TMainInstance first("guard-b");
    QVERIFY(first.BecomeFirst());
    QCOMPARE(runHelper({"guard-other"}), 0);
  }

  void crashedFirstCopyDoesNotBlockLaterStarts() {
    QProcess::ExitStatus status = QProcess::NormalExit;
    runHelper({"guard-c", "crash"}, &status);
    QCOMPARE(status, QProcess::CrashExit);
    shell::TMainInstance next("guard-c");
    QVERIFY(next.BecomeFirst());
    QSignalSpy raised(&next, &shell::TMainInstance::RaiseRequested);
    QCOMPARE(runHelper({"guard-c"}), 1);
    QCOMPARE(raised.size(), 1);
  }

  void firstCopyEndingFreesTheKey() {
    {
      // The inner scope ends the guard before the helper starts.
      shell::TMainInstance first("guard-d");
      QVERIFY(first.BecomeFirst());
    }
    QCOMPARE(runHelper({"guard-d"}), 0);
  }
};

RK_TEST_MAIN(TestMainInstance)
#include "test_shell_maininstance.moc"
