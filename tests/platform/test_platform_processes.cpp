// Ending "our" transcoder must never touch another program's process of the same executable.
#include <QProcess>
#include <QSignalSpy>

#include "platform/Processes.h"
#include "platform/Tools.h"
#include "support/RkTest.h"

class TestProcesses : public QObject {
  Q_OBJECT
 private slots:
  void killEndsOnlyProcessesStartedHere() {
    const QString sleeper = rktest::writeScript("sleeper", "#!/bin/sh\nexec sleep 30\n");
    QProcess foreign;  // someone else's process of the same program
    foreign.start(sleeper, {});
    QVERIFY(foreign.waitForStarted());

    auto& tracker = platform::ProcessTracker::instance();
    QPointer<QProcess> ours = tracker.start(sleeper, {});
    QPointer<QProcess> oursToo = tracker.start(sleeper, {});
    QVERIFY(ours && oursToo);
    QCOMPARE(tracker.runningCount(), 2);

    QVERIFY(!platform::KillProcessByName(sleeper + ".other"));
    QVERIFY(platform::KillProcessByName(sleeper));
    QCOMPARE(tracker.runningCount(), 0);
    QCOMPARE(foreign.state(), QProcess::Running);
    QVERIFY(!platform::KillProcessByName(sleeper));  // nothing left to end

    foreign.kill();
    foreign.waitForFinished();
  }

  void argumentsReachTheProgramUnchanged() {
    const QString echo =
        rktest::writeScript("argv", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done\n");
    const QStringList args = {"a b", "it's", "\"q\"", "$(rm -rf /)", "; ls", "&"};
    QPointer<QProcess> p = platform::ProcessTracker::instance().start(echo, args, {}, true);
    QVERIFY(p);
    QVERIFY(p->waitForFinished());
    QString expected;
    for (const QString& a : args) expected += "[" + a + "]\n";
    QCOMPARE(QString::fromUtf8(p->readAllStandardOutput()), expected);
  }

  void unstartableProgramGivesNull() {
    QVERIFY(!platform::ProcessTracker::instance().start("/nonexistent/tool", {}));
    QVERIFY(!platform::ProcessTracker::instance().start(QString(), {}));
  }

  void findProgramLooksInTheFolderFirst() {
    const QString tool = rktest::writeScript("rk-only-here", "#!/bin/sh\n");
    const QString folder = QFileInfo(tool).absolutePath();
    QCOMPARE(platform::FindProgram(folder, "rk-only-here"), tool);
    QCOMPARE(platform::FindProgram("/nonexistent", "rk-only-here"), QString());
    QVERIFY(platform::FindProgram("/nonexistent", "sh").endsWith("/sh"));
  }
};

RK_TEST_MAIN(TestProcesses)
#include "test_platform_processes.moc"
