// Starting tools, waiting for them, and the duration probe.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "MediaFixtures.h"
#include "convert/ToolRunner.h"
#include "platform/Processes.h"
#include "support/RkTest.h"

using namespace convert;

// Runs small shell scripts and, where it is found, the real mediainfo through the tool runner, to
// check starting a tool with and without waiting, reading a printed duration and opening the
// output folder. ParseDurationOutput is tested on literal bytes and ProbeDuration on files and a
// script, so a failure in the probes alone points at how the tool is started or what it prints.
// The methods share dir_, which is removed with the test object.
class TestToolRunner : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void startFailureIsQuiet() {
    QVERIFY(ShellExec(QString(), {}).isNull());
    QVERIFY(ShellExec(dir_.path() + "/no-such-tool", {}).isNull());
    QVERIFY(!ShellExecWait(dir_.path() + "/no-such-tool", {}));
  }

  // The wait returns once the tool has ended, with its output; arguments arrive unchanged and
  // the tool runs in its own folder.
  void waitReturnsAfterTheToolEnded() {
    // The script sleeps first so that the 50 ms timer below falls inside the wait, then prints its
    // folder and one argument per line.
    const QString tool = rktest::writeScript(
        "echoargs", "#!/bin/sh\nsleep 0.3\npwd\nfor a; do printf '%s\\n' \"$a\"; done\n");
    QByteArray out;
    bool sawWaiting = false;
    // This fires in time only if the wait keeps the event loop turning; a blocking wait would
    // leave sawWaiting false.
    QTimer::singleShot(50, [&] { sawWaiting = IsWaitingForTool(); });
    // A shell would split this text and run touch; it has to arrive as one argument.
    const QString odd = QStringLiteral("a \"b\" $(touch x); c|d");
    QVERIFY(ShellExecWait(tool, {odd, "--second"}, &out));
    QVERIFY(!IsWaitingForTool());
    QVERIFY(sawWaiting);
    const QStringList lines = QString::fromLocal8Bit(out).split('\n');
    QCOMPARE(lines.value(0), QFileInfo(tool).absolutePath());
    QCOMPARE(lines.value(1), odd);
    QCOMPARE(lines.value(2), QStringLiteral("--second"));
    QCOMPARE(platform::ProcessTracker::instance().runningCount(), 0);
  }

  void shellExecDoesNotWait() {
    const QString tool = rktest::writeScript("sleeper", "#!/bin/sh\nsleep 30\n");
    // QPointer turns null when the process object is deleted, so the last check accepts a deleted
    // process as well as a stopped one.
    QPointer<QProcess> p = ShellExec(tool, {});
    QVERIFY(p);
    QCOMPARE(p->state(), QProcess::Running);
    QVERIFY(platform::KillProcessByName(tool));
    QTRY_VERIFY(!p || p->state() == QProcess::NotRunning);
  }

  void parseDurationOutput_data() {
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<qint64>("ms");  // the duration itself
    QTest::newRow("three minutes")
        << QByteArray("00:03:00.500\n") << int(ProbeResult::Ok) << 181 << qint64(180500);
    // The seconds are the whole seconds plus one: 0.4 s gives 0 + 1, and the exact hour in the
    // next row still gives 3601. The milliseconds stay exact.
    QTest::newRow("under a second")
        << QByteArray("00:00:00.400\r\n") << int(ProbeResult::Ok) << 1 << qint64(400);
    QTest::newRow("only the first line counts")
        << QByteArray("01:00:00.000\nrubbish\n") << int(ProbeResult::Ok) << 3601 << qint64(3600000);
    QTest::newRow("no fraction") << QByteArray("00:01:05\n") << int(ProbeResult::Ok) << 66
                                 << qint64(65000);
    // The digits after the dot are a decimal fraction: .25 is 250 ms, not 25.
    QTest::newRow("short fraction")
        << QByteArray("00:00:04.25\n") << int(ProbeResult::Ok) << 5 << qint64(4250);
    QTest::newRow("no line") << QByteArray() << int(ProbeResult::Unreadable) << 0 << qint64(0);
    // Nothing on the first line is Unreadable; text that is there but is no clock time is
    // NotATime.
    QTest::newRow("empty line") << QByteArray("\n") << int(ProbeResult::Unreadable) << 0
                                << qint64(0);
    QTest::newRow("24 hours") << QByteArray("24:00:00.000\n") << int(ProbeResult::NotATime) << 0
                              << qint64(0);
    QTest::newRow("garbage") << QByteArray("n/a\n") << int(ProbeResult::NotATime) << 0 << qint64(0);
  }
  void parseDurationOutput() {
    QFETCH(QByteArray, output);
    QFETCH(int, status);
    QFETCH(int, seconds);
    QFETCH(qint64, ms);
    const ProbeResult r = ParseDurationOutput(output);
    QCOMPARE(int(r.status), status);
    QCOMPARE(r.seconds, seconds);
    QCOMPARE(r.milliseconds, ms);
  }

  void probeRealFiles() {
    if (convtest::mediainfo().isEmpty() || convtest::ffmpeg().isEmpty())
      QSKIP("mediainfo or ffmpeg missing");
    const QString clip = dir_.path() + "/it's \"a\" clip.avi";
    QVERIFY(convtest::makeClip(clip, 2.5));
    ProbeResult r = ProbeDuration(convtest::mediainfo(), clip);
    QCOMPARE(int(r.status), int(ProbeResult::Ok));
    QCOMPARE(r.seconds, 3);  // 2.5 s: whole seconds + 1

    // The name ends in .avi, so only the content can show that this is no media.
    const QString text = dir_.path() + "/notes.avi";
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is not media\n");
    // Closed before the probe, so that the text is in the file and not still in the buffer.
    f.close();
    r = ProbeDuration(convtest::mediainfo(), text);
    QCOMPARE(int(r.status), int(ProbeResult::Unreadable));
    r = ProbeDuration(convtest::mediainfo(), dir_.path() + "/missing.avi");
    QCOMPARE(int(r.status), int(ProbeResult::Unreadable));
  }

  // A day or more is no time of day: the caller gets the conversion error's text.
  void probeOfADayOrMore() {
    // The script prints a time only when its first argument is exactly this format string, so the
    // test also pins the command line.
    const QString fake = rktest::writeScript(
        "mediainfo-day",
        "#!/bin/sh\n[ \"$1\" = '--Inform=General;%Duration/String3%' ] || exit 1\n"
        "echo 25:00:01.000\n");
    const ProbeResult r = ProbeDuration(fake, dir_.path() + "/long.avi");
    QCOMPARE(int(r.status), int(ProbeResult::NotATime));
    QCOMPARE(r.errorMessage, QStringLiteral("'25:00:01.000' is not a valid time"));
  }

  void showOutputFolderUsesTheOpener() {
    QString opened;
    SetFolderOpener([&](const QString& folder) {
      opened = folder;
      return true;
    });
    QVERIFY(ShowOutputFolder(dir_.path() + "/"));
    QCOMPARE(opened, dir_.path() + "/");
  }
};

RK_TEST_MAIN(TestToolRunner)
#include "test_convert_tool_runner.moc"
