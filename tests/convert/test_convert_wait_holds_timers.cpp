// While the program waits for a tool, its own timers keep their work until the wait is over:
// a tick that comes during the wait acts only afterwards, once, back in the event loop.
#include <QDir>
#include <QFile>
#include <QTimer>

#include "convert/AdvancedTimer.h"
#include "convert/ToolRunner.h"
#include "download/list/DownloadQueue.h"
#include "support/ManualTimer.h"
#include "support/RkTest.h"

using namespace convert;

namespace {
// A tool that runs until the file named by its argument appears, so the test decides when the
// wait ends.
QString waitingTool() {
  return rktest::writeScript("waits-for-release",
                             "#!/bin/sh\nwhile [ ! -e \"$1\" ]; do sleep 0.01; done\n");
}
}  // namespace

class TestWaitHoldsTimers : public QObject {
  Q_OBJECT
  int round_ = 0;

  // Runs the waiting tool; `during` runs inside the wait, after `afterMs` of real time (to let
  // real timers fire), and the tool ends right after it.
  bool waitWith(int afterMs, const std::function<void()>& during) {
    const QString release = QDir::tempPath() + QStringLiteral("/release%1").arg(++round_);
    QTimer::singleShot(afterMs, [&] {
      during();
      QFile f(release);
      f.open(QIODevice::WriteOnly);
    });
    return ShellExecWait(waitingTool(), {release});
  }

 private slots:
  // A hand-ticked timer of the Timers seam: ticks during the wait run once, afterwards; a timer
  // stopped during the wait keeps no tick.
  void seamTimer_data() {
    QTest::addColumn<int>("ticks");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<int>("runs");
    QTest::newRow("one tick") << 1 << false << 1;
    QTest::newRow("three ticks run once") << 3 << false << 1;
    QTest::newRow("stopped during the wait") << 1 << true << 0;
  }
  void seamTimer() {
    QFETCH(int, ticks);
    QFETCH(bool, stopped);
    QFETCH(int, runs);
    rktest::ManualTimer timer(1000);
    int ran = 0;
    bool ranWhileWaiting = false;
    timer.setOnTimeout([&] {
      ++ran;
      ranWhileWaiting |= IsWaitingForTool();
    });
    timer.start();
    QVERIFY(waitWith(0, [&] {
      for (int i = 0; i < ticks; ++i) QVERIFY(timer.tick());
      QVERIFY(platform::TimersHeld());
      if (stopped) timer.stop();
    }));
    QVERIFY(!platform::TimersHeld());
    QCOMPARE(ran, 0);  // not even right after the wait: the caller's operation goes on
    QCoreApplication::processEvents();
    QCOMPARE(ran, runs);
    QVERIFY(!ranWhileWaiting);
    // Outside a wait a tick acts at once.
    timer.start();
    QVERIFY(timer.tick());
    QCOMPARE(ran, runs + 1);
  }

  // The download list's next start (Timer10, two seconds after a completion) firing during a
  // trim must not switch panels or start the transfer under the running edit.
  void queueNextStart() {
    shell::WindowState state;
    download::HttpGetFile transfer;
    int switches = 0;
    download::QueueHooks hooks;
    hooks.outputFolder = [] { return QDir::tempPath() + "/"; };
    hooks.switchToDownload = [&] { ++switches; };
    download::DownloadQueue queue(state, transfer, rktest::ManualTimers(), hooks);
    transfer.setURL("http://127.0.0.1:1/none");  // nothing listens there
    transfer.setFileName(QDir::tempPath() + "/none.bin");
    queue.Timer10().start();
    QVERIFY(waitWith(0, [&] { QVERIFY(rktest::manual(queue.Timer10()).tick()); }));
    QCOMPARE(switches, 0);
    QVERIFY(!state.DownloadBusy);
    QTRY_COMPARE(switches, 1);
    QVERIFY(state.DownloadBusy || !transfer.isRunning());
    QVERIFY(!queue.Timer10().isActive());
  }

  // The conversion monitor runs on a real timer: ticks due during the wait wait for its end.
  void conversionMonitor() {
    TAdvancedTimer monitor;
    int ticks = 0;
    bool tickedWhileWaiting = false;
    monitor.setInterval(5);
    monitor.setOnTimer([&](TAdvancedTimer*) {
      ++ticks;
      tickedWhileWaiting |= IsWaitingForTool();
    });
    QVERIFY(waitWith(100, [&] { QCOMPARE(ticks, 0); }));
    QCOMPARE(ticks, 0);
    QTRY_VERIFY(ticks >= 2);
    QVERIFY(!tickedWhileWaiting);
    monitor.setEnabled(false);
  }

  // Holds nest: the work waits for the outermost one.
  void nestedHolds() {
    int ran = 0;
    {
      platform::HoldTimers outer;
      {
        platform::HoldTimers inner;
        platform::RunOrHold(this, [&] { ++ran; });
      }
      QCoreApplication::processEvents();
      QCOMPARE(ran, 0);
    }
    QCOMPARE(ran, 0);
    QCoreApplication::processEvents();
    QCOMPARE(ran, 1);
  }
};

RK_TEST_MAIN(TestWaitHoldsTimers)
#include "test_convert_wait_holds_timers.moc"
