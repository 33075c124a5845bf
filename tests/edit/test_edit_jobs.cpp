// Trim, crop and merge with the installed transcoder on clips made here.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <limits>

#include "edit/EditJobs.h"
#include "edit/EditPresets.h"
#include "edit/LosslessTrim.h"
#include "platform/Tools.h"
#include "support/RkTest.h"
#include "support/TestClips.h"

using namespace edit;

namespace {

// Runs ffprobe from the search path, separately from the probe tool handed to EditJobs, so results
// are measured by other means than the code under test. A failed or missing run gives an empty
// string, which the callers turn into 0, an invalid size or an empty list.
QString probe(const QString& path, const QStringList& what) {
  QProcess p;
  // Keeps the output down to the requested entries, since the text is parsed as it comes.
  QStringList args{"-v", "error"};
  args << what << path;
  p.start(QStringLiteral("ffprobe"), args);
  p.waitForFinished(60000);
  return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// "csv=p=0" leaves out the section name, so the output is a bare number. Empty or unreadable
// output converts to 0, which fails the duration checks instead of passing them.
double durationOf(const QString& path) {
  return probe(path, {"-show_entries", "format=duration", "-of", "csv=p=0"}).toDouble();
}

// Codec name and bit rate of the first stream of `kind` ("v" or "a").
QStringList streamOf(const QString& path, const QString& kind) {
  // The fields come back as codec name, then bit rate, and the callers read them by these
  // positions.
  return probe(path, {"-select_streams", kind + ":0", "-show_entries", "stream=codec_name,bit_rate",
                      "-of", "csv=p=0"})
      .split(',');
}

// The MD5 of every packet of the first stream of `kind`: copied streams keep their packets.
QStringList packetHashes(const QString& path, const QString& kind) {
  // One line per packet. Empty lines are skipped so that no output gives an empty list, not a list
  // with one empty entry.
  return probe(path, {"-select_streams", kind + ":0", "-show_data_hash", "md5", "-show_entries",
                      "packet=data_hash", "-of", "csv=p=0"})
      .split('\n', Qt::SkipEmptyParts);
}

// An H.264 clip with a key frame every `gopSeconds` (the picture changes each frame, so no
// scene cut adds one).
QString makeH264(const QString& folder, const QString& name, int seconds, int gopSeconds) {
  QProcess p;
  // Both inputs are generated, so no media files are needed. At 25 frames per second a gopSeconds
  // of 2 gives "-g 50", which puts key frames at 0, 2, 4 seconds and so on; the lossless trim
  // table relies on these times. The zero scene threshold keeps the encoder from adding key frames
  // of its own.
  p.start(platform::LocateTool(platform::kCoreTool),
          {"-hide_banner",
           "-nostdin",
           "-loglevel",
           "error",
           "-y",
           "-f",
           "lavfi",
           "-i",
           QStringLiteral("testsrc=size=320x240:rate=25:duration=%1").arg(seconds),
           "-f",
           "lavfi",
           "-i",
           QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
           "-c:v",
           "libx264",
           "-preset",
           "ultrafast",
           "-g",
           QString::number(25 * gopSeconds),
           "-sc_threshold",
           "0",
           "-c:a",
           "aac",
           "-shortest",
           folder + "/" + name});
  p.waitForFinished(120000);
  // An empty path reports failure, and initTestCase stops the run on it.
  return p.exitCode() == 0 ? folder + "/" + name : QString();
}

// The separator "x" makes the output read like "320x240". Anything that does not split into two
// parts gives an invalid size, which equals no expected one.
QSize frameSizeOf(const QString& path) {
  const QStringList wh = probe(path, {"-select_streams", "v:0", "-show_entries",
                                      "stream=width,height", "-of", "csv=s=x:p=0"})
                             .split('x');
  return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

}  // namespace

// Runs the trim, crop and merge jobs for real and measures the files they write. The clips are
// made once and shared, while each test and each table row gets its own output folder and cleared
// records. A test calls jobs() for an EditJobs object whose hooks write into the members here, so
// it can check the messages, the busy texts, the preview pauses and the opened folder as well as
// the output. Scripts put in place of a tool produce failures that real clips cannot.
class TestEditJobs : public QObject {
  Q_OBJECT
  QString clips_;
  QString out_;  // a fresh output folder per test
  QStringList messages_;
  // One entry per showBusy call, with caption and two lines joined by "|". The order of entries is
  // the order of the job's steps.
  QStringList busy_;
  QString status_;  // what the status line was last given
  // Counted rather than flagged, so that a hook called twice for one job is noticed too.
  int pauses_ = 0, resumes_ = 0, folderShown_ = 0;
  bool busyVisible_ = false;

  // Builds a new object on each call, bound to the current out_. The defaults are the installed
  // tools; a test passes a script to make one misbehave, or an empty probe path to stand for a
  // missing tool. The hooks capture this test object, which outlives the jobs.
  EditJobs jobs(const QString& core = platform::LocateTool(platform::kCoreTool),
                const QString& probe = platform::LocateTool(platform::kProbeTool)) {
    EditHooks h;
    h.showBusy = [this](const QString& c, const QString& l1, const QString& l2) {
      busy_ << (c + "|" + l1 + "|" + l2);
      busyVisible_ = true;
    };
    h.hideBusy = [this] { busyVisible_ = false; };
    h.status = [this](const QString& t) { status_ = t; };
    h.message = [this](const QString& t) { messages_ << t; };
    h.pausePreview = [this] { ++pauses_; };
    h.resumePreview = [this] { ++resumes_; };
    // Returning true tells the job that the folder was shown.
    h.showOutputFolder = [this](const QString&) {
      ++folderShown_;
      return true;
    };
    return EditJobs({core, platform::LocateTool(platform::kIndexitTool), out_, probe}, h);
  }

  // Lists the intermediate files by their name patterns. Merge tests expect none at the end, after
  // success and after failure alike, so a renamed work file must be changed here too or those
  // checks pass without testing anything.
  QStringList workFiles() const {
    return QDir(out_).entryList({"temp_part_*", "temp_joined*"}, QDir::Files);
  }

  // Times are in milliseconds. Zero stands for a mark that is not set: marks(1000, 0) has a start
  // and no end.
  static TrimMarks marks(qint64 start, qint64 end) {
    TrimMarks m;
    m.SetStart(start);
    m.SetEnd(end);
    return m;
  }

 private slots:
  // Runs once before the tests. The clips are shared, so tests that need a source they might harm
  // copy it into out_ first. Each clip is checked here because a missing one would show up later
  // as a puzzling failure of the job.
  void initTestCase() {
    clips_ = QDir::tempPath() + "/clips";
    QVERIFY(!rktest::makeClip(clips_, "ten.avi", 10).isEmpty());
    QVERIFY(!rktest::makeClip(clips_, "one.avi", 1).isEmpty());
    QVERIFY(!rktest::makeClip(clips_, "two.mp4", 2).isEmpty());
    QVERIFY(!rktest::makeClip(clips_, "one.mov", 1).isEmpty());
    QVERIFY(!rktest::makeClip(clips_, "big.avi", 1, "640x480").isEmpty());
    QVERIFY(!rktest::makeClip(clips_, "wide.avi", 1, "640x360").isEmpty());
    // The pixels are wider than high: 720 × 32 / 27 is about 853, the display width used for this
    // clip in the crop table.
    QVERIFY(!rktest::makeClip(clips_, "dvd.avi", 1, "720x480", true, "setsar=32/27").isEmpty());
    // Key frames lie 2 seconds apart here and 1 second apart in the next clip, and the expected
    // cut positions depend on it.
    QVERIFY(!makeH264(clips_, "gop2.mp4", 20, 2).isEmpty());
    QVERIFY(!makeH264(clips_, "gop1.3gp", 10, 1).isEmpty());
    QVERIFY(!rktest::makeClip(clips_, "ten.mov", 10).isEmpty());
    QVERIFY(!rktest::makeClip(clips_, "ten.m4a", 10, QString()).isEmpty());
    QVERIFY(!rktest::makeClip(clips_, "ten.aac", 10, QString()).isEmpty());
    {
      // A song with a cover picture, as music files often carry.
      QProcess p;
      // The sound is copied and one red frame is added as a second stream marked attached_pic. The
      // file then has a video stream without being a video.
      p.start(platform::LocateTool(platform::kCoreTool), {"-hide_banner",
                                                          "-nostdin",
                                                          "-loglevel",
                                                          "error",
                                                          "-y",
                                                          "-i",
                                                          clips_ + "/ten.m4a",
                                                          "-f",
                                                          "lavfi",
                                                          "-i",
                                                          "color=red:s=64x64:d=0.04",
                                                          "-map",
                                                          "0",
                                                          "-map",
                                                          "1",
                                                          "-c:a",
                                                          "copy",
                                                          "-c:v",
                                                          "mjpeg",
                                                          "-disposition:v",
                                                          "attached_pic",
                                                          clips_ + "/cover.m4a"});
      // The exit code means something just after the process has ended, so the wait comes first in
      // the condition.
      QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
    }
    // The name says AVI but the content has no header, which gives a file that is accepted by its
    // extension and fails in the transcoder.
    QFile bad(clips_ + "/broken.avi");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(4096, 'x'));
    // An MP4 cut off before its index.
    QFile whole(clips_ + "/gop2.mp4");
    QFile cut(clips_ + "/cut.mp4");
    QVERIFY(whole.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly));
    // An MP4 written in the usual way has its index at the end, so the first third holds stream
    // data and no index.
    cut.write(whole.read(whole.size() / 3));
  }

