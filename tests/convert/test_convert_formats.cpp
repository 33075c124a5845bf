// Every output format, converted by the real tools from a short clip with picture and sound,
// gives the container, codecs, sizes, rates and channels its preset asks for.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "MediaFixtures.h"
#include "convert/ConvertBatch.h"
#include "convert/OutputFormats.h"
#include "support/RkTest.h"

using namespace convert;

namespace {
// What mediainfo reports about one file. A missing stream leaves its texts empty and its numbers
// 0, which is how the rows for sound-only formats describe the absent picture.
struct Tracks {
  QString general, video, audio;
  int width = 0, height = 0, sampleRate = 0, channels = 0;
  // Kept as mediainfo's text, such as "29.970", so that it is compared exactly and not as a
  // rounded number.
  QString frameRate;
};

// Does not report errors itself: if the tool fails or prints no valid JSON, the track array is
// empty and the result keeps its defaults, so format() fails at its comparison of the container.
Tracks describe(const QString& path) {
  QProcess p;
  p.start(convtest::mediainfo(), {"--Output=JSON", path});
  p.waitForFinished(30000);
  Tracks t;
  const QJsonArray tracks =
      QJsonDocument::fromJson(p.readAllStandardOutput())["media"]["track"].toArray();
  // Appends the second field when there is one: "MPEG Audio" and "Layer 3" become "MPEG Audio
  // Layer 3", while a format without a profile stays as it is.
  const auto with = [](const QJsonObject& o, const char* key, const char* extra) {
    QString s = o[key].toString();
    const QString e = o[extra].toString();
    return e.isEmpty() ? s : s + " " + e;
  };
  for (const QJsonValue& v : tracks) {
    const QJsonObject o = v.toObject();
    const QString type = o["@type"].toString();
    if (type == "General") t.general = o["Format"].toString();
    if (type == "Video") {
      t.video = o["Format"].toString();
      // Tells the MPEG generations apart: "MPEG Video" with version 1 becomes "MPEG Video v1", as
      // expected for MPG, and VOB expects "v2".
      if (!o["Format_Version"].toString().isEmpty())
        t.video += " v" + o["Format_Version"].toString();
      // The numbers are read as JSON strings. toInt() directly on such a value would return 0,
      // hence the step through toString().
      t.width = o["Width"].toString().toInt();
      t.height = o["Height"].toString().toInt();
      t.frameRate = o["FrameRate"].toString();
    }
    if (type == "Audio") {
      t.audio = with(o, "Format", "Format_Profile");
      t.sampleRate = o["SamplingRate"].toString().toInt();
      t.channels = o["Channels"].toString().toInt();
    }
  }
  return t;
}
}  // namespace

