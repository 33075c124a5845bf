// Trim, crop and merge with the installed transcoder on clips made here.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "edit/EditJobs.h"
#include "edit/EditPresets.h"
#include "platform/Tools.h"
#include "support/RkTest.h"
#include "support/TestClips.h"

using namespace edit;

namespace {

QString probe(const QString& path, const QStringList& what) {
  QProcess p;
  QStringList args{"-v", "error"};
  args << what << path;
  p.start(QStringLiteral("ffprobe"), args);
  p.waitForFinished(60000);
  return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

double durationOf(const QString& path) {
  return probe(path, {"-show_entries", "format=duration", "-of", "csv=p=0"}).toDouble();
}

QSize frameSizeOf(const QString& path) {
  const QStringList wh = probe(path, {"-select_streams", "v:0", "-show_entries",
                                      "stream=width,height", "-of", "csv=s=x:p=0"})
                             .split('x');
  return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

}  // namespace

class TestEditJobs : public QObject {
  Q_OBJECT
  QString clips_;
  QString out_;  // a fresh output folder per test
  QStringList messages_;
  QStringList busy_;
  int pauses_ = 0, resumes_ = 0, folderShown_ = 0;
  bool busyVisible_ = false;

  EditJobs jobs(const QString& core = platform::LocateTool(platform::kCoreTool)) {
    EditHooks h;
    h.showBusy = [this](const QString& c, const QString& l1, const QString& l2) {
      busy_ << (c + "|" + l1 + "|" + l2);
      busyVisible_ = true;
    };
    h.hideBusy = [this] { busyVisible_ = false; };
    h.message = [this](const QString& t) { messages_ << t; };
    h.pausePreview = [this] { ++pauses_; };
    h.resumePreview = [this] { ++resumes_; };
    h.showOutputFolder = [this](const QString&) {
      ++folderShown_;
      return true;
    };
    return EditJobs({core, platform::LocateTool(platform::kIndexitTool), out_}, h);
  }

  QStringList workFiles() const {
    return QDir(out_).entryList({"temp_part_*", "temp_joined*"}, QDir::Files);
  }

  static TrimMarks marks(qint64 start, qint64 end) {
    TrimMarks m;
    m.SetStart(start);
    m.SetEnd(end);
    return m;
  }

 private slots:
  void initTestCase() {
    clips_ = QDir::tempPath() + "/clips";
    QVERIFY(!rktest::makeClip(clips_, "ten.avi", 10).isEmpty());
    QVERIFY(!rktest::makeClip(clips_, "one.avi", 1).isEmpty());
    QVERIFY(!rktest::makeClip(clips_, "two.mp4", 2).isEmpty());
    QVERIFY(!rktest::makeClip(clips_, "one.mov", 1).isEmpty());
    QVERIFY(!rktest::makeClip(clips_, "big.avi", 1, "640x480").isEmpty());
    QVERIFY(!rktest::makeClip(clips_, "wide.avi", 1, "640x360").isEmpty());
    QVERIFY(!rktest::makeClip(clips_, "dvd.avi", 1, "720x480", true, "setsar=32/27").isEmpty());
    QFile bad(clips_ + "/broken.avi");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(4096, 'x'));
  }

  void init() {
    static int n = 0;
    out_ = QDir::tempPath() + QStringLiteral("/out%1/").arg(++n);
    QVERIFY(QDir().mkpath(out_));
    messages_.clear();
    busy_.clear();
    pauses_ = resumes_ = folderShown_ = 0;
  }

  void refusedWithoutAMessage_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::newRow("MP4 cannot be trimmed") << "/v/CLIP.MP4" << qint64(1000) << qint64(2000);
    QTest::newRow("nothing open") << "" << qint64(1000) << qint64(2000);
    QTest::newRow("only a start mark") << "/v/CLIP.AVI" << qint64(1000) << qint64(0);
  }
  void refusedWithoutAMessage() {
    QFETCH(QString, file);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QVERIFY(!jobs().Trim(file, marks(start, end)));
    QVERIFY(busy_.isEmpty());
    QVERIFY(messages_.isEmpty());
  }

