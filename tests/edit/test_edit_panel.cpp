// The Edit panel's controller on a stand-in window: the preview player (real mpv with null
// video and audio), trim marks, thumbnails and saving them, the crop selection with the mouse,
// and the merge list.
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QImageReader>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QSlider>
#include <QTextDocument>

#include "convert/ToolRunner.h"
#include "edit/CropPreview.h"
#include "edit/EditController.h"
#include "edit/MergeList.h"
#include "edit/TCropper.h"
#include "media/MediaView.h"
#include "media/MpvCore.h"
#include "platform/Tools.h"
#include "support/FakePanelHost.h"
#include "support/NullMedia.h"
#include "support/RkTest.h"
#include "support/TestClips.h"

using namespace edit;
using shell::Mode;

// Upper limit in milliseconds for each wait on mpv. A wait ends as soon as its condition holds, so
// the full time is spent only when a test fails.
constexpr int kWait = 20000;

namespace {
// Three seconds of solid colours: red, green, blue, one second each.
QString makeColourClip(const QString& folder) {
  // ffmpeg does not create a missing output folder.
  QDir().mkpath(folder);
  const QString out = folder + "/colours.avi";
  QStringList args{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
  // Each colour is its own one-second input of 25 frames. The name is "lime" because ffmpeg's
  // "green" is only half as bright.
  for (const char* c : {"red", "lime", "blue"})
    args << "-f"
         << "lavfi"
         << "-i" << QStringLiteral("color=c=%1:s=160x120:r=25:d=1").arg(c);
  // The three inputs are joined in the order given, so red covers 0 to 1000 ms, green 1000 to 2000
  // and blue 2000 to 3000. With -g 25 a keyframe comes at least once a second, which keeps seeks
  // short.
  args << "-filter_complex"
       << "[0][1][2]concat=n=3:v=1:a=0"
       << "-c:v"
       << "mpeg4"
       << "-q:v"
       << "2"
       << "-g"
       << "25" << out;
  QProcess ffmpeg;
  ffmpeg.start(platform::LocateTool(platform::kCoreTool), args);
  ffmpeg.waitForFinished(60000);
  // A missing file has size 0, so a run that wrote nothing gives an empty string, and initTestCase
  // fails on that.
  return QFileInfo(out).size() > 0 ? out : QString();
}

// The colour channel (0 red, 1 green, 2 blue) that dominates the middle of `image`.
int dominant(const QImage& image) {
  // Lossy coding and scaling shift the exact values, so only the largest channel counts: (3, 250,
  // 5) gives 1. On a tie the first channel wins.
  const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
  const int v[] = {c.red(), c.green(), c.blue()};
  return int(std::max_element(v, v + 3) - v);
}
}  // namespace

// Every test that needs the controller builds its own Panel, so no player or window state passes
// from one to the next. Shared are the clips, the folder counter and the files in the temporary
// folder.
class TestEditPanel : public QObject {
  Q_OBJECT
  QString clip_;     // 2 s
  QString colours_;  // 3 s of red, green, blue
  // Raised by the folder opener installed in initTestCase. It keeps counting across tests, so a
  // test that compares it sets it to 0 first.
  int foldersShown_ = 0;

  // One controller on a fake host, with each dialog replaced by a lambda that records the call and
  // gives a prepared answer. The host is declared first because the widgets and the controller are
  // built on it, and it is destroyed after them. The lambdas capture this, so a Panel must stay
  // where it was built.
  struct Panel {
    rktest::FakePanelHost host;
    QGroupBox box{&host.mainWindow};
    QWidget options{&host.mainWindow};
    EditController c{host};
    int chooserCalls = 0;
    // What the file chooser returns. An empty string stands for a cancelled dialog.
    QString answer;
    QStringList messages;
    QStringList prompts;
    // The answer to overwrite questions, No unless a test changes it.
    bool confirmAnswer = false;
    EditController::SaveChoice saveChoice;

