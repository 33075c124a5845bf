// The time text, the trim-mark rules and which sources each edit operation takes.
#include <limits>

#include "edit/EditPresets.h"
#include "edit/LosslessTrim.h"
#include "edit/TrimMarks.h"
#include "support/RkTest.h"

using namespace edit;

// Each check is a pair of slots: Qt Test runs the `_data` slot first, then calls its partner once
// for every row, which fetches the columns by name. A new case is therefore usually one more row.
// The column names and types must match the QFETCH lines, because they are looked up at run time
// and not by the compiler. No state is kept between rows.
class TestEditMarks : public QObject {
  Q_OBJECT
 private slots:
  void timeText_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    // 83456 ms is 60000 + 23000 + 456, hence one minute, 23 seconds and 456 milliseconds.
    QTest::newRow("minutes, seconds and milliseconds") << qint64(83456) << "00:01:23.456";
    QTest::newRow("milliseconds only") << qint64(5) << "00:00:00.005";
    QTest::newRow("one minute one second") << qint64(61005) << "00:01:01.005";
    // 90000000 ms is 25 × 3600000. The hours field wraps at 24, so the text shows 01 and a whole
    // day is dropped.
    QTest::newRow("25 hours wrap to one") << qint64(90000000) << "01:00:00.000";
    QTest::newRow("zero") << qint64(0) << "00:00:00.000";
  }
  void timeText() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(TimeText(ms), text);
  }

  // Steps are "s<ms>" (Set Start Time) or "e<ms>" (Set End Time), applied in order.
  void marks_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("startText");
    QTest::addColumn<QString>("lengthText");
    QTest::newRow("start then end")
        << QStringList{"s2000", "e5000"} << qint64(3000) << "00:00:02.000"
        << "00:00:03.000";
    // An end mark with no start measures from 0, and the start text is filled in as well.
    QTest::newRow("end alone counts from 0")
        << QStringList{"e1500"} << qint64(1500) << "00:00:00.000"
        << "00:00:01.500";
    QTest::newRow("only a start") << QStringList{"s2000"} << qint64(0) << ""
                                  << "";
    QTest::newRow("end before start") << QStringList{"s4000", "e3000"} << qint64(0) << ""
                                      << "";
    QTest::newRow("end equal to start") << QStringList{"s4000", "e4000"} << qint64(0) << ""
                                        << "";
    // From 0 to 0 is an empty range, so both texts stay empty; the start is not shown as
    // 00:00:00.000 as it is for "e1500".
    QTest::newRow("end of exactly 0") << QStringList{"e0"} << qint64(0) << ""
                                      << "";
    // An end that gave an empty range is still remembered: after s4000 and e3000 the length is 0,
    // then s1000 makes it 3000 - 1000 = 2000.
    QTest::newRow("start pressed after the end recomputes")
        << QStringList{"s4000", "e3000", "s1000"} << qint64(2000) << "00:00:01.000"
        << "00:00:02.000";
    QTest::newRow("a later start past the end empties the range")
        << QStringList{"s1000", "e3000", "s3500"} << qint64(0) << ""
        << "";
    // The start is raised to 0 before the length is taken, which gives 1000 and not 1040.
    QTest::newRow("a position before the file's start is its start")
        << QStringList{"s-40", "e1000"} << qint64(1000) << "00:00:00.000"
        << "00:00:01.000";
    // Subtracting this start directly from 1000 would overflow a signed 64-bit value, so the limit
    // to 0 has to come before the subtraction.
    QTest::newRow("a start at the 64-bit floor does not overflow the length")
        << QStringList{"s-9223372036854775808", "e1000"} << qint64(1000) << "00:00:00.000"
        << "00:00:01.000";
  }
  void marks() {
    QFETCH(QStringList, steps);
    QFETCH(qint64, length);
    QFETCH(QString, startText);
    QFETCH(QString, lengthText);
    TrimMarks m;
    // The first letter picks the setter and the rest is the position, sign included. Anything not
    // starting with "s" counts as an end, and text that is no number becomes 0, so a mistyped step
    // does not fail by itself.
    for (const QString& s : steps) {
      const qint64 v = s.mid(1).toLongLong();
      if (s.startsWith('s'))
        m.SetStart(v);
      else
        m.SetEnd(v);
    }
    QCOMPARE(m.TrimLength, length);
    QCOMPARE(m.TrimStartText, startText);
    QCOMPARE(m.TrimLengthText, lengthText);
  }

  void operations_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("trim");
    QTest::addColumn<bool>("crop");
    QTest::addColumn<QString>("preset");
    // Presets are compared character for character, including the spaces at both ends. The
    // upper-case names here and in the MP4 row check that the case of the extension does not
    // matter.
    QTest::newRow("AVI, any case") << "/v/CLIP.AVI" << true << true
                                   << " -y -deinterlace -b 900 -vcodec mpeg4 -acodec mp3 -vtag "
                                      "DIVX -ab 128 -ar 44100 -ac 2 ";
    QTest::newRow("MP4 crop only") << "/v/CLIP.MP4" << false << true
                                   << " -y -deinterlace -f mp4 -b 1800 -maxrate 2500 -vcodec xvid "
                                      "-qmin 3 -qmax 5 -acodec aac -ab 128 ";
    QTest::newRow("MOV crop only")
        << "/v/a.mov" << false << true << " -y -deinterlace -b 900 -target ntsc-dvd -ab 128 ";
    QTest::newRow("MP3 trim only")
        << "/v/a.mp3" << true << false << " -y -deinterlace -ar 44100 -ab 128 -ac 2 ";
    QTest::newRow("WMA trim only, no -vn")
        << "/v/a.wma" << true << false << " -y -deinterlace -ab 128 ";
    QTest::newRow("RM trim only") << "/v/a.rm" << true << false << " -y -deinterlace -vn ";
    QTest::newRow("WMV without a video rate")
        << "/v/a.wmv" << true << true << " -y -deinterlace -vcodec wmv1 -ab 128 ";
    QTest::newRow("VOB as MPEG") << "/v/a.vob" << true << true
                                 << " -y -deinterlace -b 900 -ab 128 ";
    // A source that can be neither re-trimmed nor cropped has an empty preset. MP4 and MOV also
    // refuse the re-encoding trim but keep a preset, since they can be cropped.
    QTest::newRow("3GP neither") << "/v/a.3gp" << false << false << "";
    QTest::newRow("M4A neither") << "/v/a.m4a" << false << false << "";
    QTest::newRow("AAC neither") << "/v/a.aac" << false << false << "";
  }
  void operations() {
    QFETCH(QString, file);
    QFETCH(bool, trim);
    QFETCH(bool, crop);
    QFETCH(QString, preset);
    QCOMPARE(CanTrim(file), trim);
    // What the re-encoding trim refuses is cut by copying the streams.
    QCOMPARE(IsLosslessTrim(file), !trim);
    QCOMPARE(CanCrop(file), crop);
    QCOMPARE(EditPresetFor(file), preset);
  }

  void lastKeyFrame_data() {
    QTest::addColumn<QByteArray>("packets");
    QTest::addColumn<qint64>("mark");
    QTest::addColumn<qint64>("keyFrame");
    // Each line is a time in seconds and the packet's flags, with K marking a key frame. The 2.08
    // packet stands before the 2.04 one on purpose: times need not rise from line to line.
    const QByteArray gop =
        "0.000000,K_\n0.040000,__\n2.000000,K_\n2.080000,__\n2.040000,__\n"
        "4.000000,K_\n";
    QTest::newRow("between key frames") << gop << qint64(3500) << qint64(2000);
    QTest::newRow("on a key frame") << gop << qint64(4000) << qint64(4000);
    // The key frame at 2000 is one past the mark, so the one at 0 is the answer. 0 is a real
    // position here; -1 means that no key frame was found.
    QTest::newRow("one ms before a key frame") << gop << qint64(1999) << qint64(0);
    QTest::newRow("none at or before") << QByteArray("5.000000,K_\n") << qint64(3000) << qint64(-1);
    QTest::newRow("with the section name")
        << QByteArray("packet,1.000000,K_\nstream,video\nformat,9.000\n") << qint64(3000)
        << qint64(1000);
    QTest::newRow("no packets") << QByteArray() << qint64(3000) << qint64(-1);
    // The K counts whatever flag follows it, the carriage return does no harm, and a key frame
    // whose time is N/A is passed over.
    QTest::newRow("key frame flag among others, CRLF")
        << QByteArray("1.5,KD\r\nN/A,K_\r\n") << qint64(3000) << qint64(1500);
    QTest::newRow("a mark at the 64-bit limit")
        << gop << std::numeric_limits<qint64>::max() << qint64(4000);
    // 9000000000000000 s is 9e18 ms, which still fits in 64 bits, while 9.3e15 s does not. Both
    // must be dropped, so a check for overflow alone is not enough. The mark is at its maximum so
    // that it cannot be what excludes them.
    QTest::newRow("times past any media's length are not key frames")
        << QByteArray("2.0,K_\n9000000000000000,K_\n9.3e15,K_\n1e300,K_\n")
        << std::numeric_limits<qint64>::max() << qint64(2000);
    // The negative time comes last and lies before the mark, so it would replace 1000 if it were
    // accepted.
    QTest::newRow("infinite, not-a-number and negative times")
        << QByteArray("1.0,K_\ninf,K_\nnan,K_\n-3.0,K_\n") << qint64(3000) << qint64(1000);
  }
  void lastKeyFrame() {
    QFETCH(QByteArray, packets);
    QFETCH(qint64, mark);
    QFETCH(qint64, keyFrame);
    QCOMPARE(LastKeyFrameIn(packets, mark), keyFrame);
  }

  // The duration in both answers of the probe tool; a value that is no media length is unknown.
  void probedDuration_data() {
    QTest::addColumn<QByteArray>("seconds");
    QTest::addColumn<qint64>("durationMs");
    QTest::newRow("ordinary") << QByteArray("12.345000") << qint64(12345);
    // A length of 0 is a known duration and stays apart from -1, which stands for unknown.
    QTest::newRow("zero") << QByteArray("0.000000") << qint64(0);
    QTest::newRow("not available") << QByteArray("N/A") << qint64(-1);
    QTest::newRow("negative") << QByteArray("-1.5") << qint64(-1);
    QTest::newRow("1e300") << QByteArray("1e300") << qint64(-1);
    QTest::newRow("just past 64 bits of ms") << QByteArray("9.3e15") << qint64(-1);
    // 9e15 s is 9e18 ms and would fit in a qint64; it is refused for being longer than any media.
    QTest::newRow("within 64 bits, past any media") << QByteArray("9e15") << qint64(-1);
    QTest::newRow("infinite") << QByteArray("inf") << qint64(-1);
    QTest::newRow("not a number") << QByteArray("nan") << qint64(-1);
  }
  void probedDuration() {
    QFETCH(QByteArray, seconds);
    QFETCH(qint64, durationMs);
    // The same value goes through both parsers, first as key=value lines and then as
    // comma-separated lines with a packet after them. An unusable duration yields only -1: the
    // source must still count as readable and as having video.
    const SourceInfo plain = SourceInfoIn("codec_type=video\nduration=" + seconds + "\n");
    QVERIFY(plain.readable && plain.hasVideo);
    QCOMPARE(plain.durationMs, durationMs);
    const SourceInfo csv = TrimProbeInfoIn("stream,video\nformat," + seconds + "\n1.0,K_\n");
    QVERIFY(csv.readable && csv.hasVideo);
    QCOMPARE(csv.durationMs, durationMs);
  }

  // The part after the bar replaces nothing in the label; it is added in brackets, with spaces for
  // the semicolons and nothing left of the trailing one.
  void dialogFilter() {
    QCOMPARE(DialogFilter("Video Files (avi, flv)|*.avi;*.flv;"),
             QString("Video Files (avi, flv) (*.avi *.flv)"));
  }
};

RK_TEST_MAIN(TestEditMarks)
#include "test_edit_marks.moc"
