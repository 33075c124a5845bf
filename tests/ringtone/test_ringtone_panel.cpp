// The Ringtone panel's controller with a stand-in window: loading a source, the range, the
// preview's refusals and restarts, its timers, the volume, the reset steps and GO.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>

#include "WavFixtures.h"
#include "convert/ToolRunner.h"
#include "platform/Tools.h"
#include "ringtone/RingtoneController.h"
#include "ringtone/RingtoneWidgets.h"
#include "ringtone/WorkingWave.h"
#include "support/FakePanelHost.h"
#include "support/FakePrompts.h"
#include "support/ManualTimer.h"
#include "support/RkTest.h"
#include "support/TestClips.h"

using namespace ringtone;

// Runs one RingtoneController against fakes for the host, the prompts and the file chooser, and
// reaches its widgets by object name in the group box it fills. Each test function and data row
// gets a new controller from init(); a test then usually calls load() to turn the clip into a
// working wave, setRange() to choose a part, and Play or GO. Slider positions are tenths of a
// second while the channel counts milliseconds, so expected channel values are slider values times
// 100. Timers move on when a test calls tick(), which lets it choose the order in which they fire.
class TestRingtonePanel : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QString source_;  // 59.6 s of tone
  std::unique_ptr<rktest::FakePanelHost> host_;
  std::unique_ptr<QGroupBox> box_;
  std::unique_ptr<QWidget> options_;
  std::unique_ptr<RingtoneController> panel_;
  rktest::FakePrompts prompts_;
  // The path the file chooser hands back; load() sets it just before the click that asks for it.
  QString chosen_;
  // Folders the export asked to have opened, noted here instead of starting a file manager.
  QStringList opened_;

  // findChild returns null when no child has that name, and the callers use the result directly,
  // so the object names are part of what these tests hold fixed.
  QSlider* slider(const char* name) { return box_->findChild<QSlider*>(name); }
  QAbstractButton* button(const char* name) { return box_->findChild<QAbstractButton*>(name); }
  QString label13() { return box_->findChild<QLabel*>("Label13")->text(); }
  // Numbers follow the controller's own timer numbers; the cast gives access to tick().
  rktest::ManualTimer& timer(int n) { return rktest::manual(panel_->timer(n)); }
  void load(const QString& path) {
    chosen_ = path;
    panel_->SelectFile2Click();
  }
  // The end goes first because the start slider is held at or below the current end. With end 400
  // already in place, a start of 500 comes out as 400; set against a stale end, a valid start
  // could be cut the same way.
  void setRange(int start, int end) {
    slider("TrackBar2")->setValue(end);
    slider("TrackBar1")->setValue(start);
  }

 private slots:
  void initTestCase() {
    if (platform::LocateTool(platform::kCoreTool).isEmpty()) QSKIP("ffmpeg missing");
    QVERIFY(dir_.isValid());
    QDir().mkpath(dir_.filePath("runtime"));
    // Set before any controller exists, because SDL reads its driver settings from the environment
    // when the audio device opens. The disk driver writes the sound to a file, here /dev/null, and
    // waits 2 ms between buffers instead of the time they would take to play.
    qputenv("XDG_RUNTIME_DIR", dir_.filePath("runtime").toUtf8());
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", "/dev/null");
    qputenv("SDL_DISKAUDIODELAY", "2");
    source_ = rktest::makeClip(dir_.path(), "tone.mp3", 59.6, QString());
    QVERIFY(!source_.isEmpty());
    // The opener is set once for the whole process, not per controller, so it outlives each test
    // and init() has to empty the list it fills.
    convert::SetFolderOpener([this](const QString& f) {
      opened_ << f;
      return true;
    });
  }
  void init() {
    host_ = std::make_unique<rktest::FakePanelHost>();
    host_->st.ActiveMode = shell::Mode::Ringtone;
    // The folder settings end in a slash because file names are appended to them directly, as
    // goExports() does for its output path.
    host_->ws.TempFolder = dir_.filePath("temp") + "/";
    host_->ws.OutputFolder = dir_.filePath("out") + "/";
    host_->ws.CoreExePath = platform::LocateTool(platform::kCoreTool);
    host_->ws.FadeExePath = platform::LocateTool(platform::kFadeTool);
    QDir().mkpath(host_->ws.TempFolder);
    // An output left by an earlier row would bring up the overwrite question, so each row starts
    // with an empty output folder. The temp folder is not emptied, which is why loadFailures()
    // compares file lists from before and after.
    QDir(host_->ws.OutputFolder).removeRecursively();
    QDir().mkpath(host_->ws.OutputFolder);
    box_ = std::make_unique<QGroupBox>();
    options_ = std::make_unique<QWidget>();
    panel_ = std::make_unique<RingtoneController>(*host_, rktest::ManualTimers());
    panel_->populate(box_.get(), options_.get());
    prompts_ = rktest::FakePrompts();
    // The default reply is No, so a test that expects an overwrite has to ask for it.
    prompts_.answer = false;
    panel_->setPrompts(&prompts_);
    panel_->setFileChooser([this] { return chosen_; });
    opened_.clear();
  }
  // The controller goes first because it was given the host by reference and the box by pointer.
  void cleanup() {
    panel_.reset();
    box_.reset();
    host_.reset();
  }

  void loadsSource() {
    load(source_);
    QVERIFY(prompts_.messages.isEmpty());
    const QString wave = host_->st.CurrentFile;
    QVERIFY(wave.startsWith(host_->ws.TempFolder));
    QVERIFY(wave.endsWith(".wav"));
    QVERIFY(QFileInfo(wave).size() > 0);
    // The old sound is let go before the new one is shown: playback stops first, and the sliders
    // are zeroed last. The order is compared, not just the set of steps.
    QCOMPARE(host_->resets,
             QStringList({"StopPreview", "StopRingtone", "ClearWaveform", "ZeroSliders"}));
    QCOMPARE(host_->busyNotices, QStringList{"Working, please wait..."});
    QVERIFY(!host_->busyShown);
    // 59.6 s loads as 60 s: maxima 600, the whole sound chosen.
    QCOMPARE(slider("TrackBar1")->maximum(), 600);
    QCOMPARE(slider("TrackBar2")->maximum(), 600);
    QCOMPARE(slider("TrackBar2")->value(), 600);
    QCOMPARE(label13(), QString("01:00 / 01:00"));
    QCOMPARE(panel_->RingSeconds(), 60);
    // The tone's columns are drawn yellow (in the range) around the middle row.
    const QImage& pic = panel_->picture();
    // Column 500 lies inside the chosen range, which is the whole sound at this point. One pixel
    // of the right colour anywhere in the column is enough, so the check does not depend on the
    // height of the tone.
    bool yellow = false;
    for (int y = 0; y < pic.height(); ++y) yellow |= pic.pixelColor(500, y) == QColor(255, 255, 0);
    QVERIFY(yellow);
    // Moving the range: the part left of the start turns lime.
    setRange(300, 600);
    QCOMPARE(label13(), QString("01:00 / 00:30"));
    QCOMPARE(panel_->RingStartSecs(), 30.0);
    // The same reference is read again, so it shows the repainted picture. Column 100 of the
    // drawing stands for roughly a tenth of the 60 s, well left of the new start at 30 s.
    bool lime = false;
    for (int y = 0; y < pic.height(); ++y) lime |= pic.pixelColor(100, y) == QColor(0, 255, 0);
    QVERIFY(lime);
    // The start slider cannot pass the end.
    setRange(500, 400);
    QCOMPARE(slider("TrackBar1")->value(), 400);
    QCOMPARE(label13(), QString("01:00 / 00:00"));
  }

  void loadFailures_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    const QString failed = ConvertFailedMessage();
    QTest::newRow("not a media file") << "bad" << failed;
    // The transcoder writes a good two seconds and then fails (a damaged source, a full disk).
    QTest::newRow("transcoder stops part-way") << "cut" << failed;
    QTest::newRow("no work folder") << "nofolder" << NoWorkFolderMessage();
    QTest::newRow("dialog cancelled") << "cancel" << QString();
  }
  void loadFailures() {
    QFETCH(QString, what);
    QFETCH(QString, message);
    const QString bad = dir_.filePath("bad.avi");
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a media file");
    f.close();
    if (what == "cut")
      host_->ws.CoreExePath = rktest::writeScript(
          "cut-short", QStringLiteral("#!/bin/sh\nfor last; do :; done\n"
                                      "'%1' -v error -y -i \"$7\" -t 2 \"$last\"\nexit 1\n")
                           .arg(platform::LocateTool(platform::kCoreTool))
                           .toUtf8());
    if (what == "nofolder") host_->ws.TempFolder.clear();
    QTemporaryDir current;
    const QString before = QDir::currentPath();
    // The current folder is an empty one during the load, so a file written to a relative path
    // would show up in it.
    QVERIFY(QDir::setCurrent(current.path()));
    const QStringList tempBefore = QDir(dir_.filePath("temp")).entryList(QDir::Files);
    const QString source = what == "bad" ? bad : what == "cancel" ? QString() : source_;
    load(source);
    // Restored before the checks, because a failing check returns at once and would leave the
    // process in a folder that is about to be deleted.
    QDir::setCurrent(before);
    if (what == "cancel") {
      QVERIFY(host_->resets.isEmpty());
      QVERIFY(host_->st.CurrentFile.isEmpty());
      QVERIFY(prompts_.messages.isEmpty());
      return;
    }
    QCOMPARE(prompts_.messages, QStringList{message});
    // After a failed load the current file is the path the user chose, not a path in the work
    // folder.
    QCOMPARE(host_->st.CurrentFile, source);
    QCOMPARE(label13(), QString("00:00 / 00:00"));
    QCOMPARE(slider("TrackBar2")->maximum(), 0);
    // Nothing is left behind: no cut-short wave in the work folder, nothing in the current one.
    QCOMPARE(QDir(dir_.filePath("temp")).entryList(QDir::Files), tempBefore);
    QVERIFY(QDir(current.path()).isEmpty());
  }

  // The fade sliders show their whole seconds 0-5 under the ticks, each number under the handle's
  // place for that value, drawn in full.
  void fadeSlidersShowTheirNumbers_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("fade in") << "TrackBar4";
    QTest::newRow("fade out") << "TrackBar5";
  }
  void fadeSlidersShowTheirNumbers() {
    QFETCH(QString, name);
    box_->resize(487, 285);
    // The labels count as visible, and have their final places, only once the window is really
    // shown.
    box_->show();
    QVERIFY(QTest::qWaitForWindowExposed(box_.get()));
    auto* s = qobject_cast<TickLabelSlider*>(slider(qPrintable(name)));
    QVERIFY(s);
    QCOMPARE(s->minimum(), 0);
    QCOMPARE(s->maximum(), 5);
    QCOMPARE(s->tickLabels().size(), 6);
    // Taken once, before the slider is moved in the loop; the pixel check for each number reads
    // this one picture.
    const QImage shot = s->grab().toImage();
    // Starts as a null rectangle, which intersects nothing, so the first label passes the overlap
    // check.
    QRect previous;
    for (int v = 0; v <= 5; ++v) {
      QLabel* label = s->tickLabels()[v];
      QCOMPARE(label->text(), QString::number(v));
      QVERIFY(label->isVisible());
      const QRect r = label->geometry();
      QVERIFY2(s->rect().contains(r), qPrintable(name));
      QVERIFY(r.width() >= label->sizeHint().width() && r.height() >= label->sizeHint().height());
      QVERIFY(!r.intersects(previous));
      previous = r;
      // Under the handle when the slider stands at v.
      s->setValue(v);
      // The slider's own way of filling this option is protected in Qt, so the range, position and
      // ticks are copied by hand before the style is asked where the handle stands. One pixel of
      // difference is allowed for the rounding of the two centres.
      QStyleOptionSlider opt;
      opt.initFrom(s);
      opt.orientation = Qt::Horizontal;
      opt.minimum = s->minimum();
      opt.maximum = s->maximum();
      opt.sliderPosition = opt.sliderValue = v;
      opt.tickPosition = s->tickPosition();
      opt.tickInterval = s->tickInterval();
      const QRect handle =
          s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
      QVERIFY2(
          qAbs(r.center().x() - handle.center().x()) <= 1,
          qPrintable(QString("%1: %2 vs %3").arg(v).arg(r.center().x()).arg(handle.center().x())));
      // The number is drawn: its place holds pixels of more than one colour.
      QSet<QRgb> colours;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) colours.insert(shot.pixel(x, y));
      QVERIFY(colours.size() > 1);
    }
    s->setValue(0);
  }

  void playRefusals_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("plays");
    // Ranges are in tenths of a second: 9 is 0.9 s and 10 is exactly the shortest length that
    // plays.
    QTest::newRow("0.9 s refused") << 0 << 9 << false << false;
    QTest::newRow("1 s plays") << 0 << 10 << false << true;
    QTest::newRow("one whole minute plays") << 0 << 600 << false << true;
    QTest::newRow("50 s plays") << 100 << 600 << false << true;
    QTest::newRow("empty range refused") << 600 << 600 << false << false;
    QTest::newRow("other mode refused") << 0 << 600 << true << false;
  }
  void playRefusals() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, edit);
    QFETCH(bool, plays);
    load(source_);
    setRange(start, end);
    // The mode changes only after loading, so the refusal comes from Play itself and not from a
    // missing sound.
    if (edit) host_->st.ActiveMode = shell::Mode::Edit;
    panel_->btPlayRingClick();
    QCOMPARE(panel_->RingPlaying(), plays);
    QCOMPARE(panel_->channel() != nullptr, plays);
    QCOMPARE(button("btPlayRing")->isEnabled(), !plays);
    if (!plays) return;
    // From here on the preview is running. A start of 100 becomes 10000 ms; an end of 600 would be
    // 60000 ms but is held to about 59600, because the slider maximum was rounded up to a whole
    // minute.
    QCOMPARE(panel_->channel()->Start(), qint64(start) * 100);
    // The end is cut to the sound's own length (59.6 s).
    QCOMPARE(panel_->channel()->End(),
             std::min(qint64(end) * 100, panel_->waveIn().totalMilliseconds()));
    // The bar has three steps for each second of the range: 0 to 600 gives 180, and 100 to 600
    // gives 150.
    QCOMPARE(slider("AdvTrackBar1")->maximum(), 3 * (end - start) / 10);
    for (int n = 4; n <= 7; ++n) QVERIFY(timer(n).isActive());
  }

  void sliderReleaseRestarts() {
    load(source_);
    panel_->btPlayRingClick();
    QVERIFY(panel_->RingPlaying());
    slider("TrackBar1")->setValue(100);
    // Letting go of the slider is what applies the new start to a running preview. Position 100
    // makes the channel start at 10000 ms, and status 1 means it is playing again.
    QTest::mouseRelease(slider("TrackBar1"), Qt::LeftButton);
    QVERIFY(panel_->RingPlaying());
    QCOMPARE(panel_->channel()->Start(), qint64(10000));
    QCOMPARE(panel_->channel()->Status(), 1);
  }

  void endOfRangeStopsPreview() {
    load(source_);
    setRange(100, 110);
    panel_->btPlayRingClick();
    QVERIFY(panel_->channel());
    QVERIFY(timer(6).tick());
    QVERIFY(panel_->RingPlaying());  // still playing at the first tick
    // The audio thread ends the channel, but the controller still counts as playing until timer 6
    // looks at the status.
    QTRY_COMPARE_WITH_TIMEOUT(panel_->channel()->Status(), 0, 20000);
    // Timer 4 has to tick before timer 6: it reads the finished channel and sets the progress to
    // 100, while timer 6 drops the channel and puts the progress back to 0.
    QVERIFY(timer(4).tick());
    QCOMPARE(panel_->RingProgress(), 100);
    QVERIFY(timer(6).tick());
    QVERIFY(!panel_->RingPlaying());
    QVERIFY(!panel_->channel());
    QCOMPARE(panel_->RingProgress(), 0);
    QVERIFY(button("btPlayRing")->isEnabled());
    for (int n = 4; n <= 7; ++n) QVERIFY(!timer(n).isActive());
  }

  void progressBarSteps() {
    load(source_);
    panel_->btPlayRingClick();
    // Each tick of timer 7 moves the bar one step; a click on the bar returns it to the start.
    QVERIFY(timer(7).tick());
    QVERIFY(timer(7).tick());
    QCOMPARE(slider("AdvTrackBar1")->value(), 2);
    panel_->AdvTrackBar1Click();
    QCOMPARE(slider("AdvTrackBar1")->value(), 0);
  }

  void volumeFollowsPreviewSlider_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("ringtoneMode");
    QTest::addColumn<int>("volume");
    // The volume is the slider position minus 5000, in hundredths of a decibel: 4400 gives -600.
    // Position 7000 would give 2000, above the limit of 0, so the -1000 set before Play stays.
    QTest::newRow("4400 gives -600") << 4400 << true << -600;
    QTest::newRow("mute: 0 gives -5000") << 0 << true << -5000;
    QTest::newRow("5000 full level") << 5000 << true << 0;
    QTest::newRow("above 5000 keeps the last") << 7000 << true << -1000;
    QTest::newRow("other mode leaves it") << 3000 << false << -1000;
  }
  void volumeFollowsPreviewSlider() {
    QFETCH(int, position);
    QFETCH(bool, ringtoneMode);
    QFETCH(int, volume);
    load(source_);
    host_->previewPanel.volumeSlider()->setValue(4000);
    panel_->btPlayRingClick();
    QCOMPARE(panel_->channel()->Volume(), -1000);
    if (!ringtoneMode) host_->st.ActiveMode = shell::Mode::Edit;
    host_->previewPanel.volumeSlider()->setValue(position);
    QCOMPARE(panel_->channel()->Volume(), volume);
  }

  void openErrorKeepsPlayDisabled() {
    load(source_);
    // The working file turns into 24-bit sound behind the reader's back.
    QVERIFY(rtest::writeWav(host_->st.CurrentFile, {2, 44100, 24}, 44100 * 60,
                            [](qint64, int) { return 0; }));
    panel_->btPlayRingClick();
    QCOMPARE(prompts_.messages, QStringList{"Invalid number of bits per sample."});
    QVERIFY(!panel_->RingPlaying());
    QVERIFY(!button("btPlayRing")->isEnabled());
    panel_->btStopRingClick();
    QVERIFY(button("btPlayRing")->isEnabled());
  }

  void resetSteps() {
    load(source_);
    slider("TrackBar4")->setValue(3);
    panel_->btPlayRingClick();
    // The steps run in the order a load asks the host for them. The current file is cleared before
    // the waveform step, so the picture is drawn with nothing loaded and comes out all black.
    panel_->StopRingtone();
    QVERIFY(!panel_->RingPlaying());
    QVERIFY(!panel_->channel());
    host_->st.CurrentFile.clear();
    panel_->ClearWaveform();
    panel_->ZeroSliders();
    for (const char* name : {"TrackBar1", "TrackBar2", "TrackBar4", "TrackBar5", "AdvTrackBar1"})
      QCOMPARE(slider(name)->value(), 0);
    QCOMPARE(label13(), QString("00:00 / 00:00"));
    QCOMPARE(box_->findChild<LedMeter*>("leftLEDMeter")->position(), 0);
    const QImage& pic = panel_->picture();
    for (int x = 0; x < pic.width(); x += 7)
      for (int y = 0; y < pic.height(); y += 5) QCOMPARE(pic.pixelColor(x, y), QColor(Qt::black));
    // Nothing loaded: Play and GO do nothing.
    panel_->btPlayRingClick();
    QVERIFY(!panel_->channel());
    panel_->go();
    // The one notice is from the load at the top; GO without a file adds none.
    QVERIFY(host_->busyNotices.size() == 1);
  }

  void goExports_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("answer");
    QTest::newRow("new file") << false << false;
    QTest::newRow("existing, No") << true << false;
    QTest::newRow("existing, Yes") << true << true;
  }
  void goExports() {
    QFETCH(bool, existing);
    QFETCH(bool, answer);
    if (platform::LocateTool(platform::kFadeTool).isEmpty()) QSKIP("sox missing");
    const QString out = host_->ws.OutputFolder + "MyNewRingtone.wav";
    if (existing) {
      QFile f(out);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("older");
    }
    load(source_);
    // From 2.0 s to 5.0 s, so the exported wave must last 3000 ms.
    setRange(20, 50);
    const auto kinds = options_->findChildren<QAbstractButton*>();
    QCOMPARE(kinds.size(), 4);
    kinds[3]->click();  // WAV
    prompts_.answer = answer;
    panel_->go();
    QCOMPARE(prompts_.questions.size(), existing ? 1 : 0);
    const bool made = !existing || answer;
    // The older file is only 5 bytes long, so a size above 1000 means a new export took its place.
    // The folder is opened only when something was made.
    QCOMPARE(convert::FileSizeOf(out) > 1000, made);
    QCOMPARE(opened_.size(), made ? 1 : 0);
    if (made) {
      WavReader r;
      QVERIFY(r.open(out));
      QCOMPARE(r.totalMilliseconds(), qint64(3000));
    }
    QVERIFY(button("btPlayRing")->isEnabled());
    QVERIFY(button("btStopRing")->isEnabled());
    opened_.clear();
  }
};

RK_TEST_GUI_MAIN(TestRingtonePanel)
#include "test_ringtone_panel.moc"
