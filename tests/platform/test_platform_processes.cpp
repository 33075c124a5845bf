// Ending "our" transcoder must never touch another program's process of the same executable.
#include <QDir>
#include <QFileInfo>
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

  // A tool that starts children of its own: ending its group ends them too, and nothing
  // outside the group.
  void killGroupEndsTheChildren() {
    const QString pidFile = rktest::homeDir() + "/child.pid";
    const QString parent = rktest::writeScript(
        "parent", "#!/bin/sh\nsleep 30 &\necho $! > '" + pidFile.toUtf8() + "'\nwait\n");
    const QString sleeper = rktest::writeScript("outsider", "#!/bin/sh\nexec sleep 30\n");
    QProcess outsider;
    outsider.start(sleeper, {});
    QVERIFY(outsider.waitForStarted());
    QPointer<QProcess> group = platform::ProcessTracker::instance().startGroup(parent, {});
    QVERIFY(group);
    QTRY_VERIFY(QFileInfo(pidFile).size() > 0);
    const QString child = "/proc/" + QString::fromLatin1(rktest::readFile(pidFile).trimmed());
    QVERIFY(QFileInfo::exists(child));
    platform::ProcessTracker::KillGroup(group);
    QTRY_VERIFY(!group || group->state() == QProcess::NotRunning);
    // Gone, or a zombie until its reaper (init) collects it.
    QTRY_VERIFY(!QFileInfo::exists(child) ||
                rktest::readFile(child + "/stat").split(' ').value(2) == "Z");
    QCOMPARE(outsider.state(), QProcess::Running);
    outsider.kill();
    outsider.waitForFinished();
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

  // One tool's output read by another: the bytes arrive whole, the reader sees the end, both
  // end; if either cannot start, neither runs.
  void pipeFeedsTheReader() {
    const QString folder = rktest::homeDir() + "/pipe";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const QString writer = rktest::writeScript(
        "writer", "#!/bin/sh\necho progress >&2\nhead -c 300000 /dev/zero | tr '\\0' x\n");
    const QString reader = rktest::writeScript("reader", "#!/bin/sh\ncat > out\n");
    auto& tracker = platform::ProcessTracker::instance();
    const platform::ProcessTracker::Pipe pipe = tracker.startPipe(writer, {}, reader, {}, folder);
    QVERIFY(pipe.writer && pipe.reader);
    QByteArray said;
    QProcess* w = pipe.writer;
    connect(w, &QProcess::readyReadStandardError, this,
            [&said, w] { said += w->readAllStandardError(); });
    QTRY_VERIFY(said.contains("progress"));  // the error output stays ours
    QTRY_VERIFY(!pipe.reader || pipe.reader->state() == QProcess::NotRunning);
    QTRY_COMPARE(tracker.runningCount(), 0);
    QCOMPARE(rktest::readFile(folder + "/out"), QByteArray(300000, 'x'));

    QVERIFY(!tracker.startPipe(writer, {}, "/nonexistent/tool", {}, folder).writer);
    QVERIFY(!tracker.startPipe("/nonexistent/tool", {}, reader, {}, folder).reader);
    QCOMPARE(tracker.runningCount(), 0);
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