    explicit Panel(const QString& file) : answer(file) {
      host.st.ActiveMode = Mode::Edit;
      host.ws.OutputFolder = QDir::tempPath() + "/out/";
      QDir().mkpath(host.ws.OutputFolder);
      box.setGeometry(0, 0, 487, 285);
      c.populate(&box, &options);
      c.preview().setFileChooser([this] {
        ++chooserCalls;
        return answer;
      });
      // A real message box would block the test until someone closed it; here the text is kept for
      // checking.
      c.setMessageBox([this](const QString& t) { messages << t; });
      c.setConfirm([this](const QString& t) {
        prompts << t;
        return confirmAnswer;
      });
      c.setSaveDialog([this](const QString&) { return saveChoice; });
      host.mainWindow.resize(850, 586);
      // isVisible() is true only when all parents are shown too, so the visibility checks in the
      // tests depend on this.
      host.mainWindow.show();
    }
    QProgressBar* bar() { return host.previewPanel.positionBar(); }
    QSlider* volume() { return host.previewPanel.volumeSlider(); }
    template <typename T>
    T* child(const char* name) {
      return box.findChild<T*>(name);
    }
    // Plays the file and waits until mpv has it open, then pauses at `ms`.
    bool openPausedAt(qint64 ms) {
      c.preview().btPlayClick();
      media::MpvCore* core = c.preview().core();
      // The duration is needed as well as the open file, since it becomes the range of the bar
      // below.
      if (!core ||
          !QTest::qWaitFor([&] { return core->isFileLoaded() && core->durationMs() > 0; }, kWait))
        return false;
      // Pausing before the seek keeps playback from running past the target, which the comparison
      // at the end relies on.
      c.preview().btPauseClick();
      if (!QTest::qWaitFor([&] { return core->isPaused(); }, kWait)) return false;
      // One report sets the bar's range to the duration.
      c.preview().DSTrackBar1Timer(core->positionMs(), core->durationMs());
      // Turns the time into a pixel on the bar, rounding down. With 271 pixels for 2000 ms, 1200
      // ms gives pixel 162, which stands for about 1195 ms. Callers therefore compare with the
      // position actually reached, or allow for one pixel.
      const int x = int(ms * bar()->width() / bar()->maximum());
      // The position reads the target at once; the frame is there when playback restarts.
      QSignalSpy restarted(core, &media::MpvCore::playbackRestarted);
      // The spy is set up before the seek, so a restart that comes quickly is not missed.
      c.preview().GaugeBar1MouseUp(x);
      const qint64 asked = c.preview().position();
      // The signal shows that a frame was decoded after the seek. The 40 ms allowed are one frame
      // at 25 frames a second.
      return restarted.wait(kWait) &&
             QTest::qWaitFor([&] { return qAbs(core->positionMs() - asked) <= 40; }, kWait);
    }
  };

 private slots:
  // A failed check in here makes Qt Test skip all the tests, so none of them runs without its
  // clips.
  void initTestCase() {
    rktest::UseNullMedia();
    // Counts the call and reports success, so no file manager window opens during the tests.
    convert::SetFolderOpener([this](const QString&) { return ++foldersShown_ > 0; });
    clip_ = rktest::makeClip(QDir::tempPath() + "/clips", "clip.avi", 2);
    colours_ = makeColourClip(QDir::tempPath() + "/clips");
    QVERIFY(!clip_.isEmpty());
    QVERIFY(!colours_.isEmpty());
  }

  void playOpensTheDialogOnlyWhenNothingIsOpen() {
    Panel p(clip_);
    p.c.preview().btPlayClick();
    QCOMPARE(p.chooserCalls, 1);
    // Both the open state and the file name are set when the click returns; mpv may still be
    // loading.
    QVERIFY(p.c.preview().PreviewOpen());
    QCOMPARE(p.host.st.CurrentFile, clip_);
    p.c.preview().btPlayClick();  // resumes
    QCOMPARE(p.chooserCalls, 1);
    QVERIFY(!p.c.preview().PreviewPaused());
  }

  void cancelLeavesTheGraphActiveAndEmpty() {
    Panel p{QString()};
    p.c.preview().btPlayClick();
    QCOMPARE(p.chooserCalls, 1);
    QVERIFY(!p.c.preview().PreviewOpen());
    // Cancelling leaves the player in place but without a file, which is why the next Play asks
    // again.
    QVERIFY(p.c.preview().graphActive());
    QVERIFY(p.host.st.CurrentFile.isEmpty());
    p.c.preview().btPlayClick();
    QCOMPARE(p.chooserCalls, 2);
  }

