// The preview's sound output, recorded by SDL's disk driver: what is played, at which volume,
// where the channel stands after stop and at the range's end, and the open errors.
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <memory>

#include "WavFixtures.h"
#include "ringtone/TcbDSMixer.h"
#include "ringtone/TcbDSMixerChannel.h"
#include "support/RkTest.h"

using namespace ringtone;

namespace {
// A pattern without zeros, so the recording's silence cannot be mistaken for it.
int pattern(qint64 i, int c) { return int((i * 7 + c * 3) % 30000) + 1 - (c ? 15000 : 0); }
// Three seconds at 44100 frames a second, so 3000 ms is the very end of the source.
constexpr qint64 kFrames = 44100 * 3;
}  // namespace

// Plays ranges of one generated wave through a real mixer and channel, then compares the bytes SDL
// wrote with the bytes of the source. init() points the driver at a new recording and only then
// builds the mixer; a test opens a channel on it, sets the range and plays. The audio thread moves
// position and status, so tests wait with waitUntil() before reading a final state. Tests that
// inspect the recording end the channel's scope first, because played() destroys the mixer the
// channel refers to.
class TestRingtonePreview : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QString source_;
  QByteArray pcm_;
  QString recording_;
  std::unique_ptr<TcbDSMixer> mixer_;

  // Waits for the audio thread (the disk driver runs faster than real time).
  static bool waitUntil(const std::function<bool()>& done) {
    // After 20 seconds it gives up and returns false, so a stuck channel fails the test instead of
    // hanging it.
    QDeadlineTimer deadline(20000);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QThread::yieldCurrentThread();
    }
    return true;
  }
  // The recording after closing the device, without its leading silence.
  QByteArray played() {
    // Destroying the mixer closes the device, so the recording is finished before it is read.
    mixer_.reset();
    QFile f(recording_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray all = f.readAll();
    qsizetype first = 0;
    while (first < all.size() && all[first] == 0) ++first;
    // Back to the start of a 4-byte frame, since the first sample may itself begin with zero
    // bytes. At volume -600 the first frame is about 0.5 on the left and -7516 on the right; if
    // the left rounds to 0, the first byte found is at offset 2, and 2 - 2 % 4 gives 0.
    first -= first % 4;
    return all.mid(first);
  }
  // Whole frames first, then 4 bytes for each 16-bit stereo frame, so the result never splits a
  // frame: 500 ms is 22050 frames, or 88200 bytes.
  static qint64 byteAt(qint64 ms) { return ms * 44100 / 1000 * 4; }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QDir().mkpath(dir_.filePath("runtime"));
    qputenv("XDG_RUNTIME_DIR", dir_.filePath("runtime").toUtf8());
    qputenv("SDL_DISKAUDIODELAY", "0");
    source_ = dir_.filePath("source.wav");
    const QByteArray wav = rtest::wavBytes({}, kFrames, pattern);
    QFile f(source_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(wav);
    pcm_ = rtest::pcmOf(wav);
  }
  void init() {
    // The counter gives each test and data row its own recording, so none reads the sound of
    // another. The driver name is set again every time because noDeviceFallsBackToSilence()
    // changes it.
    static int n = 0;
    recording_ = dir_.filePath(QStringLiteral("played%1.raw").arg(++n));
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", recording_.toUtf8());
    mixer_ = std::make_unique<TcbDSMixer>();
  }
  void cleanup() { mixer_.reset(); }

  void playsTheRange_data() {
    QTest::addColumn<qint64>("startMs");
    QTest::addColumn<qint64>("endMs");
    QTest::newRow("middle") << qint64(500) << qint64(2500);
    QTest::newRow("whole file") << qint64(0) << qint64(3000);
    QTest::newRow("one second at the end") << qint64(2000) << qint64(3000);
  }
  void playsTheRange() {
    QFETCH(qint64, startMs);
    QFETCH(qint64, endMs);
    QByteArray got;
    {
      TcbDSMixerChannel ch(*mixer_);
      QCOMPARE(ch.Open(source_), QString());
      QVERIFY(ch.SetStart(startMs));
      QVERIFY(ch.SetEnd(endMs));
      QVERIFY(ch.Prepare());
      QVERIFY(ch.Play());
      QCOMPARE(ch.Status(), 1);
      // The channel stops by itself past the range's end.
      QVERIFY(waitUntil([&] { return ch.Status() == 0; }));
      // The position is the exact end of the range, although the device takes sound in whole
      // buffers and may have asked for more.
      QCOMPARE(ch.Position(), endMs);
    }
    got = played();
    const QByteArray want = pcm_.mid(byteAt(startMs), byteAt(endMs) - byteAt(startMs));
    // The recording may be longer than the range, because silence goes on until the device closes.
    // Only the first part must match, byte for byte; the rest must be zeros.
    QVERIFY(got.size() >= want.size());
    QVERIFY2(got.left(want.size()) == want, "the recording differs from the range");
    // Nothing but silence after it.
    QVERIFY(got.mid(want.size()).count('\0') == got.size() - want.size());
  }

  void volumeScalesSamples() {
    {
      TcbDSMixerChannel ch(*mixer_);
      QCOMPARE(ch.Open(source_), QString());
      QVERIFY(ch.SetStart(0));
      QVERIFY(ch.SetEnd(1000));
      QVERIFY(ch.SetVolume(-600));
      // DirectSound's limits: above 0 and below -10000 are refused and change nothing.
      QVERIFY(!ch.SetVolume(100));
      QVERIFY(!ch.SetVolume(-10001));
      QCOMPARE(ch.Volume(), -600);
      QVERIFY(ch.Play());
      QVERIFY(waitUntil([&] { return ch.Status() == 0; }));
    }
    const QByteArray got = played();
    const qint64 frames = 44100;
    QVERIFY(got.size() >= frames * 4);
    // The volume is in hundredths of a decibel, so -600 is -6 dB and the gain is 10 to the power
    // -0.3, about 0.501. A sample of 10000 should come out near 5012; a difference of 1 is allowed
    // for rounding.
    const double gain = std::pow(10.0, -600 / 2000.0);
    const auto* s = reinterpret_cast<const qint16*>(got.constData());
    for (qint64 i = 0; i < frames; ++i)
      for (int c = 0; c < 2; ++c) {
        const double want = pattern(i, c) * gain;
        if (std::abs(s[i * 2 + c] - want) > 1.0)
          QFAIL(qPrintable(QStringLiteral("frame %1 channel %2: %3, expected %4")
                               .arg(i)
                               .arg(c)
                               .arg(s[i * 2 + c])
                               .arg(want)));
      }
  }

  void stopRewinds() {
    TcbDSMixerChannel ch(*mixer_);
    QCOMPARE(ch.Open(source_), QString());
    QVERIFY(ch.SetStart(1000));
    QVERIFY(ch.SetEnd(3000));
    QCOMPARE(ch.Position(), qint64(1000));
    QVERIFY(ch.Play());
    // Waits until playback has really moved on; otherwise the rewind to 1000 ms could not be told
    // from never having started.
    QVERIFY(waitUntil([&] { return ch.Position() > 1000; }));
    ch.Stop();
    QCOMPARE(ch.Status(), 0);
    QCOMPARE(ch.Position(), qint64(1000));
    // The read window starts at the range start again once prepared.
    QVERIFY(ch.Prepare());
    QByteArray window;
    QVERIFY(ch.LockReadWindow(4000, &window));
    ch.UnlockReadWindow();
    // 4000 bytes are 1000 frames, taken from byte 176400, where the range begins.
    QCOMPARE(window, pcm_.mid(byteAt(1000), 4000));
  }

  void openErrors_data() {
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<QString>("error");
    QTest::newRow("no sound data") << 2 << 16 << qint64(0) << "Audio file is empty.";
    QTest::newRow("three channels") << 3 << 16 << qint64(4410) << "Invalid number of channels.";
    QTest::newRow("24-bit samples")
        << 2 << 24 << qint64(4410) << "Invalid number of bits per sample.";
    QTest::newRow("mono 8-bit opens") << 1 << 8 << qint64(4410) << "";
  }
  void openErrors() {
    QFETCH(int, channels);
    QFETCH(int, bits);
    QFETCH(qint64, frames);
    QFETCH(QString, error);
    const QString path = dir_.filePath("odd.wav");
    QVERIFY(rtest::writeWav(path, {channels, 44100, bits}, frames, pattern));
    TcbDSMixerChannel ch(*mixer_);
    QCOMPARE(ch.Open(path), error);
    // The same channel is opened a second time; a file that is not there gives the same message as
    // one without sound.
    QCOMPARE(ch.Open(dir_.filePath("missing.wav")), QString("Audio file is empty."));
  }

  void monoEightBitPlaysOnBothSides() {
    const QString path = dir_.filePath("mono8.wav");
    // The values alternate between -100 and 100 in 8-bit steps, so after widening each sample
    // should be 25600 in size, the same on left and right. One second of mono becomes 176400 bytes
    // of 16-bit stereo.
    QVERIFY(rtest::writeWav(path, {1, 44100, 8}, 44100,
                            [](qint64 i, int) { return (i % 2 ? 100 : -100) * 256; }));
    {
      TcbDSMixerChannel ch(*mixer_);
      QCOMPARE(ch.Open(path), QString());
      QVERIFY(ch.Play());
      QVERIFY(waitUntil([&] { return ch.Status() == 0; }));
    }
    const QByteArray got = played();
    QVERIFY(got.size() >= 44100 * 4);
    const auto* s = reinterpret_cast<const qint16*>(got.constData());
    for (int i = 0; i < 1000; ++i) {
      QCOMPARE(s[i * 2], s[i * 2 + 1]);
      // SDL widens 8-bit samples through floats: within one step.
      QVERIFY(std::abs(std::abs(s[i * 2]) - 100 * 256) <= 1);
    }
  }

  void noDeviceFallsBackToSilence() {
    // The disk device is closed first, so the local mixer opens its own under the unknown driver
    // name.
    mixer_.reset();
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    TcbDSMixer mixer;
    // Open succeeds even without the driver. The error is kept aside for one reading, and a
    // channel can still play and report status 1.
    QVERIFY(mixer.Open());
    QVERIFY(!mixer.TakeDeviceError().isEmpty());
    QVERIFY(mixer.TakeDeviceError().isEmpty());  // shown once
    TcbDSMixerChannel ch(mixer);
    QCOMPARE(ch.Open(source_), QString());
    QVERIFY(ch.Play());
    QCOMPARE(ch.Status(), 1);
  }
};

RK_TEST_MAIN(TestRingtonePreview)
#include "test_ringtone_preview.moc"
