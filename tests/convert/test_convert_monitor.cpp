// The Convert batch and its conversion monitor, with fake transcoders whose behaviour the tests
// control. Ticks are driven by hand (the timers get intervals far beyond a test's length).
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "MediaFixtures.h"
#include "convert/AdvancedTimer.h"
#include "convert/ConvertBatch.h"
#include "convert/OutputFormats.h"
#include "convert/ToolRunner.h"
#include "convert/TranscoderProgress.h"
#include "platform/Processes.h"
#include "support/RkTest.h"

using namespace convert;

namespace {
// Shell prelude for the fakes: $in is the input, $out the output (the last argument).
const QByteArray kArgs =
    "#!/bin/sh\nprev=\nfor a; do [ \"$prev\" = -i ] && in=\"$a\"; prev=\"$a\"; out=\"$a\"; done\n";

constexpr int kManual = 24 * 3600 * 1000;

int running() { return platform::ProcessTracker::instance().runningCount(); }
}  // namespace

class TestConvertMonitor : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString out_;
  QString src_;
  shell::WindowState state_;
  shell::Workspace ws_;
  QStringList messages_;
  std::unique_ptr<ConvertBatch> batch_;

  QString source(const QString& name, const QByteArray& content = "source data") {
    const QString path = src_ + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
  }
  void useTranscoder(const QByteArray& body) {
    ws_.CoreExePath = rktest::writeScript("fake-ffmpeg", kArgs + body);
  }
  // Ticks until the monitor is gone (completion or failure), at most `limit` times.
  void tickUntilDone(int limit = 20) {
    for (int i = 0; i < limit && batch_->monitor(); ++i) {
      QTRY_COMPARE(running(), 0);
      if (batch_->monitor()) batch_->monitor()->fire();
    }
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    out_ = dir_.path() + "/out/";
    src_ = dir_.path() + "/src/";
    QDir().mkpath(out_);
    QDir().mkpath(src_);
    ws_.OutputFolder = out_;
    ws_.TempFolder = dir_.path() + "/";
    ws_.InfoExePath = rktest::writeScript("fake-mediainfo", "#!/bin/sh\necho 00:00:04.250\n");
    ws_.IndexitExePath = rktest::writeScript("fake-flvmeta", "#!/bin/sh\nexit 0\n");
  }

  void init() {
    messages_.clear();
    state_ = shell::WindowState{};
    state_.ActiveMode = shell::Mode::Convert;
    batch_ = std::make_unique<ConvertBatch>(state_, ws_);
    batch_->setMessageSink([this](const QString& m) { messages_ << m; });
    batch_->setMonitorInterval(kManual);
    batch_->setCleanupInterval(kManual);
    for (const QString& f : QDir(out_).entryList(QDir::Files | QDir::Hidden))
      QFile::remove(out_ + f);
  }

  void cleanup() {
    platform::KillProcessByName(ws_.CoreExePath);
    batch_.reset();
  }

  // The expected size is duration x rate x 1024 and drives the bar.
  void startsWithExpectedSize() {
    useTranscoder("printf 12345 > \"$out\"\n");
    QVERIFY(batch_->AddFile(source("clip.tar.gz.avi")));
    QCOMPARE(batch_->entries()[0].duration, 5);
    batch_->setFormatIndex(2);  // MP3
    batch_->go();
    QVERIFY(state_.ConversionBusy);
    QVERIFY(!batch_->formatBoxEnabled());
    QVERIFY(!batch_->removeFileEnabled());
    QVERIFY(batch_->addFileEnabled());
    QCOMPARE(batch_->currentOutput().watched, out_ + "clip.tar.gz.mp3");
    QCOMPARE(batch_->monitor()->Message(), QString::number(qint64(5 * 16.0 * 1024)));
    QCOMPARE(batch_->monitor()->Interval(), kManual);
    tickUntilDone();
    const ConvertEntry& e = batch_->entries()[0];
    QCOMPARE(e.status, QString(kConversionComplete));
    QVERIFY(!e.hasProgress);
    QVERIFY(!state_.ConversionBusy);
    QVERIFY(batch_->formatBoxEnabled() && batch_->removeFileEnabled());
    QVERIFY(messages_.isEmpty());
  }

  // A running transcoder whose output stays empty or missing fails once it has not grown for
  // 60 s (slow sources are no failure before that); one that ended without output fails at the
  // next tick. The transcoder is ended, the cleanup timer deletes the output and only then
  // unlocks the panel.
  void emptyOutputFails_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("aliveTicks");  // ticks, 500 ms apart, that pass without a failure
    QTest::newRow("empty file") << QByteArray(": > \"$out\"\nexec sleep 60\n") << 120;
    QTest::newRow("never created") << QByteArray("exec sleep 60\n") << 120;
    QTest::newRow("ended without output") << QByteArray("exit 1\n") << 0;
    QTest::newRow("ended with an empty file") << QByteArray(": > \"$out\"\n") << 0;
  }
  void emptyOutputFails() {
    QFETCH(QByteArray, body);
    QFETCH(int, aliveTicks);
    useTranscoder(body);
    qint64 now = 0;
    batch_->setClock([&now] { return now; });
    batch_->AddFile(source("a.avi"));
    batch_->AddFile(source("b.avi"));
    batch_->go();
    if (aliveTicks > 0) {
      QCOMPARE(running(), 1);
      // The clock is the test's: let the transcoder make its empty file before time runs, or
      // its late appearance would restart the 60 s.
      if (body.startsWith(':')) QTRY_VERIFY(QFileInfo::exists(batch_->currentOutput().watched));
      for (int tick = 1; tick <= aliveTicks; ++tick) {
        now = (tick - 1) * 500;
        batch_->monitor()->fire();
        QVERIFY2(batch_->monitor(), qPrintable(QString("failed at tick %1").arg(tick)));
      }
      QVERIFY(messages_.isEmpty());
      now = kStallLimitMs;
      batch_->monitor()->fire();
      QVERIFY(!batch_->monitor());
    } else {
      // The transcoder's end is a tick of its own, judged at once.
      QTRY_VERIFY(!batch_->monitor());
    }
    QCOMPARE(messages_,
             QStringList{"Cannot process this file! Bad file header! Please use different file."});
    QTRY_COMPARE(running(), 0);
    QCOMPARE(batch_->entries()[0].status, QString(kPending));
    QVERIFY(!batch_->entries()[0].hasProgress);
    QVERIFY(batch_->cleanupPending());
    QVERIFY(state_.ConversionBusy);  // until the output is gone
    batch_->go();                    // still locked: nothing starts
    QCOMPARE(running(), 0);

    QSignalSpy idle(batch_.get(), &ConvertBatch::idle);
    batch_->Timer9Timer();
    QVERIFY(!QFileInfo::exists(out_ + "a.avi"));
    QVERIFY(!QFileInfo::exists(batch_->currentOutput().watched));
    QVERIFY(!state_.ConversionBusy);
    QVERIFY(!batch_->cleanupPending());
    QCOMPARE(idle.count(), 1);
    QVERIFY(batch_->formatBoxEnabled() && batch_->removeFileEnabled());
    // The batch stopped: the second entry was not started.
    QCOMPARE(batch_->entries()[1].status, QString(kPending));
  }

  // Every growth of the output starts the 60 s anew; a standstill that long after some output
  // is a failure too.
  void standstillAfterGrowth_data() {
    QTest::addColumn<bool>("secondRelease");  // the transcoder writes again and ends
    QTest::newRow("writes again and ends") << true;
    QTest::newRow("stands still after writing") << false;
  }
  void standstillAfterGrowth() {
    QFETCH(bool, secondRelease);
    const QString first = dir_.path() + "/first", second = dir_.path() + "/second";
    QFile::remove(first);
    QFile::remove(second);
    const auto waitFor = [](const QString& f) {
      return "while [ ! -e '" + f.toUtf8() + "' ]; do sleep 0.05; done\n";
    };
    useTranscoder(waitFor(first) + "printf abc > \"$out\"\n" + waitFor(second) +
                  "printf def >> \"$out\"\n");
    qint64 now = 0;
    batch_->setClock([&now] { return now; });
    batch_->AddFile(source("slow.avi"));
    batch_->go();
    now = 59000;  // a slow source: nothing yet
    batch_->monitor()->fire();
    QFile(first).open(QIODevice::WriteOnly);
    QTRY_COMPARE(FileSizeOf(batch_->currentOutput().watched), qint64(3));
    now = 100000;
    batch_->monitor()->fire();  // grown: the 60 s start again here
    now = 159000;
    batch_->monitor()->fire();
    QVERIFY(batch_->monitor());
    QVERIFY(messages_.isEmpty());
    if (secondRelease) {
      QFile(second).open(QIODevice::WriteOnly);
      tickUntilDone();
      QCOMPARE(batch_->entries()[0].status, QString(kConversionComplete));
      QVERIFY(messages_.isEmpty());
    } else {
      now = 160000;
      batch_->monitor()->fire();
      QVERIFY(!batch_->monitor());
      QCOMPARE(messages_, QStringList{QString(kBadFileHeader)});
      QTRY_COMPARE(running(), 0);
    }
  }

  // A transcoder that stops writing for a while has not finished: only its end finishes it.
  void pauseInWritingIsNotTheEnd() {
    const QString release = dir_.path() + "/release";
    useTranscoder("printf abc > \"$out\"\nwhile [ ! -e '" + release.toUtf8() +
                  "' ]; do sleep 0.05; done\nprintf def >> \"$out\"\n");
    batch_->AddFile(source("p.avi"));
    batch_->go();
    const QString out = batch_->currentOutput().watched;
    QTRY_COMPARE(FileSizeOf(out), qint64(3));
    for (int i = 0; i < 4; ++i) batch_->monitor()->fire();
    QVERIFY(batch_->monitor());
    QCOMPARE(batch_->entries()[0].status, QString(kPending));
    QCOMPARE(batch_->entries()[0].progressPos, qint64(3));
    QVERIFY(state_.ConversionBusy);

    QFile(release).open(QIODevice::WriteOnly);
    tickUntilDone();
    QFile::remove(release);
    QCOMPARE(batch_->entries()[0].status, QString(kConversionComplete));
    QCOMPARE(FileSizeOf(out), qint64(6));
  }

  // Entries convert top to bottom; one added while the batch runs is converted in its turn;
  // GO during the batch changes nothing.
  void batchOrderAndGoWhileBusy() {
    const QString log = dir_.path() + "/order.log";
    QFile::remove(log);
    useTranscoder("basename \"$in\" >> '" + log.toUtf8() + "'\ncat \"$in\" > \"$out\"\n");
    batch_->AddFile(source("one.avi"));
    batch_->AddFile(source("two.avi"));
    batch_->setFormatIndex(1);  // AVI
    batch_->go();
    TAdvancedTimer* first = batch_->monitor();
    batch_->go();  // busy
    QCOMPARE(batch_->monitor(), first);
    QCOMPARE(batch_->currentIndex(), 0);
    QVERIFY(batch_->AddFile(source("three.avi")));
    QSignalSpy idle(batch_.get(), &ConvertBatch::idle);
    tickUntilDone(50);
    QCOMPARE(idle.count(), 1);
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts),
             (QStringList{"one.avi", "two.avi", "three.avi"}));
    for (const ConvertEntry& e : batch_->entries())
      QCOMPARE(e.status, QString(kConversionComplete));
    QVERIFY(QFileInfo::exists(out_ + "three.avi"));

    // A later GO finds nothing pending and just ends.
    batch_->go();
    QVERIFY(!batch_->monitor());
    QVERIFY(!state_.ConversionBusy);
  }

  void emptyListGo() {
    batch_->go();
    QVERIFY(!batch_->monitor());
    QVERIFY(!state_.ConversionBusy);
  }

  // AAC is written as .m4a and renamed; FLV goes through the metadata tool; a tool that spoils
  // the output at the end is a failure, not "Conversion Complete", and unlocks the panel.
  void completionSteps() {
    useTranscoder("printf data > \"$out\"\n");
    batch_->AddFile(source("song.avi"));
    batch_->setFormatIndex(kAacFormat);
    batch_->go();
    QCOMPARE(batch_->currentOutput().watched, out_ + ".song.aac.m4a");
    tickUntilDone();
    QVERIFY(QFileInfo::exists(out_ + "song.aac"));
    QVERIFY(!QFileInfo::exists(out_ + ".song.aac.m4a"));

    const QString seen = dir_.path() + "/flvmeta-args";
    const QString oldIndexit = ws_.IndexitExePath;
    ws_.IndexitExePath = rktest::writeScript("spoiling-flvmeta",
                                             "#!/bin/sh\nprintf '%s|' \"$@\" > '" + seen.toUtf8() +
                                                 "'\nfor a; do f=\"$a\"; done\n: > \"$f\"\n");
    init();
    batch_->AddFile(source("movie.avi"));
    batch_->setFormatIndex(kFlvFormat);
    batch_->go();
    tickUntilDone();
    ws_.IndexitExePath = oldIndexit;
    QFile args(seen);
    QVERIFY(args.open(QIODevice::ReadOnly));
    QCOMPARE(args.readAll(), ("-U|" + out_ + "movie.flv|").toUtf8());
    QCOMPARE(messages_, QStringList{QString(kBadFileHeader)});
    QCOMPARE(batch_->entries()[0].status, QString(kPending));
    QVERIFY(state_.ConversionBusy);
    batch_->Timer9Timer();
    QVERIFY(!state_.ConversionBusy);
    QVERIFY(batch_->formatBoxEnabled());
    QVERIFY(!QFileInfo::exists(out_ + "movie.flv"));
  }

  // Closing the program mid-conversion leaves no hidden AAC intermediate and no transcoder; the
  // files a failed run was still deleting go too.
  void exitCleanup() {
    useTranscoder("printf data > \"$out\"\nexec sleep 60\n");
    batch_->AddFile(source("song.avi"));
    batch_->setFormatIndex(kAacFormat);
    batch_->go();
    const QString hidden = out_ + ".song.aac.m4a";
    QCOMPARE(batch_->currentOutput().watched, hidden);
    QTRY_COMPARE(FileSizeOf(hidden), qint64(4));
    batch_->ExitCleanup();
    QTRY_COMPARE(running(), 0);
    QVERIFY(!QFileInfo::exists(hidden));
    QVERIFY(!QFileInfo::exists(out_ + "song.aac"));

    init();
    qint64 now = 0;
    batch_->setClock([&now] { return now; });
    useTranscoder("printf data > \"$out\"\nexec sleep 60\n");
    batch_->AddFile(source("clip.avi"));
    batch_->setFormatIndex(2);  // MP3
    batch_->go();
    QTRY_COMPARE(FileSizeOf(out_ + "clip.mp3"), qint64(4));
    batch_->monitor()->fire();
    now = kStallLimitMs;
    batch_->monitor()->fire();  // a standstill: the cleanup timer now owns the output
    QVERIFY(batch_->cleanupPending());
    batch_->ExitCleanup();
    QVERIFY(!QFileInfo::exists(out_ + "clip.mp3"));
  }

  // Sizes are 64-bit: an output of 3 GiB (sparse) completes; its expected size is beyond 32 bits
  // and the bar shows no progress.
  void largeOutputCompletes() {
    ws_.InfoExePath = rktest::writeScript("fake-mediainfo-long", "#!/bin/sh\necho 23:00:00.000\n");
    useTranscoder("truncate -s 3G \"$out\"\n");
    batch_->AddFile(source("big.avi"));
    ws_.InfoExePath = rktest::writeScript("fake-mediainfo", "#!/bin/sh\necho 00:00:04.250\n");
    batch_->setFormatIndex(11);  // MOV, 590 KiB/s
    batch_->go();
    const QString out = batch_->currentOutput().watched;
    tickUntilDone();
    QCOMPARE(batch_->entries()[0].status, QString(kConversionComplete));
    QCOMPARE(FileSizeOf(out), qint64(3) << 30);
    QCOMPARE(batch_->entries()[0].progressMax, qint64(0));
    QFile::remove(out);
  }

  // The transcoder's own report drives the bar and its text; without a report (or without a
  // probed duration) the bar follows the expected size as before.
  void progressFromReport_data() {
    QTest::addColumn<QByteArray>("duration");  // what the information tool answers
    QTest::addColumn<QByteArray>("report");    // what the stand-in prints before its output
    QTest::addColumn<qint64>("max");
    QTest::addColumn<qint64>("pos");
    QTest::addColumn<QString>("text");
    const qint64 expected = 5 * 16 * 1024;  // 4.25 s probed, as MP3
    QTest::newRow("normal") << QByteArray("00:00:04.250")
                            << QByteArray(
                                   "out_time_us=N/A\nprogress=continue\n"
                                   "out_time_us=1785000\nout_time=00:00:01.785000\n"
                                   "progress=continue\n")
                            << qint64(4250) << qint64(1785) << QString("42% · 0:13 left");
    QTest::newRow("position past the probed end")
        << QByteArray("00:00:04.250") << QByteArray("out_time_ms=9000000\nprogress=end\n")
        << qint64(4250) << qint64(4249) << QString("99% · 0:00 left");
    QTest::newRow("a time that goes back is not followed")
        << QByteArray("00:00:04.250")
        << QByteArray(
               "out_time_us=3000000\nprogress=continue\nout_time_us=1785000\n"
               "progress=continue\n")
        << qint64(4250) << qint64(3000) << QString("70% · 0:04 left");
    QTest::newRow("position 0") << QByteArray("00:00:04.250")
                                << QByteArray("out_time_us=0\nprogress=continue\n") << qint64(4250)
                                << qint64(0) << QString("0%");
    QTest::newRow("unknown duration")
        << QByteArray("00:00:00.000") << QByteArray("out_time_us=1785000\nprogress=continue\n")
        << qint64(1024 * 16) << qint64(5) << QString();
    QTest::newRow("no progress lines, size fallback")
        << QByteArray("00:00:04.250") << QByteArray() << expected << qint64(5) << QString();
  }
  void progressFromReport() {
    QFETCH(QByteArray, duration);
    QFETCH(QByteArray, report);
    QFETCH(qint64, max);
    QFETCH(qint64, pos);
    QFETCH(QString, text);
    ws_.InfoExePath =
        rktest::writeScript("fake-mediainfo-row", "#!/bin/sh\necho " + duration + "\n");
    QVERIFY(batch_->AddFile(source("clip.avi")));
    ws_.InfoExePath = rktest::writeScript("fake-mediainfo", "#!/bin/sh\necho 00:00:04.250\n");
    // The report goes to standard output only when asked for.
    useTranscoder("case \" $* \" in *' -progress pipe:1 '*) printf '" + report +
                  "';; esac\nprintf 12345 > \"$out\"\nexec sleep 60\n");
    qint64 now = 1000;
    batch_->setClock([&now] { return now; });
    batch_->setFormatIndex(2);  // MP3
    batch_->go();
    const QString out = batch_->currentOutput().watched;
    QTRY_COMPARE(FileSizeOf(out), qint64(5));
    if (!report.isEmpty()) QTRY_VERIFY(batch_->progress().positionMs() >= 0);
    now += 9413;  // 1785 ms of 4250 done in 9.4 s leaves 13 s
    batch_->monitor()->fire();
    const ConvertEntry& e = batch_->entries()[0];
    QVERIFY(e.hasProgress);
    QCOMPARE(e.progressMax, max);
    QCOMPARE(e.progressPos, pos);
    QCOMPARE(e.progressText, text);
    QCOMPARE(e.status, QString(kPending));
  }

  void progressTexts_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<qint64>("left");
    QTest::addColumn<QString>("text");
    QTest::newRow("seconds") << 42 << qint64(12600) << "42% · 0:13 left";
    QTest::newRow("minutes") << 7 << qint64(754000) << "7% · 12:34 left";
    QTest::newRow("hours") << 1 << qint64(3723000) << "1% · 1:02:03 left";
    QTest::newRow("unknown") << 0 << qint64(-1) << "0%";
  }
  void progressTexts() {
    QFETCH(int, percent);
    QFETCH(qint64, left);
    QFETCH(QString, text);
    QCOMPARE(ProgressText(percent, left), text);
  }

  // Lines that arrive in pieces are joined before they are read.
  void reportInPieces() {
    ProgressReport r;
    r.feed("out_time_us=12");
    QCOMPARE(r.positionMs(), qint64(-1));
    r.feed("34000\nprogress=con");
    QCOMPARE(r.positionMs(), qint64(1234));
    QVERIFY(!r.ended());
    r.feed("tinue\r\nout_time_us=N/A\nprogress=end\n");
    QCOMPARE(r.positionMs(), qint64(1234));
    QVERIFY(r.ended());
  }

  // Hostile or odd positions in the report: the position never goes back and never takes a
  // value that is not a time.
  void reportPositions_data() {
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<qint64>("position");
    QTest::newRow("forward") << QByteArray("out_time_us=1000000\nout_time_us=2500000\n")
                             << qint64(2500);
    QTest::newRow("back in time") << QByteArray("out_time_us=5000000\nout_time_us=3000000\n")
                                  << qint64(5000);
    QTest::newRow("back to zero") << QByteArray("out_time_ms=5000000\nout_time_ms=0\n")
                                  << qint64(5000);
    QTest::newRow("negative") << QByteArray("out_time_us=2000000\nout_time_us=-23000\n")
                              << qint64(2000);
    QTest::newRow("beyond 64 bits")
        << QByteArray("out_time_us=2000000\nout_time_us=99999999999999999999\n") << qint64(2000);
    QTest::newRow("largest 64-bit value")
        << QByteArray("out_time_us=9223372036854775807\n") << qint64(9223372036854775);
    QTest::newRow("not a number") << QByteArray("out_time_us=1e300\nout_time_us=N/A\n")
                                  << qint64(-1);
  }
  void reportPositions() {
    QFETCH(QByteArray, report);
    QFETCH(qint64, position);
    ProgressReport r;
    r.feed(report);
    QCOMPARE(r.positionMs(), position);
  }

  // A real conversion: the bar follows the transcoder's position and reaches its end exactly
  // when the entry reads "Conversion Complete".
  void realConversionEndsAtFullBar() {
    const QString clip = src_ + "real.avi";
    QVERIFY(convtest::makeClip(clip, 6.0, "320x240"));
    const shell::Workspace fakes = ws_;
    ws_.CoreExePath = convtest::ffmpeg();
    ws_.InfoExePath = convtest::mediainfo();
    QVERIFY(batch_->AddFile(clip));
    QVERIFY(qAbs(batch_->entries()[0].durationMs - 6000) <= 100);
    struct Seen {
      qint64 pos, max;
      QString status, text;
    };
    QList<Seen> seen;
    connect(batch_.get(), &ConvertBatch::entryChanged, this, [&](int row) {
      const ConvertEntry& e = batch_->entries()[row];
      seen.append({e.progressPos, e.progressMax, e.status, e.progressText});
    });
    batch_->setMonitorInterval(20);
    batch_->setFormatIndex(2);  // MP3
    QSignalSpy idle(batch_.get(), &ConvertBatch::idle);
    batch_->go();
    QVERIFY(idle.wait(120000));
    ws_ = fakes;
    QVERIFY(messages_.isEmpty());
    QVERIFY(!seen.isEmpty());
    const Seen last = seen.last();
    QCOMPARE(last.status, QString(kConversionComplete));
    QCOMPARE(last.pos, last.max);
    QCOMPARE(last.max, batch_->entries()[0].durationMs);
    for (qsizetype i = 0; i + 1 < seen.size(); ++i) {
      QCOMPARE(seen[i].status, QString(kPending));
      QVERIFY2(seen[i].pos < seen[i].max || seen[i].max == 0,
               qPrintable(QStringLiteral("%1 of %2").arg(seen[i].pos).arg(seen[i].max)));
    }
    QFile::remove(out_ + "real.mp3");
  }

  // A source in the output folder with the target's extension is not written over.
  void outputPaths_data() {
    QTest::addColumn<QString>("source");  // relative to the test folder
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("watched");  // relative to the output folder
    QTest::addColumn<QString>("final");
    QTest::newRow("elsewhere") << "src/a.b.mp3" << 2 << "a.b.mp3"
                               << "a.b.mp3";
    QTest::newRow("same folder, other extension") << "out/a.avi" << 2 << "a.mp3"
                                                  << "a.mp3";
    QTest::newRow("own output") << "out/a.mp3" << 2 << "a_converted.mp3"
                                << "a_converted.mp3";
    QTest::newRow("AAC beside an m4a source") << "out/a.m4a" << kAacFormat << ".a.aac.m4a"
                                              << "a.aac";
    QTest::newRow("AAC over an aac source") << "out/a.aac" << kAacFormat << ".a_converted.aac.m4a"
                                            << "a_converted.aac";
    QTest::newRow("AAC elsewhere") << "src/a.aac" << kAacFormat << ".a.aac.m4a"
                                   << "a.aac";
    QTest::newRow("through another spelling") << "out/../out/./a.wav" << 3 << "a_converted.wav"
                                              << "a_converted.wav";
  }
  void outputPaths() {
    QFETCH(QString, source);
    QFETCH(int, format);
    QFETCH(QString, watched);
    QFETCH(QString, final);
    const QString src = dir_.path() + "/" + source;
    QFile f(src);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const OutputPaths p = OutputPathsFor(src, out_, format);
    QFile::remove(src);
    QCOMPARE(p.watched, out_ + watched);
    QCOMPARE(p.final, out_ + final);
  }

  // The AAC run never touches an existing file of the intermediate's name: an earlier M4A
  // conversion of the same clip, or an unrelated hidden file, stays as it was.
  void aacLeavesExistingFilesAlone_data() {
    QTest::addColumn<QStringList>("existing");  // in the output folder, before the run
    QTest::addColumn<QString>("claimed");
    QTest::newRow("earlier m4a conversion") << QStringList{"song.m4a"} << ".song.aac.m4a";
    QTest::newRow("intermediate name taken")
        << QStringList{"song.m4a", ".song.aac.m4a"} << ".song.aac-1.m4a";
    QTest::newRow("two names taken")
        << QStringList{".song.aac.m4a", ".song.aac-1.m4a"} << ".song.aac-2.m4a";
  }
  void aacLeavesExistingFilesAlone() {
    QFETCH(QStringList, existing);
    QFETCH(QString, claimed);
    for (const QString& name : existing) {
      QFile f(out_ + name);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("keep " + name.toUtf8());
    }
    useTranscoder("printf data > \"$out\"\n");
    batch_->AddFile(source("song.avi"));
    batch_->setFormatIndex(kAacFormat);
    batch_->go();
    QCOMPARE(batch_->currentOutput().watched, out_ + claimed);
    tickUntilDone();
    QCOMPARE(batch_->entries()[0].status, QString(kConversionComplete));
    QFile aac(out_ + "song.aac");
    QVERIFY(aac.open(QIODevice::ReadOnly));
    QCOMPARE(aac.readAll(), QByteArray("data"));
    QVERIFY(!QFileInfo::exists(out_ + claimed));
    for (const QString& name : existing) {
      QFile f(out_ + name);
      QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(name));
      QCOMPARE(f.readAll(), "keep " + name.toUtf8());
    }
  }

  void ownOutputKeepsTheSource() {
    useTranscoder("cat \"$in\" \"$in\" > \"$out\"\n");
    const QString src = out_ + "tune.mp3";
    QFile f(src);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("original");
    f.close();
    batch_->AddFile(src);
    batch_->setFormatIndex(2);
    batch_->go();
    tickUntilDone();
    QCOMPARE(batch_->entries()[0].status, QString(kConversionComplete));
    QFile again(src);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), QByteArray("original"));
    QCOMPARE(FileSizeOf(out_ + "tune_converted.mp3"), qint64(16));
  }

  // The failure ends the transcoder this program started, not another program's copy of it.
  void failureEndsOnlyOurTranscoder() {
    useTranscoder("exec sleep 60\n");
    QProcess other;
    other.start(ws_.CoreExePath, {"-i", "x", "y"});
    QVERIFY(other.waitForStarted());
    qint64 now = 0;
    batch_->setClock([&now] { return now; });
    batch_->AddFile(source("k.avi"));
    batch_->go();
    batch_->monitor()->fire();
    now = kStallLimitMs;
    batch_->monitor()->fire();
    QVERIFY(!batch_->monitor());
    QTRY_COMPARE(running(), 0);
    QCOMPARE(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
  }

  // While a tool is waited for (the probe of a file added during the batch) no tick runs; the
  // conversion completes after the wait.
  void noTickDuringAToolWait() {
    useTranscoder("printf 12345 > \"$out\"\n");
    batch_->setMonitorInterval(20);
    batch_->AddFile(source("w1.avi"));
    bool changedDuringWait = false;
    connect(batch_.get(), &ConvertBatch::entryChanged, this,
            [&] { changedDuringWait = changedDuringWait || IsWaitingForTool(); });
    QSignalSpy idle(batch_.get(), &ConvertBatch::idle);
    batch_->go();
    const QString slowInfo = ws_.InfoExePath;
    ws_.InfoExePath =
        rktest::writeScript("slow-mediainfo", "#!/bin/sh\nsleep 0.6\necho 00:00:01.000\n");
    QVERIFY(batch_->AddFile(source("w2.avi")));
    ws_.InfoExePath = slowInfo;
    QVERIFY(!changedDuringWait);
    QCOMPARE(batch_->entries()[0].status, QString(kPending));
    QTRY_COMPARE(idle.count(), 1);
    QCOMPARE(batch_->entries()[1].status, QString(kConversionComplete));
  }

  // The real timers also drive a conversion to its end.
  void realTimers() {
    useTranscoder("printf 12345 > \"$out\"\n");
    batch_->setMonitorInterval(100);
    batch_->AddFile(source("t.avi"));
    QSignalSpy idle(batch_.get(), &ConvertBatch::idle);
    batch_->go();
    QTRY_COMPARE(idle.count(), 1);
    QCOMPARE(batch_->entries()[0].status, QString(kConversionComplete));
  }
};

RK_TEST_MAIN(TestConvertMonitor)
#include "test_convert_monitor.moc"