  // Which commands act in which mode and busy state.
  void guards_data() {
    // The first three columns are the state set before the clicks; the last three say whether
    // Play, Pause and Stop then have an effect. A busy flag blocks all three, even in the Edit
    // mode.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("conversionBusy");
    QTest::addColumn<bool>("downloadBusy");
    QTest::addColumn<bool>("plays");
    QTest::addColumn<bool>("pauses");
    QTest::addColumn<bool>("stops");
    QTest::newRow("Edit") << int(Mode::Edit) << false << false << true << true << true;
    QTest::newRow("Edit, converting")
        << int(Mode::Edit) << true << false << false << false << false;
    QTest::newRow("Edit, downloading")
        << int(Mode::Edit) << false << true << false << false << false;
    QTest::newRow("Download") << int(Mode::Download) << false << false << false << false << false;
    QTest::newRow("Convert") << int(Mode::Convert) << false << false << false << false << false;
    QTest::newRow("Ringtone") << int(Mode::Ringtone) << false << false << false << false << true;
    QTest::newRow("web page") << int(Mode::None) << false << false << false << true << true;
  }
  void guards() {
    QFETCH(int, mode);
    QFETCH(bool, conversionBusy);
    QFETCH(bool, downloadBusy);
    QFETCH(bool, plays);
    QFETCH(bool, pauses);
    QFETCH(bool, stops);
    Panel p(clip_);
    // Set after construction, because the Panel constructor selects the Edit mode.
    p.host.st.ActiveMode = Mode(mode);
    p.host.st.ConversionBusy = conversionBusy;
    p.host.st.DownloadBusy = downloadBusy;
    p.c.preview().btPlayClick();
    // A Play that is let through asks for a file, so the chooser count shows whether the guard
    // stopped it.
    QCOMPARE(p.chooserCalls, plays ? 1 : 0);
    // Open it in the Edit mode to try the others.
    if (!plays) {
      const shell::WindowState saved = p.host.st;
      // Play would be refused again under the state being tested, so the file is opened under a
      // fresh one.
      p.host.st = shell::WindowState{};
      p.host.st.ActiveMode = Mode::Edit;
      p.c.preview().btPlayClick();
      p.host.st = saved;
      // The saved state was copied before the file was open, so restoring it wiped the name.
      // Without this line the last check could not tell a refused Stop from one that worked.
      p.host.st.CurrentFile = clip_;
    }
    QVERIFY(p.c.preview().PreviewOpen());
    p.c.preview().btPauseClick();
    QCOMPARE(p.c.preview().PreviewPaused(), pauses);
    p.c.preview().btStopClick();
    QCOMPARE(!p.c.preview().PreviewOpen(), stops);
    QCOMPARE(p.host.st.CurrentFile.isEmpty(), stops);
  }

  void stopInRingtoneModeResetsTheRingtoneFirst() {
    Panel p(clip_);
    p.c.preview().btPlayClick();
    p.host.st.ActiveMode = Mode::Ringtone;
    p.c.preview().btStopClick();
    // The host records the reset steps in call order, so this checks the sequence as well as the
    // calls.
    QCOMPARE(p.host.resets, (QStringList{"StopRingtone", "ClearWaveform", "ZeroSliders"}));
    QVERIFY(!p.c.preview().PreviewOpen());
    QVERIFY(p.host.st.CurrentFile.isEmpty());
    // With nothing open only the ringtone steps run.
    p.host.st.CurrentFile = "/r/source.wav";
    p.c.preview().btStopClick();
    QVERIFY(p.host.st.CurrentFile.isEmpty());
    // Three steps from each of the two Stop clicks.
    QCOMPARE(p.host.resets.size(), 6);
  }

