// The wave reader, the waveform columns and colours, the time texts, the range rules and the
// level analysis, on wave files written sample by sample.
#include <QTemporaryDir>

#include "WavFixtures.h"
#include "ringtone/RingRange.h"
#include "ringtone/TAnalysis.h"
#include "ringtone/Waveform.h"
#include "support/RkTest.h"

using namespace ringtone;

// Checks the path from a wave file to the picture, and the arithmetic around it. columnsOf()
// follows that path: WavReader finds the sound data, MonoConverter feeds it on, and
// ComputeWaveform reduces it to one pair of values per column. The remaining tests call the
// colour, text, range and level functions directly with small numbers that can be worked out by
// hand. Files are written into one shared temporary folder, and several tests overwrite a file
// they have just read.
class TestRingtoneWaveform : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  QVector<WaveColumn> columnsOf(const QString& path, int width = kWaveformWidth) {
    WavReader reader;
    // A file that cannot be opened gives an empty list, not columns of silence.
    if (!reader.open(path)) return {};
    MonoConverter conv(reader);
    return ComputeWaveform(conv, width);
  }

 private slots:
  void readerFindsChunks_data() {
    QTest::addColumn<bool>("list");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::newRow("plain header, stereo 16") << false << 2 << 16;
    QTest::newRow("LIST before data") << true << 2 << 16;
    QTest::newRow("mono 8-bit with LIST") << true << 1 << 8;
  }
  void readerFindsChunks() {
    QFETCH(bool, list);
    QFETCH(int, channels);
    QFETCH(int, bits);
    const QString path = dir_.filePath("r.wav");
    rtest::WavSpec spec{channels, 8000, bits, list};
    QVERIFY(rtest::writeWav(path, spec, 8000, [](qint64 i, int) { return int(i % 200) * 100; }));
    WavReader r;
    QVERIFY(r.open(path));
    QCOMPARE(r.format().channels, channels);
    QCOMPARE(r.format().bitsPerSample, bits);
    QCOMPARE(r.frames(), qint64(8000));
    QCOMPARE(r.totalSeconds(), 1);
    QByteArray all(int(r.dataSize()), 0);
    // Asks for 100 bytes more than there are; the reader must stop at the end of the sound data
    // and return the true count, 32000 for one second of 16-bit stereo at 8000 Hz.
    QCOMPARE(r.read(all.data(), all.size() + 100), r.dataSize());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(all, rtest::pcmOf(f.readAll()));
  }

  // Damaged headers are refused; a block alignment other than channels x bytes per sample would
  // make the readers step past their buffers.
  void readerRefusesDamagedFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    auto withAlign = [](int channels, int bits, quint16 align) {
      QByteArray b = rtest::wavBytes({channels, 8000, bits}, 100, [](qint64, int) { return 0; });
      // Offset 32 holds for the plain header without a LIST chunk: 12 bytes of RIFF header, 8 of
      // chunk header, then 12 bytes of format fields before this one. The right values would be 2
      // for mono 16-bit, 4 for stereo 16-bit and 2 for stereo 8-bit.
      qToLittleEndian<quint16>(align, b.data() + 32);  // the "fmt " chunk's block alignment
      return b;
    };
    QTest::newRow("no wave chunks") << QByteArray("RIFF\x04\x00\x00\x00WAVEjunk and more junk");
    QTest::newRow("mono 16-bit, alignment 1") << withAlign(1, 16, 1);
    QTest::newRow("stereo 16-bit, alignment 2") << withAlign(2, 16, 2);
    QTest::newRow("stereo 8-bit, alignment 1") << withAlign(2, 8, 1);
    QTest::newRow("stereo 16-bit, alignment 8") << withAlign(2, 16, 8);
    QTest::newRow("alignment 0") << withAlign(2, 16, 0);
    QTest::newRow("no channels") << withAlign(0, 16, 0);
  }
  void readerRefusesDamagedFiles() {
    QFETCH(QByteArray, bytes);
    const QString path = dir_.filePath("damaged.wav");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    WavReader r;
    QVERIFY(!r.open(path));
    QVERIFY(!r.isValid());
    QVERIFY(!ReadWavFacts(path, nullptr, nullptr));
    QVERIFY(!r.open(dir_.filePath("missing.wav")));
  }

  void totalSecondsRounds() {
    // 59.6 s loads as 60 s; 0.4 s as 0.
    const QString path = dir_.filePath("len.wav");
    QVERIFY(rtest::writeWav(path, {2, 1000, 16}, 59600, [](qint64, int) { return 0; }));
    WavReader r;
    QVERIFY(r.open(path));
    QCOMPARE(r.totalSeconds(), 60);
    // The same reader is opened again on the rewritten file, so the length of the first one must
    // not linger.
    QVERIFY(rtest::writeWav(path, {2, 1000, 16}, 400, [](qint64, int) { return 0; }));
    QVERIFY(r.open(path));
    QCOMPARE(r.totalSeconds(), 0);
  }

  void silenceColumns() {
    const QString path = dir_.filePath("silence.wav");
    QVERIFY(rtest::writeWav(path, {}, 44100, [](qint64, int) { return 0; }));
    const auto cols = columnsOf(path);
    // The size is checked first, because the loop below would check nothing on an empty list.
    QCOMPARE(cols.size(), kWaveformWidth);
    for (const WaveColumn& c : cols) QCOMPARE(c, (WaveColumn{0, 128}));
    // A value v is drawn at v * 1.75 - 60, so 0 lands at -60 and 128 at 224 - 60 = 164.
    QCOMPARE(ColumnY(0), -60);
    QCOMPARE(ColumnY(128), 164);
  }

  void squareWaveColumns() {
    // +-64 (top byte) alternating every frame: half the samples 192, half 64, in every column.
    const QString path = dir_.filePath("square.wav");
    // 102400 frames over 1024 columns give 100 samples each, 50 on either side of the middle. Each
    // side's sum is divided by all 100 samples: 64 * 50 / 100 = 32 and 192 * 50 / 100 = 96. In
    // silence every sample is 128 and counts on the upper side, hence 0 and 128.
    QVERIFY(rtest::writeWav(path, {}, 1024 * 100,
                            [](qint64 i, int) { return (i % 2) ? 64 * 256 : -64 * 256; }));
    const auto cols = columnsOf(path);
    for (const WaveColumn& c : cols) QCOMPARE(c, (WaveColumn{32, 96}));
  }

  void listChunkReadsTheSame() {
    auto tone = [](qint64 i, int c) { return int((i * 37 + c * 11) % 2000) * 16 - 16000; };
    const QString a = dir_.filePath("a.wav"), b = dir_.filePath("b.wav");
    QVERIFY(rtest::writeWav(a, {2, 44100, 16, false}, 30000, tone));
    QVERIFY(rtest::writeWav(b, {2, 44100, 16, true}, 30000, tone));
    // If the extra chunk were taken for sound, or moved the start of the data, the columns of the
    // second file would differ.
    QCOMPARE(columnsOf(a), columnsOf(b));
  }

  void lastSampleClosesLastColumn() {
    // 3000 samples over 1024 columns: every column filled, none written past the end.
    const QString path = dir_.filePath("odd.wav");
    // About 2.93 samples fall to each column, so column borders do not meet sample borders and the
    // last column could be left unfinished.
    QVERIFY(rtest::writeWav(path, {}, 3000, [](qint64, int) { return 0; }));
    const auto cols = columnsOf(path);
    QCOMPARE(cols.last(), (WaveColumn{0, 128}));
  }

  void columnLine_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("y");
    // Halves round to the even number before 60 is taken off: 94.5 becomes 94 and gives 34, while
    // 129.5 becomes 130 and gives 70.
    QTest::newRow("54 -> 94.5 rounds to 94") << 54 << 34;
    QTest::newRow("74 -> 129.5 rounds to 130") << 74 << 70;
    QTest::newRow("255") << 255 << 386;
    QTest::newRow("1 -> 1.75") << 1 << -58;
  }
  void columnLine() {
    QFETCH(int, value);
    QFETCH(int, y);
    QCOMPARE(ColumnY(value), y);
  }

  void rangeColours() {
    // 100 s sound, range 10.0-20.0 s: columns 103 to 205 yellow.
    DrawState s{1000, 100, 200, false, 0};
    for (int x = 0; x < kWaveformWidth; ++x) {
      const bool inRange = x >= 103 && x <= 205;
      QCOMPARE(ColumnColourAt(x, kWaveformWidth, s, false),
               inRange ? ColumnColour::Yellow : ColumnColour::Lime);
    }
  }

  void progressColours_data() {
    QTest::addColumn<bool>("playing");
    QTest::addColumn<int>("progress");
    QTest::addColumn<bool>("withProgress");
    QTest::addColumn<int>("firstYellow");  // columns 103 up to this one (excluded) are red
    // Half of the range from 100 to 200 is 150. Column 154 stands for 150 and is still red; column
    // 155 stands for 151 and is yellow. At 0 percent the limit is the start itself, so column 103
    // alone is red.
    QTest::newRow("half played: red up to t = 150") << true << 50 << true << 155;
    QTest::newRow("just started: the start column only") << true << 0 << true << 104;
    QTest::newRow("all played") << true << 100 << true << 206;
    QTest::newRow("not playing") << false << 50 << true << 103;
    QTest::newRow("plain drawing") << true << 50 << false << 103;
  }
  void progressColours() {
    QFETCH(bool, playing);
    QFETCH(int, progress);
    QFETCH(bool, withProgress);
    QFETCH(int, firstYellow);
    DrawState s{1000, 100, 200, playing, progress};
    for (int x = 103; x <= 205; ++x)
      QCOMPARE(ColumnColourAt(x, kWaveformWidth, s, withProgress),
               x < firstYellow ? ColumnColour::Red : ColumnColour::Yellow);
    QCOMPARE(ColumnColourAt(50, kWaveformWidth, s, withProgress), ColumnColour::Lime);
    QCOMPARE(ColumnColourAt(300, kWaveformWidth, s, withProgress), ColumnColour::Lime);
  }

  void timeTexts_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // 3700 s is one hour, one minute and 40 seconds; only the minutes within the hour are shown.
    QTest::newRow("3700 s hides the hour") << 3700 << "01:40 / 00:00";
    QTest::newRow("59.6 s loads as 60") << 60 << "01:00 / 00:00";
    QTest::newRow("zero") << 0 << "00:00 / 00:00";
  }
  void timeTexts() {
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(LoadedTimeText(seconds), text);
  }

  void rangeTexts() {
    // From 3.5 s to 23.5 s, in tenths of a second.
    RingRange r{35, 235};
    QCOMPARE(r.RingSeconds(), 20);
    QCOMPARE(r.RingStartSecs(), 3.5);
    QCOMPARE(r.RingLengthSecs(), 20.0);
    QCOMPARE(RangeTimeText("01:40 / 00:00", r.RingSeconds()), QString("01:40 / 00:20"));
    // Only the part after the slash is replaced, whatever it held before; 125 s becomes 02:05.
    QCOMPARE(RangeTimeText("01:40 / 00:20", 125), QString("01:40 / 02:05"));
  }

  void rangeRules_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("startAfter");
    QTest::addColumn<bool>("playable");
    // A start beyond the end becomes equal to it, which leaves a length of 0, so the range cannot
    // be played. The shortest playable length is 10 tenths.
    QTest::newRow("start past end pulled back") << 300 << 200 << 200 << false;
    QTest::newRow("equal") << 200 << 200 << 200 << false;
    QTest::newRow("0.9 s refused") << 100 << 109 << 100 << false;
    QTest::newRow("1.0 s plays") << 100 << 110 << 100 << true;
    QTest::newRow("whole minute plays") << 0 << 600 << 0 << true;
    QTest::newRow("two whole minutes play") << 50 << 1250 << 50 << true;
  }
  void rangeRules() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, startAfter);
    QFETCH(bool, playable);
    RingRange r{start, end};
    PullStartBack(r);
    QCOMPARE(r.start, startAfter);
    QCOMPARE(r.playable(), playable);
  }

  void progressPercent_data() {
    QTest::addColumn<qint64>("position");
    QTest::addColumn<int>("percent");
    QTest::newRow("start") << qint64(1000) << 0;
    // The range is 1000 ms long, so 25 ms into it is 2.5 percent and 35 ms is 3.5 percent; both go
    // to the even neighbour.
    QTest::newRow("half to even down") << qint64(1025) << 2;  // 2.5 -> 2
    QTest::newRow("half to even up") << qint64(1035) << 4;    // 3.5 -> 4
    QTest::newRow("end") << qint64(2000) << 100;
  }
  void progressPercent() {
    QFETCH(qint64, position);
    QFETCH(int, percent);
    QCOMPARE(ProgressPercent(position, 1000, 2000), percent);
  }

  void levels_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("amplitude");  // 16-bit peak
    QTest::addColumn<float>("level");
    QTest::newRow("full scale 16") << 16 << -32768 << 1.0f;
    // The level is the square root of the peak's top byte over 128: 16384 has 64 there, which
    // gives about 0.707. The lowest sample, -32768, has a size of 128 and gives exactly 1.
    QTest::newRow("half scale 16") << 16 << 16384 << float(std::sqrt(64.0 / 128.0));
    QTest::newRow("silent 16") << 16 << 0 << 0.0f;
    QTest::newRow("full scale 8") << 8 << -32768 << 1.0f;
    QTest::newRow("half scale 8") << 8 << 16384 << float(std::sqrt(64.0 / 128.0));
    QTest::newRow("silent 8") << 8 << 0 << 0.0f;
  }
  void levels() {
    QFETCH(int, bits);
    QFETCH(int, amplitude);
    QFETCH(float, level);
    // Left carries the signal, right half of it: each channel is measured on its own.
    const QByteArray pcm =
        rtest::pcmOf(rtest::wavBytes({2, 44100, bits}, 22050, [&](qint64 i, int c) {
          // A single peak in every 100 frames, so each column of 200 samples holds two. Channel 1
          // stays at 0, so any level on it would have leaked from channel 0.
          const int v = (i % 100 == 7) ? amplitude : 0;
          return c == 0 ? v : 0;
        }));
    TAnalysis a(2, bits, 22050);
    QCOMPARE(a.samplesPerColumn(), 200);
    // 22050 frames of two channels take 88200 bytes at 16 bits and 44100 at 8 bits.
    QCOMPARE(a.windowBytes(), 22050 * 2 * bits / 8);
    a.Compute(pcm);
    QCOMPARE(a.level(0), level);
    QCOMPARE(a.level(1), 0.0f);
    // Without data the level falls back to 0 instead of keeping the last peak.
    a.Compute(QByteArray());
    QCOMPARE(a.level(0), 0.0f);
  }
};

RK_TEST_MAIN(TestRingtoneWaveform)
#include "test_ringtone_waveform.moc"
