// GO in the Ringtone mode with the real audio effects tool and transcoder: the step arguments,
// each kind of ringtone checked with the media-information tool, the fades on the samples, the
// question before replacing, and failing steps.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "WavFixtures.h"
#include "convert/ToolRunner.h"
#include "platform/Tools.h"
#include "ringtone/RingtoneExport.h"
#include "ringtone/WorkingWave.h"
#include "support/RkTest.h"

using namespace ringtone;

namespace {
// A square wave of constant loudness: 16000 peak, 441 Hz.
int square(qint64 i, int) { return (i / 50) % 2 ? 16000 : -16000; }

// Peak of the 16-bit samples in [fromSec, toSec) of a stereo 44.1 kHz wave file.
int peakOf(const QByteArray& pcm, double fromSec, double toSec) {
  const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
  const qint64 n = pcm.size() / 2;
  int peak = 0;
  // Samples of the two channels alternate, so a time becomes a frame number times two: 0.1 s is
  // frame 4410, index 8820. The end is capped at the data's length, and a range wholly past it
  // gives 0.
  for (qint64 i = qint64(fromSec * 44100) * 2; i < std::min(n, qint64(toSec * 44100) * 2); ++i)
    peak = std::max(peak, std::abs(int(s[i])));
  return peak;
}
}  // namespace