  void pauseToggles() {
    Panel p(clip_);
    p.c.preview().btPauseClick();  // no graph yet: ignored
    QVERIFY(!p.c.preview().PreviewPaused());
    p.c.preview().btPlayClick();
    media::MpvCore* core = p.c.preview().core();
    // The controller's own paused flag changes with the click, while mpv reports its state later.
    // That is why the flag is checked directly and the core with a wait.
    QTRY_VERIFY_WITH_TIMEOUT(core->isFileLoaded(), kWait);
    p.c.preview().btPauseClick();
    QVERIFY(p.c.preview().PreviewPaused());
    QTRY_VERIFY_WITH_TIMEOUT(core->isPaused(), kWait);
    p.c.preview().btPauseClick();
    QVERIFY(!p.c.preview().PreviewPaused());
    QTRY_VERIFY_WITH_TIMEOUT(!core->isPaused(), kWait);
  }

  void reachingTheEndClosesTheFile() {
    Panel p(clip_);
    p.c.preview().btPlayClick();
    // Nothing stops the clip here: it plays its two seconds in real time and the controller closes
    // it at the end.
    QTRY_VERIFY_WITH_TIMEOUT(!p.c.preview().PreviewOpen(), kWait);
    QVERIFY(p.host.st.CurrentFile.isEmpty());
    QCOMPARE(p.bar()->value(), 0);
    p.c.preview().btPlayClick();
    // The file was closed, so Play has nothing to resume and asks a second time.
    QCOMPARE(p.chooserCalls, 2);
  }

  void seekFromTheBarAndTrimMarks() {
    Panel p(clip_);
    QVERIFY(p.openPausedAt(1200));
    const qint64 start = p.c.preview().position();
    QVERIFY(qAbs(start - 1200) <= 10);  // the bar is 271 pixels wide for 2000 ms
    QCOMPARE(p.bar()->value(), int(start));
    p.c.EzRgnBtn12Click();
    QCOMPARE(p.child<QLineEdit>("Edit9")->text(), QString::number(start));
    // Three quarters of 271 pixels is pixel 203, about 1498 ms. With the start near 1195 ms the
    // trim is roughly 300 ms long.
    p.c.preview().GaugeBar1MouseUp(p.bar()->width() * 3 / 4);
    const qint64 end = p.c.preview().position();
    p.c.EzRgnBtn13Click();
    QCOMPARE(p.child<QLineEdit>("Edit10")->text(), QString::number(end));
    QCOMPARE(p.c.marks().TrimLength, end - start);
    QCOMPARE(p.c.marks().TrimStartText, TimeText(start));
    // The fields only display.
    QLineEdit* field = p.child<QLineEdit>("Edit9");
    // The typed digits must not get in, or the field would differ from the stored mark.
    QTest::keyClicks(field, "123");
    QCOMPARE(field->text(), QString::number(start));
  }

  // The preview pauses while GO trims and plays afterwards, also when the user had paused it;
  // the Pause button then pauses again.
  void trimSetsThePreviewPlaying_data() {
    QTest::addColumn<bool>("paused");
    QTest::newRow("playing") << false;
    QTest::newRow("paused by the user") << true;
  }
  void trimSetsThePreviewPlaying() {
    QFETCH(bool, paused);
    // Long enough that playback does not reach the end during the test, which would close the
    // file.
    const QString clip = rktest::makeClip(QDir::tempPath() + "/clips", "long.avi", 20);
    QVERIFY(!clip.isEmpty());
    foldersShown_ = 0;
    Panel p(clip);
    // GO runs the real tool from this path to cut the clip.
    p.host.ws.CoreExePath = platform::LocateTool(platform::kCoreTool);
    QVERIFY(p.openPausedAt(1000));
    p.c.EzRgnBtn12Click();
    // A tenth of 271 pixels is pixel 27, about 1990 ms of the 20 seconds. The start fell on pixel
    // 13, about 960 ms, so roughly one second is cut.
    p.c.preview().GaugeBar1MouseUp(p.bar()->width() / 10);
    p.c.EzRgnBtn13Click();
    QVERIFY(p.c.marks().TrimLength > 0);
    // openPausedAt leaves the preview paused, so the "playing" row needs one more click to resume.
    if (!paused) p.c.preview().btPauseClick();
    media::MpvCore* core = p.c.preview().core();
    QTRY_COMPARE_WITH_TIMEOUT(core->isPaused(), paused, kWait);

    p.c.go();
    // Checked without a wait: go() returns only after the trim has ended and the folder was
    // opened.
    QCOMPARE(foldersShown_, 1);
    QVERIFY(p.messages.isEmpty());
    QVERIFY(!p.c.preview().PreviewPaused());
    QTRY_VERIFY_WITH_TIMEOUT(!core->isPaused(), kWait);
    // Had the flag and the player come apart during the trim, this click would resume instead of
    // pausing.
    p.c.preview().btPauseClick();
    QVERIFY(p.c.preview().PreviewPaused());
    QTRY_VERIFY_WITH_TIMEOUT(core->isPaused(), kWait);
  }