  void cropNeedsCaptureAndSelection() {
    CropSelection s;
    QVERIFY(!jobs().Crop(clips_ + "/big.avi", s));  // no thumbnail yet
    s.Captured(QSize(640, 480), true);
    QVERIFY(!jobs().Crop(clips_ + "/big.avi", s));  // no selection made while Crop
    s.SetCropOperation(true);
    s.MoveTo(QPoint(10, 10));
    QVERIFY(!jobs().Crop(clips_ + "/a.mp3", s));  // a sound file
    QVERIFY(busy_.isEmpty());
  }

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
    QTest::newRow("4:3") << "big.avi" << QSize(640, 480) << QSize(640, 480)
                         << QRect(50, 20, 100, 60);
    QTest::newRow("16:9") << "wide.avi" << QSize(640, 360) << QSize(640, 360)
                          << QRect(50, 20, 100, 60);
    QTest::newRow("16:9, bottom") << "wide.avi" << QSize(640, 360) << QSize(640, 360)
                                  << QRect(0, 150, 100, 51);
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
    QCOMPARE(frameSizeOf(clips_ + "/" + clip), stored);
    CropSelection s;
    s.Captured(frame, true, stored);
    s.SetCropOperation(true);
    s.DrawFinished(selection.topLeft(),
                   selection.topLeft() + QPoint(selection.width(), selection.height()));
    QCOMPARE(s.selection(), selection);
    const CropValues v = s.values();
    QVERIFY(jobs().Crop(clips_ + "/" + clip, s));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(';')));
    const QSize kept = frameSizeOf(out_ + clip);
    QCOMPARE(kept, QSize(stored.width() - v.CropLeft - v.CropRight,
                         stored.height() - v.CropTop - v.CropBottom));
    QVERIFY2(qAbs(kept.width() - selection.width() * stored.width() / 265.0) <= 3,
             qPrintable(QString::number(kept.width())));
    QVERIFY(qAbs(kept.height() - selection.height() * stored.height() / 201.0) <= 3);
    QCOMPARE(folderShown_, 1);
  }

  void failedOutputIsReported() {
    QVERIFY(jobs().Trim(clips_ + "/broken.avi", marks(0, 1000)));
    QCOMPARE(messages_, QStringList{kBadFileHeader});
    QCOMPARE(folderShown_, 0);
    QCOMPARE(resumes_, 1);
  }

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
    const double d = durationOf(out_ + kMergedName);
    QVERIFY2(qAbs(d - 4.0) <= 0.4, qPrintable(QString::number(d)));
    QVERIFY(workFiles().isEmpty());
    QCOMPARE(folderShown_, 1);
  }

  void mergeStopsAtAnUndecodableFile() {
    QVERIFY(jobs().Merge({clips_ + "/one.avi", clips_ + "/broken.avi", clips_ + "/two.mp4"}));
    QCOMPARE(messages_, QStringList{CannotMergeMessage("broken.avi")});
    QVERIFY2(workFiles().isEmpty(), qPrintable(workFiles().join(' ')));
    QVERIFY(!QFile::exists(out_ + kMergedName));
    QVERIFY(!busy_.contains(QString("|") + kWorking + "|processing file two.mp4"));
    QCOMPARE(folderShown_, 0);
    QVERIFY(!busyVisible_);
    QCOMPARE(resumes_, 1);
  }

  // The final conversion fails: an older result must not look like this run's.
  void failingFinalStep() {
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
    QVERIFY(!QFile::exists(out_ + kMergedName));
    QVERIFY(workFiles().isEmpty());
    QCOMPARE(folderShown_, 0);
  }

  void twoMergesInARow() {
    QVERIFY(jobs().Merge({clips_ + "/one.avi", clips_ + "/two.mp4"}));
    QVERIFY(qAbs(durationOf(out_ + kMergedName) - 3.0) <= 0.3);
    QVERIFY(jobs().Merge({clips_ + "/one.mov"}));
    QVERIFY(qAbs(durationOf(out_ + kMergedName) - 1.0) <= 0.3);
    QVERIFY(messages_.isEmpty());
    QCOMPARE(folderShown_, 2);
    QVERIFY(workFiles().isEmpty());
  }

  void joinStreamsFilesInOrder() {
    QFile a(out_ + "a"), b(out_ + "b");
    QVERIFY(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
    a.write(QByteArray(3 << 20, 'a'));  // more than one buffer
    b.write("tail");
    a.close();
    b.close();
    QVERIFY(JoinFiles({out_ + "a", out_ + "b"}, out_ + "j"));
    QFile j(out_ + "j");
    QVERIFY(j.open(QIODevice::ReadOnly));
    const QByteArray all = j.readAll();
    QCOMPARE(all.size(), (3 << 20) + 4);
    QVERIFY(all.endsWith("aaatail"));
    // A missing part fails and leaves no joined file.
    QVERIFY(!JoinFiles({out_ + "a", out_ + "missing"}, out_ + "k"));
    QVERIFY(!QFile::exists(out_ + "k"));
  }
};

RK_TEST_MAIN(TestEditJobs)
#include "test_edit_jobs.moc"