// Runs real exports with the window's side replaced by hooks that record what they are called
// with. A test builds a request, may swap a tool or the answer, runs the export, then compares the
// recorded lists and the files in the output folder.
class TestRingtoneExport : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Written once before the first test and shared by the exports after it, so an export that
  // changed or removed it would break the ones that follow.
  QString working_;
  QStringList runs_, messages_, questions_, opened_;
  bool answer_ = true;
  // Goes up on show and down on hide, so 0 after an export means the calls were balanced, on
  // failure paths too.
  int busy_ = 0;

  ExportHooks hooks() {
    ExportHooks h;
    h.run = [this](const QString& exe, const QStringList& args) {
      // Only the file name of the tool is recorded, so checks such as the one for "sox " hold
      // wherever it is installed.
      runs_ << QFileInfo(exe).fileName() + " " + args.join(' ');
      bool succeeded = false;
      convert::ShellExecWait(exe, args, nullptr, &succeeded);
      return succeeded;
    };
    h.showBusy = [this] { ++busy_; };
    h.hideBusy = [this] { --busy_; };
    h.confirm = [this](const QString& q) {
      questions_ << q;
      return answer_;
    };
    h.showMessage = [this](const QString& m) { messages_ << m; };
    h.showOutputFolder = [this](const QString& f) { opened_ << f; };
    return h;
  }
  // The range is in tenths of a second and the fades in whole seconds. The default 10 to 45 is 1 s
  // to 4.5 s, hence the 3.5 s length expected later.
  ExportRequest request(RingtoneKind kind, int start = 10, int end = 45, int in = 0, int out = 0) {
    ExportRequest r;
    r.workingWave = working_;
    r.range = {start, end};
    r.fadeIn = in;
    r.fadeOut = out;
    r.kind = kind;
    r.tempFolder = dir_.filePath("temp") + "/";
    r.outputFolder = dir_.filePath("out") + "/";
    r.fadeExe = platform::LocateTool(platform::kFadeTool);
    r.coreExe = platform::LocateTool(platform::kCoreTool);
    return r;
  }
  // Gives format, sampling rate, channels and duration in milliseconds. If the tool prints
  // nothing, the split still yields one empty entry, so callers check the size or read with
  // value(0).
  static QStringList mediaInfo(const QString& path) {
    QProcess p;
    p.start(platform::LocateTool(platform::kInfoTool),
            {"--Inform=Audio;%Format%|%SamplingRate%|%Channel(s)%|%Duration%", path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split('|');
  }

 private slots:
  void initTestCase() {
    // A skip raised in initTestCase skips the whole class, so a machine without the tools reports
    // no failures.
    for (const auto& tool : {platform::kFadeTool, platform::kCoreTool, platform::kInfoTool})
      if (platform::LocateTool(tool).isEmpty()) QSKIP("a media tool is missing");
    QVERIFY(dir_.isValid());
    QDir().mkpath(dir_.filePath("temp"));
    working_ = dir_.filePath("temp/4711.wav");
    QVERIFY(rtest::writeWav(working_, {}, 44100 * 8, square));
  }
  // Runs before each test and each data row. The temp folder is not emptied because the working
  // wave lives there, and busy_ is not reset, so an unbalanced export would also show in later
  // checks.
  void init() {
    runs_.clear();
    messages_.clear();
    questions_.clear();
    opened_.clear();
    answer_ = true;
    QDir(dir_.filePath("out")).removeRecursively();
    QDir().mkpath(dir_.filePath("out"));
  }

  void trimArgs_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QStringList>("tail");
    // The second number is a length and not an end point: (235 - 35) / 10 is 20. Whole seconds are
    // written without a decimal part.
    QTest::newRow("3.5 to 23.5") << 35 << 235 << QStringList{"trim", "3.5", "20"};
    QTest::newRow("whole minute from 0") << 0 << 600 << QStringList{"trim", "0", "60"};
    QTest::newRow("tenths") << 7 << 12 << QStringList{"trim", "0.7", "0.5"};
  }
  void trimArgs() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QStringList, tail);
    const QStringList args = TrimArgs("/t/1.wav", "/t/Sound.wav", {start, end});
    QCOMPARE(args, QStringList({"/t/1.wav", "/t/Sound.wav"}) + tail);
  }

  void fadeArgs_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<QString>("length");
    // 220500 frames of 4 bytes are 882000 bytes, and at 176400 bytes per second that makes 5.
    QTest::newRow("5 s at 176400 bytes/s") << 44100 << qint64(44100 * 5) << "5";
    QTest::newRow("12.345 s") << 1000 << qint64(12345) << "12.345";
    QTest::newRow("0.5 s") << 1000 << qint64(500) << "0.5";
  }
  void fadeArgs() {
    QFETCH(int, rate);
    QFETCH(qint64, frames);
    QFETCH(QString, length);
    const QString path = dir_.filePath("len.wav");
    // The last field adds an odd-sized LIST chunk before the sound data. A reader that assumes a
    // fixed header size, or doesn't skip the pad byte, would miss the data chunk and get the wrong
    // length.
    QVERIFY(rtest::writeWav(path, {2, rate, 16, true}, frames, square));
    QCOMPARE(TrimmedLengthText(path), length);
    QCOMPARE(FadeArgs("/t/Sound.wav", "/t/Sound_2.wav", 2, length, 3),
             QStringList({"/t/Sound.wav", "/t/Sound_2.wav", "fade", "2", length, "3"}));
    // A file that can't be read gives an empty text and not "0".
    QVERIFY(TrimmedLengthText(dir_.filePath("none.wav")).isEmpty());
  }

  void exportKinds_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    QTest::newRow("MP3") << int(RingtoneKind::Mp3) << "MPEG Audio";
    QTest::newRow("M4R") << int(RingtoneKind::M4r) << "AAC";
    QTest::newRow("M4A") << int(RingtoneKind::M4a) << "AAC";
    QTest::newRow("WAV") << int(RingtoneKind::Wav) << "PCM";
  }
  void exportKinds() {
    QFETCH(int, kind);
    QFETCH(QString, format);
    const auto k = RingtoneKind(kind);
    QCOMPARE(ExportRingtone(request(k), hooks()), ExportResult::Done);
    const QString out = dir_.filePath("out/MyNewRingtone") + RingtoneExtension(k);
    const QStringList info = mediaInfo(out);
    QCOMPARE(info.size(), 4);
    QCOMPARE(info[0], format);
    QCOMPARE(info[1], QString("44100"));
    QCOMPARE(info[2], QString("2"));
    // The tolerance is needed because encoders work in whole frames and add padding; one MP3 frame
    // of 1152 samples is already about 26 ms at 44.1 kHz.
    QVERIFY2(std::abs(info[3].toDouble() - 3500) < 100, qPrintable(info[3]));
    // The finished ringtone must be alone in the folder, so an intermediate file left there fails
    // the test.
    QCOMPARE(QDir(dir_.filePath("out")).entryList(QDir::Files),
             QStringList{QFileInfo(out).fileName()});
    QCOMPARE(opened_, QStringList{dir_.filePath("out") + "/"});
    QVERIFY(messages_.isEmpty());
    QCOMPARE(busy_, 0);
    // Without fades: the trim, then the encoder (none for WAV); no Sound_2.wav.
    QCOMPARE(runs_.size(), k == RingtoneKind::Wav ? 1 : 2);
    QVERIFY(runs_[0].startsWith("sox "));
    QVERIFY(runs_[0].endsWith(" trim 1 3.5"));
    QVERIFY(!QFile::exists(dir_.filePath("temp/Sound_2.wav")));
  }

  void fadesRampTheEnds() {
    QCOMPARE(ExportRingtone(request(RingtoneKind::Wav, 0, 50, 1, 1), hooks()), ExportResult::Done);
    // WAV needs no encoder, so the two runs are the trim and the fade.
    QCOMPARE(runs_.size(), 2);
    QVERIFY(runs_[1].endsWith(" fade 1 5 1"));
    QFile f(dir_.filePath("out/MyNewRingtone.wav"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pcm = rtest::pcmOf(f.readAll());
    // Allows the result to be one stereo frame (4 bytes) short of five seconds.
    QVERIFY(pcm.size() >= 5 * 176400 - 4);
    // Rising over the first second, full in the middle, falling over the last one.
    QVERIFY(peakOf(pcm, 0, 0.1) < 3000);
    // Two windows are compared with each other instead of with fixed levels, so the test holds for
    // any steadily rising curve and doesn't depend on the shape of the fade.
    QVERIFY(peakOf(pcm, 0.4, 0.5) < peakOf(pcm, 0.8, 0.9));
    QVERIFY(peakOf(pcm, 2, 3) > 15500);
    QVERIFY(peakOf(pcm, 4.1, 4.2) > peakOf(pcm, 4.5, 4.6));
    QVERIFY(peakOf(pcm, 4.9, 5) < 3000);
  }

  void existingRingtoneAsksFirst_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("No keeps it") << false;
    QTest::newRow("Yes replaces it") << true;
  }
  void existingRingtoneAsksFirst() {
    QFETCH(bool, answer);
    const QString out = dir_.filePath("out/MyNewRingtone.mp3");
    QFile f(out);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("older ringtone");
    f.close();
    answer_ = answer;
    QCOMPARE(ExportRingtone(request(RingtoneKind::Mp3), hooks()),
             answer ? ExportResult::Done : ExportResult::Declined);
    QCOMPARE(questions_,
             QStringList{"File with name MyNewRingtone.mp3 already exists! Overwrite?"});
    if (answer) {
      QCOMPARE(mediaInfo(out).value(0), QString("MPEG Audio"));
    } else {
      // The question comes before any tool is started, so declining costs no work and leaves the
      // 14 bytes of the older file as they were.
      QVERIFY(runs_.isEmpty());
      QCOMPARE(convert::FileSizeOf(out), qint64(14));
    }
  }

  void m4rLeavesAnM4aAlone() {
    // An M4A ringtone made earlier is neither used nor removed by an M4R export.
    const QString m4a = dir_.filePath("out/MyNewRingtone.m4a");
    QFile f(m4a);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("earlier m4a");
    f.close();
    QCOMPARE(ExportRingtone(request(RingtoneKind::M4r), hooks()), ExportResult::Done);
    // Only a file with the final .m4r name calls for the question; the .m4a beside it doesn't,
    // although both kinds hold AAC sound.
    QVERIFY(questions_.isEmpty());
    QCOMPARE(convert::FileSizeOf(m4a), qint64(11));
    QCOMPARE(mediaInfo(dir_.filePath("out/MyNewRingtone.m4r")).value(0), QString("AAC"));
  }

  void failingSteps_data() {
    QTest::addColumn<bool>("badTrim");
    QTest::newRow("trim leaves no sound") << true;
    QTest::newRow("encoder leaves nothing") << false;
  }
  void failingSteps() {
    QFETCH(bool, badTrim);
    ExportRequest r = request(RingtoneKind::M4a);
    // Reports success but writes nothing, so the export can't rely on the exit code alone and has
    // to look at what the step produced.
    const QString idle = rktest::writeScript("idle-tool", "#!/bin/sh\nexit 0\n");
    (badTrim ? r.fadeExe : r.coreExe) = idle;
    QCOMPARE(ExportRingtone(r, hooks()), ExportResult::Failed);
    QCOMPARE(messages_, QStringList{BadFileHeaderMessage()});
    QVERIFY(opened_.isEmpty());
    QCOMPARE(busy_, 0);
    QCOMPARE(QDir(dir_.filePath("out")).entryList(QDir::Files), QStringList());
  }

  // Yes to "Overwrite?" and then the encoder fails: the old ringtone is still there, whole, and
  // nothing of the failed run is left.
  void failingEncoderKeepsTheOldRingtone_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("encoder");
    // The empty loop leaves the last argument, the encoder's output path, in $last. The script
    // writes 5000 bytes there before failing, so a half-made file really exists; the M4R row does
    // the same but ends by a signal instead of an exit code.
    QTest::newRow("MP3, stops part-way with an error")
        << int(RingtoneKind::Mp3)
        << QByteArray(
               "#!/bin/sh\nfor last; do :; done\nhead -c 5000 /dev/zero > \"$last\"\nexit 1\n");
    QTest::newRow("M4R, killed part-way")
        << int(RingtoneKind::M4r)
        << QByteArray(
               "#!/bin/sh\nfor last; do :; done\nhead -c 5000 /dev/zero > \"$last\"\n"
               "kill -9 $$\n");
    QTest::newRow("M4A, leaves nothing")
        << int(RingtoneKind::M4a) << QByteArray("#!/bin/sh\nexit 0\n");
  }
  void failingEncoderKeepsTheOldRingtone() {
    QFETCH(int, kind);
    QFETCH(QByteArray, encoder);
    const auto k = RingtoneKind(kind);
    const QString out = dir_.filePath("out/MyNewRingtone") + RingtoneExtension(k);
    QFile f(out);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("older ringtone");
    f.close();
    ExportRequest r = request(k);
    r.coreExe = rktest::writeScript(QStringLiteral("failing-encoder-%1").arg(kind), encoder);
    QCOMPARE(ExportRingtone(r, hooks()), ExportResult::Failed);
    // The question was asked and answered with yes, so the old file survives because of the
    // failure handling and not because the user declined.
    QCOMPARE(questions_.size(), 1);
    QCOMPARE(messages_, QStringList{BadFileHeaderMessage()});
    // Opens the path afresh, so it reads whatever file stands there now, even if the old one had
    // been swapped for another.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("older ringtone"));
    QCOMPARE(QDir(dir_.filePath("out")).entryList(QDir::Files),
             QStringList{QFileInfo(out).fileName()});
    // Checked along with the output folder, so the partial file may remain in neither place.
    QCOMPARE(QDir(dir_.filePath("temp")).entryList({"MyNewRingtone*"}, QDir::Files), QStringList());
    QVERIFY(opened_.isEmpty());
  }

  // No work folder (every choice failed): nothing is written or deleted in the current folder.
  void noWorkFolderRefuses() {
    QTemporaryDir current;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(current.path()));
    QFile mine(current.filePath("Sound.wav"));
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.write("the user's own file");
    mine.close();
    ExportRequest r = request(RingtoneKind::Wav);
    // With an empty folder, a path such as temp folder plus "Sound.wav" becomes relative and lands
    // in the current folder. The file placed there under that name would then be overwritten or
    // deleted, which the 19-byte size check reveals.
    r.tempFolder.clear();
    const ExportResult result = ExportRingtone(r, hooks());
    // Restored before the comparisons, because a failing one returns at once and would leave later
    // tests running in a folder that is deleted with its QTemporaryDir.
    QDir::setCurrent(before);
    QCOMPARE(result, ExportResult::Failed);
    QCOMPARE(messages_, QStringList{NoWorkFolderMessage()});
    QVERIFY(runs_.isEmpty());
    QCOMPARE(QDir(current.path()).entryList(QDir::Files), QStringList{"Sound.wav"});
    QCOMPARE(convert::FileSizeOf(current.filePath("Sound.wav")), qint64(19));
    QCOMPARE(QDir(dir_.filePath("out")).entryList(QDir::Files), QStringList());
  }
};

RK_TEST_MAIN(TestRingtoneExport)
#include "test_ringtone_export.moc"