  void seekWithNothingOpenReturnsTheBarToZero() {
    Panel p(clip_);
    // Moves the bar off zero first, so that the return to zero can be seen.
    p.bar()->setValue(40);
    p.c.preview().GaugeBar1MouseUp(100);
    QCOMPARE(p.bar()->value(), 0);
  }

  void muteAndRestore() {
    Panel p(clip_);
    p.volume()->setValue(6000);
    p.c.preview().EzRgnBtn5Click();
    QCOMPARE(p.volume()->value(), 0);
    // Muting keeps the old value here, and the second click puts it back.
    QCOMPARE(p.c.preview().SavedVolume(), 6000);
    p.c.preview().EzRgnBtn5Click();
    QCOMPARE(p.volume()->value(), 6000);
    // A click on the slider jumps to the clicked point.
    const int w = p.volume()->width();
    p.c.preview().TrackBar1111MouseUp(w / 2);
    // The multiplication comes before the division, since w / 2 / w in integers would be 0. For a
    // width of 101 the result is 50 * 10000 / 101 = 4950.
    QCOMPARE(p.volume()->value(), (w / 2) * 10000 / w);
  }

  // The reset step the window runs on a panel switch.
  void resetHookStopsThePreview() {
    Panel p(clip_);
    p.c.preview().btPlayClick();
    // Called through the interface, the way the window reaches the panel.
    shell::ResetHooks& hooks = p.c;
    hooks.StopPreview();
    QVERIFY(!p.c.preview().PreviewOpen());
    QVERIFY(p.host.st.CurrentFile.isEmpty());
  }

  // The capture is the frame at the position asked for, at the video's own size.
  void captureMatchesTheSeekPosition_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<int>("channel");
    // Each target lies half a second from the nearest colour change, far more than the 40 ms that
    // openPausedAt allows, so a wrong colour means a wrong frame.
    QTest::newRow("red second") << qint64(500) << 0;
    QTest::newRow("green second") << qint64(1500) << 1;
    QTest::newRow("blue second") << qint64(2500) << 2;
  }
  void captureMatchesTheSeekPosition() {
    QFETCH(qint64, ms);
    QFETCH(int, channel);
    Panel p(colours_);
    QVERIFY(p.openPausedAt(ms));
    p.c.EzRgnBtn14Click();
    QCOMPARE(p.c.fullFrame().size(), QSize(160, 120));
    // The small frame is scaled to the preview's size, here larger than the video itself.
    QCOMPARE(p.c.smallFrame().size(), QSize(265, 201));
    QCOMPARE(dominant(p.c.fullFrame()), channel);
    QCOMPARE(dominant(p.c.smallFrame()), channel);
    QVERIFY(p.c.crop().ThumbnailTaken());
  }