  // Qt Test calls this before each test and each table row. The counter gives every one a new
  // folder, so files left by an earlier test cannot satisfy or spoil a later one.
  void init() {
    static int n = 0;
    // The path ends in a slash because the tests append file names to out_ directly.
    out_ = QDir::tempPath() + QStringLiteral("/out%1/").arg(++n);
    QVERIFY(QDir().mkpath(out_));
    messages_.clear();
    busy_.clear();
    // A marker no job writes, so an empty status later proves that the job cleared it, rather than
    // never having touched it.
    status_ = "untouched";
    pauses_ = resumes_ = folderShown_ = 0;
  }

  void refusedWithoutAMessage_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    // These paths do not exist, and need not: the refusal comes from the name and the marks,
    // before the file is opened.
    QTest::newRow("MP4 without marks") << "/v/CLIP.MP4" << qint64(0) << qint64(0);
    QTest::newRow("MP4 with the end before the start")
        << "/v/CLIP.MP4" << qint64(3000) << qint64(2000);
    QTest::newRow("nothing open") << "" << qint64(1000) << qint64(2000);
    // For AVI a missing end mark is refused silently. A losslessly cut format with the same marks
    // gets a message instead, as the next test shows.
    QTest::newRow("only a start mark") << "/v/CLIP.AVI" << qint64(1000) << qint64(0);
  }
  void refusedWithoutAMessage() {
    QFETCH(QString, file);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    // A false result means that the job was not taken on, so neither the busy window nor a message
    // may appear.
    QVERIFY(!jobs().Trim(file, marks(start, end)));
    QVERIFY(busy_.isEmpty());
    QVERIFY(messages_.isEmpty());
  }

  // A file cut losslessly with a start mark and no end mark: what is missing is said, and
  // nothing runs.
  void losslessTrimWithOnlyAStartMark() {
    // Returns true although nothing is cut: the request was handled by telling the user what is
    // missing.
    QVERIFY(jobs().Trim(clips_ + "/gop2.mp4", marks(1000, 0)));
    QCOMPARE(messages_, QStringList{kEndMarkMissing});
    QVERIFY(busy_.isEmpty());
    QCOMPARE(pauses_, 0);
    QCOMPARE(folderShown_, 0);
    // Hidden files are listed as well, so a leftover work file under a dotted name would be found.
    QCOMPARE(QDir(out_).entryList(QDir::Files | QDir::Hidden), QStringList());
  }

  // Lifts one obstacle after another: no thumbnail, then no margins computed under Crop, then a
  // file that is no video. With the first two met, the last refusal can come from the file type
  // alone.
  void cropNeedsCaptureAndSelection() {
    CropSelection s;
    QVERIFY(!jobs().Crop(clips_ + "/big.avi", s));  // no thumbnail yet
    s.Captured(QSize(640, 480), true);
    QVERIFY(!jobs().Crop(clips_ + "/big.avi", s));  // no selection made while Crop
    s.SetCropOperation(true);
    // The move under Crop is what computes the margins; switching the operation on is followed by
    // it for that reason.
    s.MoveTo(QPoint(10, 10));
    QVERIFY(!jobs().Crop(clips_ + "/a.mp3", s));  // a sound file
    QVERIFY(busy_.isEmpty());
  }

  // The range from 2000 to 5000 ms must give 3 seconds. Apart from the duration this fixes the
  // course of a good job: one busy text, one pause and one resume of the preview, the folder shown
  // once and the busy window closed.
  void trimGivesTheMarkedRange() {
    QVERIFY(jobs().Trim(clips_ + "/ten.avi", marks(2000, 5000)));
    const QString result = out_ + "ten.avi";
    QVERIFY(QFile::exists(result));
    QVERIFY2(qAbs(durationOf(result) - 3.0) <= 0.1,
             qPrintable(QString::number(durationOf(result))));
    QCOMPARE(busy_, QStringList{QString(kWorking) + "||"});
    QVERIFY(!busyVisible_);
    QCOMPARE(pauses_, 1);
    QCOMPARE(resumes_, 1);
    QCOMPARE(folderShown_, 1);
    QVERIFY(messages_.isEmpty());
  }

  // A source in the output folder is never written over.
  void trimInTheOutputFolderWritesEdited() {
    const QString source = out_ + "ten.avi";
    QVERIFY(QFile::copy(clips_ + "/ten.avi", source));
    const qint64 size = QFileInfo(source).size();
    // The output normally keeps the source's name. When that would be the source itself, "_edited"
    // goes before the extension, so the transcoder does not read and write the same file.
    QCOMPARE(EditOutputPath(source, out_), out_ + "ten_edited.avi");
    QCOMPARE(EditOutputPath(clips_ + "/ten.avi", out_), out_ + "ten.avi");
    QVERIFY(jobs().Trim(source, marks(1000, 3000)));
    QCOMPARE(QFileInfo(source).size(), size);
    QVERIFY(qAbs(durationOf(out_ + "ten_edited.avi") - 2.0) <= 0.1);
    QCOMPARE(folderShown_, 1);
  }

  // The kept area is the selection scaled to the video's stored picture, whatever its shape; a
  // selection at the bottom of a wide frame stays inside it. DVD-style video (pixels wider than
  // high) is captured at its display size but cropped in its stored pixels.
  void cropKeepsTheSelection_data() {
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QSize>("frame");   // as captured
    QTest::addColumn<QSize>("stored");  // as the transcoder crops it
    QTest::addColumn<QRect>("selection");
    // The margins of 120, 278, 48 and 288 leave 242×144 pixels; the exact scaled area would be
    // 241.5×143.3.
    QTest::newRow("4:3") << "big.avi" << QSize(640, 480) << QSize(640, 480)
                         << QRect(50, 20, 100, 60);
    QTest::newRow("16:9") << "wide.avi" << QSize(640, 360) << QSize(640, 360)
                          << QRect(50, 20, 100, 60);
    // The selection ends at 150 + 51 = 201, the picture's last row, so the bottom margin is 0. The
    // top margin is 150 × 360 / 201 = 268.7, rounded to 269 and lowered to 268, which leaves 92
    // rows.
    QTest::newRow("16:9, bottom") << "wide.avi" << QSize(640, 360) << QSize(640, 360)
                                  << QRect(0, 150, 100, 51);
    // The selection reaches the right edge, 132 + 133 = 265. In stored pixels the left margin is
    // 358 and 362 columns remain; counted in display pixels it would be 424 and leave 296.
    QTest::newRow("32:27 pixels, right half")
        << "dvd.avi" << QSize(853, 480) << QSize(720, 480) << QRect(132, 0, 133, 201);
    QTest::newRow("32:27 pixels, from a third in")
        << "dvd.avi" << QSize(853, 480) << QSize(720, 480) << QRect(88, 40, 150, 120);
  }
  void cropKeepsTheSelection() {
    QFETCH(QString, clip);
    QFETCH(QSize, frame);
    QFETCH(QSize, stored);
    QFETCH(QRect, selection);
    // Makes sure the clip has the stored size the row assumes, so a wrong clip is not mistaken for
    // a wrong crop.
    QCOMPARE(frameSizeOf(clips_ + "/" + clip), stored);
    CropSelection s;
    s.Captured(frame, true, stored);
    s.SetCropOperation(true);
    s.DrawFinished(selection.topLeft(),
                   selection.topLeft() + QPoint(selection.width(), selection.height()));
    // The drawn rectangles are large enough not to be widened. If this fails, the margins below
    // belong to another selection.
    QCOMPARE(s.selection(), selection);
    const CropValues v = s.values();
    QVERIFY(jobs().Crop(clips_ + "/" + clip, s));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(';')));
    const QSize kept = frameSizeOf(out_ + clip);
    // First check: the output has exactly the size the margins leave.
    QCOMPARE(kept, QSize(stored.width() - v.CropLeft - v.CropRight,
                         stored.height() - v.CropTop - v.CropBottom));
    // Second check, without the margins, so an error in their calculation shows. Rounding to a
    // whole number and then down to an even one moves a margin by at most 1.5 pixels, and two
    // margins make 3.
    QVERIFY2(qAbs(kept.width() - selection.width() * stored.width() / 265.0) <= 3,
             qPrintable(QString::number(kept.width())));
    QVERIFY(qAbs(kept.height() - selection.height() * stored.height() / 201.0) <= 3);
    QCOMPARE(folderShown_, 1);
  }

  // MP4, MOV, 3GP, M4A and AAC are cut by copying their streams: the cut starts at the key frame at
  // or before the start mark and says so when that lies earlier.
  void losslessTrim_data() {
    QTest::addColumn<QString>("clip");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<QString>("kind");     // the stream whose packets must be copied
    QTest::addColumn<qint64>("keyFrame");  // -1: the cut starts at the mark
    QTest::addColumn<double>("gop");       // seconds between key frames
    // With key frames every 2 seconds the cut for 7.3 s starts at 6 s. It may then last up to 10.3
    // - 6 = 4.3 seconds instead of 3, which the gop column allows for.
    QTest::newRow("H.264 MP4, mark between key frames")
        << "gop2.mp4" << qint64(7300) << qint64(10300) << "v" << qint64(6000) << 2.0;
    // The mark falls on a key frame, so the cut starts where it was asked to and no notice is due.
    QTest::newRow("H.264 MP4, mark on a key frame")
        << "gop2.mp4" << qint64(6000) << qint64(9000) << "v" << qint64(-1) << 2.0;
    QTest::newRow("3GP") << "gop1.3gp" << qint64(2500) << qint64(5000) << "v" << qint64(2000)
                         << 1.0;
    QTest::newRow("MOV") << "ten.mov" << qint64(2500) << qint64(5000) << "v" << qint64(2000) << 1.0;
    // Sound has no key frames to wait for; a packet lasts a few hundredths of a second, so the cut
    // can start at the mark and the tolerance is small.
    QTest::newRow("M4A") << "ten.m4a" << qint64(2500) << qint64(5000) << "a" << qint64(-1) << 0.05;
    // The cover counts as a video stream, but the cut must follow the sound: no key frame is
    // looked for and no notice given.
    QTest::newRow("M4A with a cover picture")
        << "cover.m4a" << qint64(2500) << qint64(5000) << "a" << qint64(-1) << 0.05;
    QTest::newRow("AAC") << "ten.aac" << qint64(2500) << qint64(5000) << "a" << qint64(-1) << 0.05;
  }
  void losslessTrim() {
    QFETCH(QString, clip);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(QString, kind);
    QFETCH(qint64, keyFrame);
    QFETCH(double, gop);
    const QString source = clips_ + "/" + clip;
    const QString result = out_ + clip;
    QVERIFY(jobs().Trim(source, marks(start, end)));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(';')));
    QCOMPARE(folderShown_, 1);
    QCOMPARE(pauses_, 1);
    QCOMPARE(resumes_, 1);
    QVERIFY(!busyVisible_);
    // The result is the sole file left, hidden ones included, so the job has removed what it wrote
    // on the way.
    QCOMPARE(QDir(out_).entryList(QDir::Files | QDir::Hidden), QStringList{clip});

    const double wanted = (end - start) / 1000.0;
    const double got = durationOf(result);
    // A copied cut can start up to one key frame interval early but must not be shorter than the
    // range, so the interval is added to the upper limit alone.
    QVERIFY2(got >= wanted - 0.1 && got <= wanted + gop + 0.1,
             qPrintable(QStringLiteral("%1 s for %2 s").arg(got).arg(wanted)));
    if (keyFrame >= 0) {
      // The busy window is first shown with its caption and then again with the real start time,
      // once the key frame is known.
      QCOMPARE(busy_, (QStringList{QString(kWorking) + "||",
                                   QString("|") + kWorking + "|" + RealStartText(keyFrame)}));
      // Spells the sentence out, since the comparison above builds it with the same function the
      // job uses and would not notice a changed wording.
      QVERIFY(busy_.last().endsWith(QString("|Cut from ") + TimeText(keyFrame) +
                                    ", the nearest key frame"));
      QCOMPARE(status_, RealStartText(keyFrame));  // kept after the cut
    } else {
      QCOMPARE(busy_, QStringList{QString(kWorking) + "||"});
      // Empty and not "untouched": the job clears the line, so a notice from an earlier cut does
      // not stay.
      QCOMPARE(status_, QString());
    }
    // Streams copied: same codec, same rate, the very packets of the source.
    const QStringList in = streamOf(source, kind), out = streamOf(result, kind);
    QCOMPARE(out.value(0), in.value(0));
    // The rate may differ a little because a short piece does not hold the same mix of packets as
    // the whole file.
    QVERIFY2(qAbs(out.value(1).toDouble() / in.value(1).toDouble() - 1.0) <= 0.15,
             qPrintable(in.join(' ') + " / " + out.join(' ')));
    const QStringList sourcePackets = packetHashes(source, kind);
    const QStringList cutPackets = packetHashes(result, kind);
    // Without this the loop below would pass on an empty list.
    QVERIFY(cutPackets.size() > 10);
    // Re-encoded packets would have other hashes, so finding each one in the source proves a copy.
    // Their order is not checked.
    for (const QString& packet : cutPackets) QVERIFY(sourcePackets.contains(packet));
  }

  void losslessTrimInTheOutputFolderWritesEdited() {
    const QString source = out_ + "clip.mp4";
    QVERIFY(QFile::copy(clips_ + "/gop2.mp4", source));
    // The whole content is kept for the comparison, as a rewritten file could have the same size.
    const QByteArray before = [&] {
      QFile f(source);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // 4000 ms is a key frame in this clip, so the cut is expected to last 4 seconds without an
    // early start.
    QVERIFY(jobs().Trim(source, marks(4000, 8000)));
    QVERIFY(messages_.isEmpty());
    QFile f(source);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QVERIFY(qAbs(durationOf(out_ + "clip_edited.mp4") - 4.0) <= 0.2);
    QCOMPARE(folderShown_, 1);
  }

  // A lossless trim that cannot be done says why; an older output is left as it was.
  void losslessTrimRefused_data() {
    QTest::addColumn<QString>("clip");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<QString>("message");
    // Without the index the streams cannot be read, so the message is the one for an unreadable
    // file.
    QTest::newRow("MP4 without its index") << "cut.mp4" << qint64(1000) << kBadFileHeader;
    // The clip lasts 10 seconds, so a start at 12 has nothing to cut.
    QTest::newRow("start mark past the end") << "ten.m4a" << qint64(12000) << kStartPastEnd;
  }
  void losslessTrimRefused() {
    QFETCH(QString, clip);
    QFETCH(qint64, start);
    QFETCH(QString, message);
    QFile old(out_ + clip);
    // A file already stands under the name the result would get. Its 15 bytes are checked at the
    // end to show that the failed cut has not replaced or emptied it.
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older result");
    old.close();
    // The job returns true here as well: it was taken on, and its failure is reported by the
    // message.
    QVERIFY(jobs().Trim(clips_ + "/" + clip, marks(start, start + 2000)));
    QCOMPARE(messages_, QStringList{message});
    QCOMPARE(folderShown_, 0);
    QVERIFY(!busyVisible_);
    // The preview must go on after a failure too, or it would stay paused.
    QCOMPARE(resumes_, 1);
    QCOMPARE(QDir(out_).entryList(QDir::Files | QDir::Hidden), QStringList{clip});
    QCOMPARE(QFileInfo(out_ + clip).size(), qint64(15));
  }

  // A transcoder that writes a whole cut and then reports failure: its file is not trusted.
  void losslessTrimOfAFailedCopy() {
    // The script passes its arguments to the real transcoder and then exits with 1. The output is
    // complete and playable, so the exit code is the one sign of failure, and the job must heed it
    // rather than the file's existence.
    const QString core = rktest::writeScript("core_copies_then_fails",
                                             QStringLiteral("#!/bin/sh\n'%1' \"$@\"\nexit 1\n")
                                                 .arg(platform::LocateTool(platform::kCoreTool))
                                                 .toUtf8());
    QFile old(out_ + "gop2.mp4");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older result");
    old.close();
    QVERIFY(jobs(core).Trim(clips_ + "/gop2.mp4", marks(1000, 3000)));
    QCOMPARE(messages_, QStringList{kBadFileHeader});
    QCOMPARE(folderShown_, 0);
    // The new cut must not be left under a temporary name either.
    QCOMPARE(QDir(out_).entryList(QDir::Files | QDir::Hidden), QStringList{"gop2.mp4"});
    QCOMPARE(QFileInfo(out_ + "gop2.mp4").size(), qint64(15));
  }

  // A start mark past any media's length is refused before any probe or cut, also when the
  // probe tool cannot tell the duration.
  void losslessTrimOfAMarkPastAnyMedia() {
    const QString calls = QDir::tempPath() + "/probe-calls.txt";
    // A log left by an earlier run would make the check for "not called" fail.
    QFile::remove(calls);
    // The script logs its arguments and reports the duration as N/A, so a job that did run it
    // could not refuse the mark by comparing it with the length.
    const QString probeTool = rktest::writeScript(
        "probe_without_duration",
        QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nprintf 'format,N/A\\nstream,video\\n'\n")
            .arg(calls)
            .toUtf8());
    // The largest value of the type; the start lies 1000 below it, so the marks are in the right
    // order and adding to them could overflow.
    const qint64 last = std::numeric_limits<qint64>::max();
    QVERIFY(jobs(platform::LocateTool(platform::kCoreTool), probeTool)
                .Trim(clips_ + "/gop2.mp4", marks(last - 1000, last)));
    QCOMPARE(messages_, QStringList{kStartPastEnd});
    QCOMPARE(folderShown_, 0);
    QVERIFY(!busyVisible_);
    // The log is written on the first call, so its absence proves that the probe was not started.
    QVERIFY(!QFileInfo::exists(calls));
    QCOMPARE(QDir(out_).entryList(QDir::Files | QDir::Hidden), QStringList());
  }

  // An empty path stands for a tool that is not installed. The lossless cut needs the probe, so it
  // ends with its own message and no output.
  void losslessTrimWithoutTheProbeTool() {
    QVERIFY(jobs(platform::LocateTool(platform::kCoreTool), QString())
                .Trim(clips_ + "/gop2.mp4", marks(1000, 3000)));
    QCOMPARE(messages_, QStringList{kNoProbeTool});
    QCOMPARE(folderShown_, 0);
    QVERIFY(!busyVisible_);
  }

  void failedOutputIsReported() {
    // A start of 0 with an end mark is a valid range for an AVI, so the job does run and the
    // failure comes from the content.
    QVERIFY(jobs().Trim(clips_ + "/broken.avi", marks(0, 1000)));
    QCOMPARE(messages_, QStringList{kBadFileHeader});
    QCOMPARE(folderShown_, 0);
    QCOMPARE(resumes_, 1);
  }

  // One file takes the same three steps as several: convert to a part, join the parts, convert the
  // joined file. The busy texts name each step, and the last must be the finalizing one.
  void mergeOfOneFile() {
    QVERIFY(jobs().Merge({clips_ + "/one.avi"}));
    QVERIFY(messages_.isEmpty());
    QVERIFY(qAbs(durationOf(out_ + kMergedName) - 1.0) <= 0.3);
    QVERIFY(workFiles().isEmpty());
    QCOMPARE(folderShown_, 1);
    QCOMPARE(busy_.last(), QString("|") + kWorking + "|finalizing...");
    QVERIFY(busy_.contains(QString("|") + kWorking + "|processing file one.avi"));
    QVERIFY(busy_.contains(QString("|") + kWorking + "|joining files..."));
  }

  void mergeOfThreeFiles() {
    QVERIFY(jobs().Merge({clips_ + "/one.avi", clips_ + "/two.mp4", clips_ + "/one.mov"}));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(';')));
    // The clips last 1, 2 and 1 seconds, 4 in all, and come in three different containers.
    const double d = durationOf(out_ + kMergedName);
    QVERIFY2(qAbs(d - 4.0) <= 0.4, qPrintable(QString::number(d)));
    QVERIFY(workFiles().isEmpty());
    QCOMPARE(folderShown_, 1);
  }

  void mergeStopsAtAnUndecodableFile() {
    QVERIFY(jobs().Merge({clips_ + "/one.avi", clips_ + "/broken.avi", clips_ + "/two.mp4"}));
    QCOMPARE(messages_, QStringList{CannotMergeMessage("broken.avi")});
    // The part made from the first file exists when the second one fails, so this shows that it is
    // cleaned up.
    QVERIFY2(workFiles().isEmpty(), qPrintable(workFiles().join(' ')));
    QVERIFY(!QFile::exists(out_ + kMergedName));
    // The third clip is good, so no entry for it means that the merge ended at the failure instead
    // of skipping the bad file.
    QVERIFY(!busy_.contains(QString("|") + kWorking + "|processing file two.mp4"));
    QCOMPARE(folderShown_, 0);
    QVERIFY(!busyVisible_);
    QCOMPARE(resumes_, 1);
  }

  // The final conversion fails: an older result must not look like this run's.
  void failingFinalStep() {
    // The empty loop leaves the last argument, the output path, in "last". A call that writes the
    // merged file fails, and other calls are handed to the real transcoder, so the merge gets as
    // far as its final step.
    const QString core = rktest::writeScript(
        "core_final_fails",
        QStringLiteral("#!/bin/sh\nfor last; do :; done\ncase \"$last\" in *%1) exit 1;; esac\n"
                       "exec '%2' \"$@\"\n")
            .arg(kMergedName, platform::LocateTool(platform::kCoreTool))
            .toUtf8());
    QFile old(out_ + kMergedName);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older result");
    old.close();
    QVERIFY(jobs(core).Merge({clips_ + "/one.avi", clips_ + "/two.mp4"}));
    QCOMPARE(messages_, QStringList{kBadFileHeader});
    // Unlike a lossless trim, a merge removes the older result. Were it left, it could be taken
    // for the new one.
    QVERIFY(!QFile::exists(out_ + kMergedName));
    QVERIFY(workFiles().isEmpty());
    QCOMPARE(folderShown_, 0);
  }

  void twoMergesInARow() {
    QVERIFY(jobs().Merge({clips_ + "/one.avi", clips_ + "/two.mp4"}));
    QVERIFY(qAbs(durationOf(out_ + kMergedName) - 3.0) <= 0.3);
    QVERIFY(jobs().Merge({clips_ + "/one.mov"}));
    // The second merge must replace the first result: parts left over from the 3-second merge
    // would make this one longer than 1 second.
    QVERIFY(qAbs(durationOf(out_ + kMergedName) - 1.0) <= 0.3);
    QVERIFY(messages_.isEmpty());
    QCOMPARE(folderShown_, 2);
    QVERIFY(workFiles().isEmpty());
  }

  // Tests the joining step by itself with plain bytes, where size and order can be checked
  // exactly.
  void joinStreamsFilesInOrder() {
    QFile a(out_ + "a"), b(out_ + "b");
    QVERIFY(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
    a.write(QByteArray(3 << 20, 'a'));  // more than one buffer
    b.write("tail");
    // Closing writes out what QFile still buffers; the join opens the files by name and would
    // otherwise miss it.
    a.close();
    b.close();
    QVERIFY(JoinFiles({out_ + "a", out_ + "b"}, out_ + "j"));
    QFile j(out_ + "j");
    QVERIFY(j.open(QIODevice::ReadOnly));
    const QByteArray all = j.readAll();
    QCOMPARE(all.size(), (3 << 20) + 4);
    // The end shows the seam: the last bytes of the first file directly followed by the whole
    // second one.
    QVERIFY(all.endsWith("aaatail"));
    // A missing part fails and leaves no joined file.
    QVERIFY(!JoinFiles({out_ + "a", out_ + "missing"}, out_ + "k"));
    QVERIFY(!QFile::exists(out_ + "k"));
  }
};

RK_TEST_MAIN(TestEditJobs)
#include "test_edit_jobs.moc"