// initTestCase() sets up the tool paths, the folders and one source clip; format() then runs once
// per row with a new ConvertBatch. The rows share the output folder, so files from earlier rows
// are still there when a later one runs.
class TestConvertFormats : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QString clip_;
  shell::WindowState state_;
  shell::Workspace ws_;

 private slots:
  void initTestCase() {
    ws_.CoreExePath = convtest::ffmpeg();
    ws_.InfoExePath = convtest::mediainfo();
    ws_.IndexitExePath = convtest::flvmeta();
    // Skipping here skips the whole test class, so a machine without the tools reports a skip and
    // not a row of failures.
    if (ws_.CoreExePath.isEmpty() || ws_.InfoExePath.isEmpty() || ws_.IndexitExePath.isEmpty())
      QSKIP("ffmpeg, mediainfo or flvmeta missing");
    QVERIFY(dir_.isValid());
    // The trailing slash matters, because file names are appended to these paths directly.
    ws_.OutputFolder = dir_.path() + "/out folder/";
    ws_.TempFolder = dir_.path() + "/";
    QDir().mkpath(ws_.OutputFolder);
    // The space tests the passing of arguments, and the second dot tests that just the last suffix
    // is replaced: the outputs are named "my clip.v1" plus the new extension.
    clip_ = dir_.path() + "/my clip.v1.avi";
    QVERIFY(convtest::makeClip(clip_));
  }

  void format_data() {
    // Position in OutputFormats(), also passed to setFormatIndex(). Reordering that table means
    // renumbering these rows.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("general");
    QTest::addColumn<QString>("video");  // empty: no video stream
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("frameRate");  // empty: not checked
    QTest::addColumn<QString>("audio");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    const QString mp3 = "MPEG Audio Layer 3", mp2 = "MPEG Audio Layer 2";
    // The clip is 160x120, so 320x240 here shows that the preset scales the picture. Rows with
    // 160x120 expect the source size unchanged.
    QTest::newRow("FLV") << 0 << "Flash Video"
                         << "Sorenson Spark" << 320 << 240 << "" << mp3 << 22050 << 1;
    QTest::newRow("AVI") << 1 << "AVI"
                         << "MPEG-4 Visual" << 160 << 120 << "" << mp3 << 44100 << 2;
    QTest::newRow("MP3") << 2 << "MPEG Audio"
                         << "" << 0 << 0 << "" << mp3 << 44100 << 2;
    QTest::newRow("WAV") << 3 << "Wave"
                         << "" << 0 << 0 << ""
                         << "PCM" << 44100 << 2;
    QTest::newRow("MP4") << 4 << "MPEG-4"
                         << "MPEG-4 Visual" << 160 << 120 << ""
                         << "AAC" << 44100 << 2;
    QTest::newRow("MPEG") << 5 << "MPEG-PS"
                          << "MPEG Video v1" << 160 << 120 << "" << mp2 << 44100 << 2;
    QTest::newRow("MPG") << 6 << "MPEG-PS"
                         << "MPEG Video v1" << 160 << 120 << "" << mp2 << 44100 << 2;
    QTest::newRow("WMV") << 7 << "Windows Media"
                         << "WMV1" << 160 << 120 << ""
                         << "WMA" << 44100 << 2;
    QTest::newRow("WMA") << 8 << "Windows Media"
                         << "" << 0 << 0 << ""
                         << "WMA" << 44100 << 2;
    // This preset changes everything at once: picture size, frame rate, sample rate and the number
    // of channels.
    QTest::newRow("3GP") << 9 << "MPEG-4"
                         << "H.263" << 176 << 144 << "23.000"
                         << "AMR Narrow band" << 8000 << 1;
    QTest::newRow("VOB") << 10 << "MPEG-PS"
                         << "MPEG Video v2" << 160 << 120 << "" << mp2 << 44100 << 2;
    // The expected container is what mediainfo finds in the content, whatever the format is
    // called: a program stream with NTSC-sized picture and AC-3 sound.
    QTest::newRow("MOV") << 11 << "MPEG-PS"
                         << "MPEG Video v2" << 720 << 480 << "29.970"
                         << "AC-3" << 48000 << 2;
    QTest::newRow("AAC") << 12 << "MPEG-4"
                         << "" << 0 << 0 << ""
                         << "AAC" << 44100 << 2;
    // Sound only is expected, although the source clip has a picture.
    QTest::newRow("RM") << 13 << "RealMedia"
                        << "" << 0 << 0 << ""
                        << "AC-3" << 44100 << 2;
    QTest::newRow("M4A") << 14 << "MPEG-4"
                         << "" << 0 << 0 << ""
                         << "AAC" << 44100 << 2;
  }

  void format() {
    QFETCH(int, index);
    QFETCH(QString, general);
    QFETCH(QString, video);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, frameRate);
    QFETCH(QString, audio);
    QFETCH(int, rate);
    QFETCH(int, channels);

    // Starts from a fresh state, so that a busy flag left by a failed row cannot block this one.
    state_ = shell::WindowState{};
    state_.ActiveMode = shell::Mode::Convert;
    QStringList messages;
    ConvertBatch batch(state_, ws_);
    // Collects the messages the batch would show, so that the test can require that there were
    // none.
    batch.setMessageSink([&](const QString& m) { messages << m; });
    batch.setMonitorInterval(250);
    QVERIFY(batch.AddFile(clip_));
    batch.setFormatIndex(index);
    // Attached before go(), so that the signal is counted however early it comes.
    QSignalSpy idle(&batch, &ConvertBatch::idle);
    batch.go();
    // Runs the event loop while waiting, which the batch's timers need. The two minutes are an
    // upper limit; the wait ends as soon as the signal arrives.
    QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, 120000);
    QCOMPARE(messages, QStringList());
    QCOMPARE(batch.entries()[0].status, QString(kConversionComplete));

    const QString ext = OutputFormats()[index].extension;
    const QString out = ws_.OutputFolder + "my clip.v1" + ext;
    QVERIFY(QFileInfo(out).size() > 0);
    const Tracks t = describe(out);
    QCOMPARE(t.general, general);
    QCOMPARE(t.video, video);
    QCOMPARE(t.width, width);
    QCOMPARE(t.height, height);
    // Set for 3GP and MOV; the other rows leave the rate unchecked.
    if (!frameRate.isEmpty()) QCOMPARE(t.frameRate, frameRate);
    QCOMPARE(t.audio, audio);
    QCOMPARE(t.sampleRate, rate);
    QCOMPARE(t.channels, channels);

    // The AAC run writes through an .m4a intermediate, which must not remain under this name. The
    // AAC row has to stay ahead of the M4A row, whose output goes to the same folder.
    if (index == kAacFormat) QVERIFY(!QFileInfo::exists(ws_.OutputFolder + "my clip.v1.m4a"));
    if (index == kFlvFormat) {
      QProcess dump;
      // Reads the finished file back as JSON to show that the metadata step really rewrote it; a
      // plain FLV would pass the checks above as well.
      dump.start(convtest::flvmeta(), {"-D", "-j", out});
      QVERIFY(dump.waitForFinished(30000));
      const QJsonObject meta = QJsonDocument::fromJson(dump.readAllStandardOutput()).object();
      // Compares the seven letters of the tool's name and ignores whatever follows, such as a
      // version.
      QCOMPARE(meta["metadatacreator"].toString().left(7), QStringLiteral("flvmeta"));
      QVERIFY(meta.contains("keyframes"));
    }
  }
};

RK_TEST_MAIN(TestConvertFormats)
#include "test_convert_formats.moc"