  // DVD-style video (720x480 stored, pixels 32:27 wide): the capture shows it at its display
  // size, the crop keeps the selected part of the stored picture. Selecting the right half keeps
  // half of the 720 pixels.
  void cropOfNonSquarePixels() {
    // 720 stored pixels, each 32/27 as wide as high, are shown 720 * 32 / 27 = 853.3 pixels wide.
    const QString clip = rktest::makeClip(QDir::tempPath() + "/clips", "dvd.avi", 2, "720x480",
                                          true, "setsar=32/27");
    QVERIFY(!clip.isEmpty());
    foldersShown_ = 0;
    Panel p(clip);
    p.host.ws.CoreExePath = platform::LocateTool(platform::kCoreTool);
    QVERIFY(p.openPausedAt(500));
    p.c.EzRgnBtn14Click();
    QVERIFY2(qAbs(p.c.fullFrame().width() - 853) <= 1,
             qPrintable(QString::number(p.c.fullFrame().width())));
    QCOMPARE(p.c.fullFrame().height(), 480);
    QCOMPARE(p.c.preview().core()->storedVideoSize(), QSize(720, 480));
    p.c.setOperation(Operation::Crop);
    auto* image = p.child<CropPreview>("Image2");
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(132, 0));
    // One past the last pixel in both directions, so the selection reaches the picture's edges:
    // 265 - 132 = 133 wide and 201 high.
    QTest::mouseMove(image, QPoint(265, 201));
    QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(265, 201));
    QCOMPARE(p.c.crop().selection(), QRect(132, 0, 133, 201));
    p.c.go();
    QVERIFY2(p.messages.isEmpty(), qPrintable(p.messages.join(';')));
    QCOMPARE(foldersShown_, 1);
    QProcess probe;
    // Reads the size back from the written file, printed as width, "x" and height.
    probe.start("ffprobe",
                {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                 "-of", "csv=s=x:p=0", p.host.ws.OutputFolder + "dvd.avi"});
    QVERIFY(probe.waitForFinished(60000));
    const QStringList kept =
        QString::fromLatin1(probe.readAllStandardOutput()).trimmed().split('x');
    // A failed comparison leaves the test here, so the parts below are not read when ffprobe
    // printed nothing useful.
    QCOMPARE(kept.size(), 2);
    // 133 of 265 preview pixels are 361 of the 720 stored ones. Measured on the 853 shown pixels
    // it would be about 428, so this tells the two apart. The margin of 3 leaves room for
    // rounding.
    QVERIFY2(qAbs(kept[0].toInt() - 361) <= 3, qPrintable(kept.join('x')));
    QCOMPARE(kept[1].toInt(), 480);
  }

  void firstCaptureShowsA21By7Selection() {
    Panel p(colours_);
    auto* image = p.child<CropPreview>("Image2");
    auto* cropper = p.box.findChild<TCropper*>();
    QVERIFY(image->isHidden() && cropper->isHidden());
    p.c.EzRgnBtn14Click();  // no graph yet: nothing
    QVERIFY(!p.c.crop().ThumbnailTaken());
    p.c.preview().btPlayClick();
    p.c.EzRgnBtn14Click();
    QVERIFY(p.c.crop().ThumbnailTaken());
    QVERIFY(image->isVisible() && cropper->isVisible());
    // The preview picture starts at (11, 25) in the box, so the first selection sits in its top
    // left corner, 21 wide and 7 high.
    QCOMPARE(cropper->geometry(), QRect(11, 25, 21, 7));
  }

  // Draw a selection with the mouse on the preview, then move it by its body.
  void mouseSelection() {
    Panel p(colours_);
    QVERIFY(p.openPausedAt(500));
    p.c.EzRgnBtn14Click();
    p.c.setOperation(Operation::Crop);
    auto* image = p.child<CropPreview>("Image2");
    auto* cropper = p.box.findChild<TCropper*>();
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(100, 50));
    QTest::mouseMove(image, QPoint(108, 120));
    QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(108, 120));
    // The drag is 8 wide and 70 high. The width is raised to 32 and the extra 24 are split between
    // both sides, so the left edge is 100 - 12 = 88.
    QCOMPARE(p.c.crop().selection(), QRect(88, 50, 32, 70));
    // The same rectangle in the box's coordinates, moved by the picture's origin (11, 25).
    QCOMPARE(cropper->geometry(), QRect(99, 75, 32, 70));
    // Label37 shows the selection's left edge and Label40 its height.
    QCOMPARE(p.child<QLabel>("Label37")->text(), QString("88"));
    QCOMPARE(p.child<QLabel>("Label40")->text(), QString("70"));
    // A drag by the body moves it; the size stays.
    QTest::mousePress(cropper, Qt::LeftButton, {}, QPoint(16, 35));
    // The event is built by hand so that it carries the left button as held. The pointer travels
    // 10 right and 5 down, which takes the selection from (88, 50) to (98, 55).
    QMouseEvent move(QEvent::MouseMove, QPointF(26, 40), cropper->mapToGlobal(QPointF(26, 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cropper, &move);
    QTest::mouseRelease(cropper, Qt::LeftButton, {}, QPoint(26, 40));
    QCOMPARE(p.c.crop().selection(), QRect(98, 55, 32, 70));
    // Choosing Trim empties the read-outs; moving then leaves them empty.
    p.c.setOperation(Operation::Trim);
    QVERIFY(p.child<QLabel>("Label37")->text().isEmpty());
    p.c.setOperation(Operation::Crop);
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(200, 100));
    // A click without a drag keeps the size and centres the selection on the pointer: 200 - 16 =
    // 184 and 100 - 35 = 65.
    QCOMPARE(p.c.crop().selection(), QRect(184, 65, 32, 70));
    QCOMPARE(p.child<QLabel>("Label37")->text(), QString("184"));
    // A drag at the bottom-right grip resizes by the pointer's travel.
    QTest::mousePress(cropper, Qt::LeftButton, {}, QPoint(30, 68));
    // The press at (30, 68) is two pixels from the corner of the 32 by 70 cropper, close enough
    // for the grip.
    QCOMPARE(cropper->activeGrip(), BottomRight);
    // Ten pixels of travel each way make 32 by 70 into 42 by 80, while the top left corner stays.
    QMouseEvent grow(QEvent::MouseMove, QPointF(40, 78), cropper->mapToGlobal(QPointF(40, 78)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cropper, &grow);
    QTest::mouseRelease(cropper, Qt::LeftButton, {}, QPoint(40, 78));
    QCOMPARE(p.c.crop().selection(), QRect(184, 65, 42, 80));
    QCOMPARE(cropper->geometry(), QRect(195, 90, 42, 80));
    QCOMPARE(p.child<QLabel>("Label38")->text(), QString("42"));
    // With a modifier held the press picks no grip and the drag does nothing.
    QTest::mousePress(cropper, Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 40));
    // Without Shift this travel of 10 by 10 would take the selection to (194, 75).
    QMouseEvent shifted(QEvent::MouseMove, QPointF(30, 50), cropper->mapToGlobal(QPointF(30, 50)),
                        Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(cropper, &shifted);
    QTest::mouseRelease(cropper, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 50));
    QCOMPARE(p.c.crop().selection(), QRect(184, 65, 42, 80));
    // The inverting pen shows on the composed picture: the outline's corner is not red.
    const QImage shown = image->composed();
    QVERIFY(shown.pixelColor(184, 65) != p.c.smallFrame().pixelColor(184, 65));
    // This point lies outside the selection, so the outline must leave it as it was.
    QCOMPARE(shown.pixelColor(5, 5), p.c.smallFrame().pixelColor(5, 5));
  }

  void saveThumbnail_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("prompt");
    // The large kinds keep the captured size, the small ones the preview's. The question before
    // overwriting is worded differently for the large JPEG alone.
    QTest::newRow("large jpeg") << int(LargeJpeg) << "jpeg" << QSize(160, 120)
                                << "File with same name already exists! Do you want to replace it?";
    QTest::newRow("small jpeg") << int(SmallJpeg) << "jpeg" << QSize(265, 201)
                                << "File with same name already exists! Overwrite?";
    QTest::newRow("large bitmap") << int(LargeBitmap) << "bmp" << QSize(160, 120)
                                  << "File with same name already exists! Overwrite?";
    QTest::newRow("small bitmap") << int(SmallBitmap) << "bmp" << QSize(265, 201)
                                  << "File with same name already exists! Overwrite?";
  }
  void saveThumbnail() {
    QFETCH(int, kind);
    QFETCH(QString, format);
    QFETCH(QSize, size);
    QFETCH(QString, prompt);
    Panel p(colours_);
    // The name has no extension, so the file format can come only from the chosen kind.
    const QString path = p.host.ws.OutputFolder + QStringLiteral("thumb%1").arg(kind);
    // A file left by an earlier run would bring up the overwrite question at the first save.
    QFile::remove(path);
    p.saveChoice = {path, kind};
    p.c.EzRgnBtn15Click();  // before any capture: nothing
    QVERIFY(!QFile::exists(path));
    QVERIFY(p.openPausedAt(1500));
    p.c.EzRgnBtn14Click();
    p.c.EzRgnBtn15Click();
    QVERIFY(p.prompts.isEmpty());
    QImageReader reader(path);
    QCOMPARE(QString(reader.format()), format);
    const QImage saved = reader.read();
    QCOMPARE(saved.size(), size);
    // 1500 ms lies in the green second.
    QCOMPARE(dominant(saved), 1);
    // Existing file: No writes nothing, Yes replaces it.
    QFile::resize(path, 3);
    // The file was cut to three bytes to mark it as old: it keeps that size if nothing is written,
    // and any real picture is larger.
    p.c.EzRgnBtn15Click();
    QCOMPARE(p.prompts, QStringList{prompt});
    QCOMPARE(QFileInfo(path).size(), qint64(3));
    p.confirmAnswer = true;
    p.c.EzRgnBtn15Click();
    QVERIFY(QFileInfo(path).size() > 3);
  }

  void mergeList() {
    Panel p(clip_);
    auto* list = p.box.findChild<MergeList*>("ListView2");
    QVERIFY(list->isHidden());
    p.c.setOperation(Operation::Merge);
    QVERIFY(list->isVisible());
    // One column with its caption shown.
    QCOMPARE(list->columnCount(), 1);
    QCOMPARE(list->headerItem()->text(0), QString("FileName"));
    QVERIFY(!list->isHeaderHidden());
    QVERIFY(list->header()->isVisible() && list->header()->height() > 0);
    QStringList answers{"/m/a.avi", "/m/b.mp4", "/m/<i>c.mov"};
    // Hands out one name per call and shortens the list, so there must be a name for each
    // AddFile1Click.
    p.c.setMergeFileChooser([&] { return answers.takeFirst(); });
    p.c.AddFile1Click();
    p.c.AddFile1Click();
    p.c.AddFile1Click();
    QCOMPARE(p.c.mergeFiles(), (QStringList{"/m/a.avi", "/m/b.mp4", "/m/<i>c.mov"}));
    // A name that looks like markup is its own tool tip as plain text.
    QTextDocument tip;
    // Qt shows a tool tip that looks like markup as rich text. Read that way, an unescaped <i>
    // would vanish from the name.
    tip.setHtml(list->topLevelItem(2)->toolTip(0));
    QCOMPARE(tip.toPlainText(), QString("/m/<i>c.mov"));
    // Drops the third row onto the first, which puts it in front.
    list->ListView2DragDrop(2, 0);
    QCOMPARE(p.c.mergeFiles(), (QStringList{"/m/<i>c.mov", "/m/a.avi", "/m/b.mp4"}));
    list->setCurrentRow(1);
    // Removes the current row, which after the move is "/m/a.avi".
    p.c.RemoveFile1Click();
    QCOMPARE(p.c.mergeFiles(), (QStringList{"/m/<i>c.mov", "/m/b.mp4"}));
    p.c.setOperation(Operation::Crop);
    QVERIFY(list->isHidden());
  }

  void moveBefore_data() {
    QTest::addColumn<int>("dragged");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("order");
    QTest::newRow("down lands before the target") << 0 << 2 << "bac d";
    // Taking out "a" leaves b, c, d, and it goes in before "c". The blank in the expected text is
    // removed before the comparison.
    QTest::newRow("up lands before the target") << 3 << 1 << "adbc";
    QTest::newRow("onto itself") << 1 << 1 << "abcd";
    // "b" already stands right before "c", so nothing changes.
    QTest::newRow("onto the next one") << 1 << 2 << "abcd";
    // A drop outside the rows has the target -1 and must leave the list alone.
    QTest::newRow("no target") << 1 << -1 << "abcd";
  }
  void moveBefore() {
    QFETCH(int, dragged);
    QFETCH(int, target);
    QFETCH(QString, order);
    QStringList items{"a", "b", "c", "d"};
    MoveBefore(items, dragged, target);
    QCOMPARE(items.join(QString()), QString(order).remove(' '));
  }
};

RK_TEST_GUI_MAIN(TestEditPanel)
#include "test_edit_panel.moc"
