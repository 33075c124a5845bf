/*
 * Turns a chosen or dropped media file into a trimmed, faded ringtone with a preview. selectSource
 * resets the window and loadSource converts the source to a working wave, whose path replaces
 * CurrentFile and which waveform, preview and export all read. Slider changes pass through
 * TrackBar1Change, which keeps the start at or before the end and redraws the columns.
 * btPlayRingClick opens a channel on the range and starts the four timers, which StopRingtone
 * stops again. populate must run first, since loading writes to the sliders and the label.
 */
#include "ringtone/RingtoneController.h"

#include <QAction>
#include <QButtonGroup>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include "convert/ToolRunner.h"
#include "ringtone/RingtoneExport.h"
#include "ringtone/RingtoneWidgets.h"
#include "ringtone/WorkingWave.h"
#include "shell/FileDrops.h"
#include "shell/MessageBoxPrompts.h"
#include "shell/PictureButton.h"
#include "shell/PreviewPanel.h"
#include "shell/TextFit.h"

namespace ringtone {

namespace {
const QString kBusyCaption = QStringLiteral("Working, please wait...");
const QString kMediaFilter = QStringLiteral(
    "Media Files (*.avi *.mp3 *.wav *.flv *.mp4 *.mpeg *.mpg *.wmv *.wma *.3gp *.vob *.mov *.aac "
    "*.rm *.m4a)");
const QString kInstructions = QStringLiteral(
    "Use right click at panel above to open media file, use sliders to set start / end point, use "
    "Play / Stop buttons on panel above to preview selected output, use sliders to set fade in / "
    "out (optional), select ringtone format to export, click GO. On player panel, adjust volume, "
    "or use Stop button to close media file and cancel operation.");
// Milliseconds for Timer4 to Timer7 in that order; the constructor binds the handlers by index. 50
// gives the meters 20 readings a second, 333 gives the bar about three steps a second.
constexpr int kTimerIntervals[4] = {1000, 50, 1000, 333};

QSlider* slider(QWidget* parent, const char* name, QRect geometry) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(name);
  s->setGeometry(geometry);
  s->setRange(0, 0);
  return s;
}

QColor penColour(ColumnColour c) {
  switch (c) {
    case ColumnColour::Yellow:
      return QColor(255, 255, 0);
    case ColumnColour::Red:
      return QColor(255, 0, 0);
    case ColumnColour::Lime:
      break;
  }
  return QColor(0, 255, 0);
}
}  // namespace

RingtoneController::RingtoneController(shell::PanelHost& host, platform::TimerFactory timers,
                                       QObject* parent)
    : shell::PanelController(host, parent),
      timerFactory_(std::move(timers)),
      picture_(kWaveformWidth, kWaveformHeight, QImage::Format_RGB32) {
  // QImage leaves its pixels uninitialised, so the picture needs this fill before the view paints
  // it.
  picture_.fill(Qt::black);
  ownPrompts_ = std::make_unique<shell::MessageBoxPrompts>([this] { return host_.window(); });
  prompts_ = ownPrompts_.get();
  chooser_ = [this] {
    return QFileDialog::getOpenFileName(host_.window(), QString(), QString(), kMediaFilter);
  };
  for (int i = 0; i < 4; ++i) {
    timers_.push_back(timerFactory_(kTimerIntervals[i]));
    timers_.back()->stop();
  }
  timers_[0]->setOnTimeout([this] { Timer4Timer(); });
  timers_[1]->setOnTimeout([this] { Timer5Timer(); });
  timers_[2]->setOnTimeout([this] { Timer6Timer(); });
  timers_[3]->setOnTimeout([this] { Timer7Timer(); });
  if (shell::PreviewPanel* preview = host_.preview())
    connect(preview->volumeSlider(), &QSlider::valueChanged, this,
            &RingtoneController::TrackBar1111Change);
}

RingtoneController::~RingtoneController() {
  // The timer callbacks hold this and read channel_, so they are silenced before the channel goes.
  for (auto& t : timers_) t->stop();
  channel_.reset();
}

void RingtoneController::setPrompts(shell::Prompts* prompts) {
  // Null brings back the controller's own message boxes. A passed object stays owned by the caller
  // and must outlive its use here.
  prompts_ = prompts ? prompts : ownPrompts_.get();
}

void RingtoneController::setFileChooser(std::function<QString()> chooser) {
  chooser_ = std::move(chooser);
}

void RingtoneController::showMessage(const QString& text) { prompts_->ShowMessage(text); }

void RingtoneController::populate(QWidget* workArea, QWidget* optionsPanel) {
  groupBox_ = qobject_cast<QGroupBox*>(workArea);
  if (!groupBox_) {
    groupBox_ = new QGroupBox(workArea);
    groupBox_->setGeometry(0, 0, 487, 285);
  }
  groupBox_->setObjectName(QStringLiteral("GroupBox4"));
  groupBox_->setTitle(QStringLiteral("Make Ringtone From Media File"));
  groupBox_->setContextMenuPolicy(Qt::CustomContextMenu);

  popup_ = new QMenu(groupBox_);
  popup_->setObjectName(QStringLiteral("PopupMenu3"));
  QAction* select = popup_->addAction(QStringLiteral("Select File To Make Ringtone"));
  select->setObjectName(QStringLiteral("SelectFile2"));
  connect(select, &QAction::triggered, this, &RingtoneController::SelectFile2Click);

  scrollBox_ = new QScrollArea(groupBox_);
  scrollBox_->setObjectName(QStringLiteral("ScrollBox1"));
  scrollBox_->setGeometry(2, 15, 483, 126);
  scrollBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scrollBox_->setContextMenuPolicy(Qt::CustomContextMenu);
  image_ = new WaveformView(&picture_, scrollBox_);
  image_->setObjectName(QStringLiteral("Image1"));
  scrollBox_->setWidget(image_);
  scrollBox_->installEventFilter(this);  // scrolled by 8 pixels once it is first shown
  // A file dropped on the waveform is selected as by Select File.
  scrollBox_->viewport()->setAcceptDrops(true);
  scrollBox_->viewport()->installEventFilter(this);
  for (QWidget* w : {static_cast<QWidget*>(groupBox_.data()), static_cast<QWidget*>(scrollBox_),
                     static_cast<QWidget*>(image_)})
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint& at) { popup_->popup(w->mapToGlobal(at)); });

  startSlider_ = slider(groupBox_, "TrackBar1", {6, 147, 230, 26});
  endSlider_ = slider(groupBox_, "TrackBar2", {252, 147, 230, 26});
  // Both sliders share one change handler, which reads the two values itself; the filter adds the
  // mouse release, which restarts a running preview.
  for (QSlider* s : {startSlider_, endSlider_}) {
    connect(s, &QSlider::valueChanged, this, &RingtoneController::TrackBar1Change);
    s->installEventFilter(this);
  }
  (new QLabel(QStringLiteral("Fade in (sec)"), groupBox_))->move(10, 171);
  (new QLabel(QStringLiteral("Fade out (sec)"), groupBox_))->move(256, 171);
  // Whole seconds 0-5 with the numbers under the ticks.
  fadeInSlider_ = new TickLabelSlider(0, 5, groupBox_);
  fadeInSlider_->setObjectName(QStringLiteral("TrackBar4"));
  fadeInSlider_->setGeometry(6, 190, 230, 42);
  fadeOutSlider_ = new TickLabelSlider(0, 5, groupBox_);
  fadeOutSlider_->setObjectName(QStringLiteral("TrackBar5"));
  fadeOutSlider_->setGeometry(252, 190, 230, 42);

  auto* play = new shell::PictureButton(QStringLiteral(":/shell/play.svg"), QStringLiteral("Play"),
                                        groupBox_);
  play->setObjectName(QStringLiteral("btPlayRing"));
  play->setGeometry(10, 243, 31, 33);
  auto* stop = new shell::PictureButton(QStringLiteral(":/shell/stop.svg"), QStringLiteral("Stop"),
                                        groupBox_);
  stop->setObjectName(QStringLiteral("btStopRing"));
  stop->setGeometry(46, 243, 31, 33);
  playButton_ = play;
  stopButton_ = stop;
  connect(play, &QAbstractButton::clicked, this, &RingtoneController::btPlayRingClick);
  connect(stop, &QAbstractButton::clicked, this, &RingtoneController::btStopRingClick);

  progressBar_ = slider(groupBox_, "AdvTrackBar1", {89, 251, 163, 26});
  progressBar_->installEventFilter(this);
  timeLabel_ = new QLabel(EmptyTimeText(), groupBox_);
  timeLabel_->setObjectName(QStringLiteral("Label13"));
  timeLabel_->setStyleSheet(QStringLiteral("font-weight: bold;"));
  timeLabel_->setGeometry(262, 252, 86, 16);
  leftMeter_ = new LedMeter(groupBox_);
  leftMeter_->setObjectName(QStringLiteral("leftLEDMeter"));
  leftMeter_->setGeometry(349, 244, 132, 11);
  rightMeter_ = new LedMeter(groupBox_);
  rightMeter_->setObjectName(QStringLiteral("rightLEDMeter"));
  rightMeter_->setGeometry(349, 260, 132, 11);

  auto* kindsBox = new QGroupBox(QStringLiteral("Export ringtone as"), optionsPanel);
  kindsBox->setObjectName(QStringLiteral("RadioGroup2"));
  kindsBox->setGeometry(0, 0, 322, 97);
  auto* grid = new QGridLayout(kindsBox);
  kinds_ = new QButtonGroup(kindsBox);
  // The position in this list becomes the button's id, and go() casts that id to RingtoneKind, so
  // the order must match the enum.
  const QStringList items{"MP3 - MPEG-1 Audio Layer 3", "M4R - iPhone Ringtone",
                          "M4A - iPhone Audio", "WAV - Audio for Windows"};
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], kindsBox);
    kinds_->addButton(b, i);
    // Fills column by column: index 1 goes to row 1, column 0 and index 2 to row 0, column 1.
    grid->addWidget(b, i % 2, i / 2);
  }
  kinds_->button(0)->setChecked(true);
  // Two columns of equal width share the frame.
  kindsBox->ensurePolished();
  const QMargins m = grid->contentsMargins();
  const int column =
      (kindsBox->contentsRect().width() - m.left() - m.right() - grid->horizontalSpacing()) / 2;
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  shell::FitButtons(kinds_->buttons(), column);

  auto* howTo = new QGroupBox(QStringLiteral("How to use"), optionsPanel);
  howTo->setGeometry(328, 0, 281, 97);
  auto* instructions = new QLabel(kInstructions, howTo);
  instructions->setWordWrap(true);
  instructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  shell::LayOutParagraphs(howTo, {instructions});
}

bool RingtoneController::eventFilter(QObject* watched, QEvent* event) {
  // Runs once, as the filter is taken off the scroll area here; the viewport keeps its own for
  // drops. The zero timer delays the scroll until control is back in the event loop.
  if (watched == scrollBox_ && event->type() == QEvent::Show) {
    scrollBox_->removeEventFilter(this);
    QTimer::singleShot(0, scrollBox_,
                       [box = scrollBox_] { box->horizontalScrollBar()->setValue(8); });
  }
  // The release falls through to the base class, which returns false, so the slider still receives
  // it.
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == startSlider_) TrackBar1MouseUp();
    if (watched == endSlider_) TrackBar2MouseUp();
  }
  // Both events share one check because a drag enter event is also a QDropEvent. Qt delivers the
  // drop only if the enter was accepted; the file is taken on the drop alone.
  if (scrollBox_ && watched == scrollBox_->viewport() &&
      (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
    auto* drop = static_cast<QDropEvent*>(event);
    const QString file = shell::DroppedFile(drop->mimeData(), shell::MediaExtensions());
    if (file.isEmpty() || host_.state().ActiveMode != shell::Mode::Ringtone) {
      drop->ignore();  // on to the window
      return false;
    }
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop) takeFile(file);
    return true;
  }
  // Swallowing the press keeps the slider from starting a drag. The bar goes back to 0 and Timer7
  // counts on from there; the channel's position is untouched.
  if (event->type() == QEvent::MouseButtonPress && watched == progressBar_) {
    AdvTrackBar1Click();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

RingRange RingtoneController::range() const {
  return {startSlider_ ? startSlider_->value() : 0, endSlider_ ? endSlider_->value() : 0};
}

// ---- Source and waveform ----

void RingtoneController::SelectFile2Click() {
  const QString source = chooser_ ? chooser_() : QString();
  // A cancelled dialog returns an empty string, and the present file stays loaded.
  if (source.isEmpty()) return;
  selectSource(source);
}

bool RingtoneController::takeFile(const QString& path) {
  if (host_.state().ActiveMode != shell::Mode::Ringtone) return false;
  selectSource(path);
  return true;
}

void RingtoneController::selectSource(const QString& source) {
  // The player panel's Stop in this mode.
  shell::ResetHooks& hooks = host_.resetHooks();
  hooks.StopPreview();
  hooks.StopRingtone();
  // CurrentFile is emptied before the sliders go to 0, so that TrackBar1Change, run by their value
  // changes, returns at once instead of working on the old file. The new path is set only after
  // the resets.
  host_.state().CurrentFile.clear();
  hooks.ClearWaveform();
  hooks.ZeroSliders();
  host_.state().CurrentFile = source;
  loadSource(source);
}

void RingtoneController::loadSource(const QString& source) {
  const shell::Workspace& ws = host_.workspace();
  // Without a work folder the working wave would land in the current folder.
  if (!HasWorkFolder(ws.TempFolder)) {
    showMessage(NoWorkFolderMessage());
    return;
  }
  const QString wave = ws.TempFolder + NewWorkingWaveName(ws.TempFolder);
  host_.showBusyNotice(kBusyCaption, QString(), QString());
  bool converted = false;
  convert::ShellExecWait(ws.CoreExePath, WorkingWaveArgs(source, wave), nullptr, &converted);
  host_.hideBusyNotice();
  // A transcoder that stopped part-way leaves a short sound that would load as if whole.
  if (!converted || convert::FileSizeOf(wave) <= 0) {
    QFile::remove(wave);
    showMessage(ConvertFailedMessage());
    return;
  }
  // The new wave is first opened in a separate reader, so waveIn_ keeps its earlier file if the
  // result cannot be read.
  WavReader loaded;
  if (!loaded.open(wave)) {
    showMessage(ConvertFailedMessage());
    return;
  }
  waveIn_.open(wave);
  // From here on CurrentFile names the working wave and no longer the source; the preview opens it
  // and go() exports it.
  host_.state().CurrentFile = QFileInfo(wave).absoluteFilePath();
  const int t = waveIn_.totalSeconds();
  // Sliders count tenths of a second: a sound of 30 seconds gives 300. For the end slider the
  // maximum is raised before the value, since QSlider would cap the value at the old maximum.
  startSlider_->setMaximum(10 * t);
  ringSeconds_ = t;
  timeLabel_->setText(LoadedTimeText(t));
  startSlider_->setValue(0);
  endSlider_->setMaximum(startSlider_->maximum());
  endSlider_->setValue(endSlider_->maximum());
  // Moving the end slider already runs this handler, but if its value does not change, as when t
  // is 0, no signal is sent.
  TrackBar1Change();
  // The handler may have drawn the previous sound's columns. Columns are painted over the picture
  // without erasing it, so it is blacked out before the new ones are computed and drawn.
  ClearWaveform();
  ComputeWaveform();
  DrawWaveform();
}

void RingtoneController::ComputeWaveform() {
  MonoConverter converter(waveIn_);
  columns_ = ringtone::ComputeWaveform(converter, picture_.width());
}

void RingtoneController::drawColumns(bool withProgress) {
  // Until a sound has been analysed the list is empty, and indexing it by pixel would run past its
  // end.
  if (columns_.size() != picture_.width()) return;
  const RingRange r = range();
  const DrawState s{startSlider_ ? startSlider_->maximum() : 0, r.start, r.end, ringPlaying_,
                    ringProgress_};
  QPainter p(&picture_);
  for (int x = 0; x < picture_.width(); ++x) {
    p.setPen(penColour(ColumnColourAt(x, picture_.width(), s, withProgress)));
    p.drawLine(x, ColumnY(columns_[x].low), x, ColumnY(columns_[x].high));
  }
  p.end();
  if (image_) image_->update();
}

void RingtoneController::DrawWaveform() { drawColumns(false); }

void RingtoneController::DrawWaveformProgress() { drawColumns(true); }

void RingtoneController::ClearWaveform() {
  picture_.fill(Qt::black);
  if (image_) image_->update();
}

// ---- Range ----

void RingtoneController::refreshRangeTime() {
  // Whole seconds, rounded down: 12 to 57 spans 45 tenths and gives 4. Only the text after the
  // slash changes, so the total stays.
  ringSeconds_ = range().RingSeconds();
  timeLabel_->setText(RangeTimeText(timeLabel_->text(), ringSeconds_));
}

void RingtoneController::TrackBar1Change() {
  if (host_.state().CurrentFile.isEmpty() || !waveIn_.isValid() || !startSlider_) return;
  RingRange r = range();
  // PullStartBack works on the copy r and returns true even when both values are equal, so the
  // slider's own value decides. With start 80 and end 50 the slider is set to 50, which re-enters
  // the handler; there both are 50, nothing needs moving and the update goes through once.
  if (PullStartBack(r) && startSlider_->value() != r.start) {
    startSlider_->setValue(r.start);  // runs this handler again
    return;
  }
  ringStartSecs_ = r.RingStartSecs();
  ringLengthSecs_ = r.RingLengthSecs();
  DrawWaveform();
  refreshRangeTime();
}

void RingtoneController::TrackBar1MouseUp() {
  // The channel got its limits when play began, so a changed range needs a stop and a new start.
  // If the new range is under one second, btPlayRingClick returns early and the preview stays
  // stopped.
  if (host_.state().CurrentFile.isEmpty() || !ringPlaying_) return;
  btStopRingClick();
  btPlayRingClick();
}

void RingtoneController::TrackBar2MouseUp() { TrackBar1MouseUp(); }

// ---- Preview ----

void RingtoneController::setPreviewButtons(bool play, bool stop) {
  if (playButton_) playButton_->setEnabled(play);
  if (stopButton_) stopButton_->setEnabled(stop);
}

void RingtoneController::btPlayRingClick() {
  const RingRange r = range();
  if (host_.state().ActiveMode != shell::Mode::Ringtone || host_.state().CurrentFile.isEmpty() ||
      !waveIn_.isValid() || r.start >= r.end || !r.playable())
    return;
  setPreviewButtons(false, true);
  refreshRangeTime();
  // Timer7 adds one step every 333 ms, so the bar fills over the length of the range: 20 seconds
  // give 60 steps. refreshRangeTime has to run first because it sets ringSeconds_.
  progressBar_->setMaximum(3 * ringSeconds_);
  progressBar_->setValue(0);

  channel_ = std::make_unique<TcbDSMixerChannel>(mixer_);
  const QString error = channel_->Open(host_.state().CurrentFile);
  if (!error.isEmpty()) {
    channel_.reset();
    showMessage(error);
    return;
  }
  const WavFormat& f = channel_->format();
  // The last argument is half a second of samples: 44100 * 500 / 1000 = 22050.
  analysis_ = std::make_unique<TAnalysis>(f.channels, f.bitsPerSample, f.sampleRate * 500 / 1000);
  // Tenths become milliseconds: a slider at 25 starts the sound at 2500 ms.
  channel_->SetStart(qint64(r.start) * 100);
  channel_->SetEnd(qint64(r.end) * 100);
  if (channel_->Start() < channel_->End()) {
    channel_->Prepare();
    const QString deviceError = mixer_.TakeDeviceError();
    if (!deviceError.isEmpty()) showMessage(deviceError);
    channel_->Play();
    if (shell::PreviewPanel* preview = host_.preview())
      channel_->SetVolume(preview->volumeSlider()->value() - 5000);
    ringProgress_ = 0;
    for (auto& t : timers_) t->start();
    // Set before drawing, since drawColumns passes this flag on to the choice of column colours.
    ringPlaying_ = true;
    DrawWaveformProgress();
  }
}

void RingtoneController::btStopRingClick() {
  if (host_.state().ActiveMode != shell::Mode::Ringtone || host_.state().CurrentFile.isEmpty() ||
      !waveIn_.isValid())
    return;
  StopRingtone();
}

// Also runs as one of the window's reset steps, possibly before populate or with nothing playing,
// hence the null checks.
void RingtoneController::StopRingtone() {
  setPreviewButtons(true, true);
  if (leftMeter_) leftMeter_->setPosition(0);
  if (rightMeter_) rightMeter_->setPosition(0);
  // Timer7 moves the bar without looking at channel_, so the timers stop before the bar is zeroed.
  for (auto& t : timers_) t->stop();
  if (progressBar_) progressBar_->setValue(0);
  if (channel_) {
    if (channel_->Status() == 1) channel_->Stop();
    channel_.reset();
  }
  ringPlaying_ = false;
  DrawWaveformProgress();
  ringProgress_ = 0;
}

void RingtoneController::Timer4Timer() {
  if (!channel_) return;
  // All three values are in milliseconds: position 4000 in a range of 2000 to 10000 gives 25.
  ringProgress_ = ProgressPercent(channel_->Position(), channel_->Start(), channel_->End());
  DrawWaveformProgress();
}

void RingtoneController::Timer5Timer() {
  if (!channel_ || !analysis_ || channel_->Status() != 1) return;
  QByteArray window;
  // The window is locked only while Compute reads it. A refused lock skips this tick and leaves
  // the meters as they are.
  if (!channel_->LockReadWindow(analysis_->windowBytes(), &window)) return;
  analysis_->Compute(window);
  channel_->UnlockReadWindow();
  leftMeter_->setPosition(int(100 * analysis_->level(0)));
  rightMeter_->setPosition(int(100 * analysis_->level(1)));
}

void RingtoneController::Timer6Timer() {
  // Polls for the end of playback: status 1 is taken as still playing, and a missing channel also
  // counts as ended. With one tick a second, the reset can come about a second late.
  if (channel_ && channel_->Status() == 1) return;
  timers_[2]->stop();
  StopRingtone();
  ringPlaying_ = false;
  startSlider_->setEnabled(true);
  endSlider_->setEnabled(true);
  ringProgress_ = 0;
  DrawWaveformProgress();
  // repaint() paints at once, where update() would wait for the event loop.
  if (image_) image_->repaint();
}

void RingtoneController::Timer7Timer() { progressBar_->setValue(progressBar_->value() + 1); }

void RingtoneController::AdvTrackBar1Click() { progressBar_->setValue(0); }

void RingtoneController::TrackBar1111Change(int position) {
  if (host_.state().ActiveMode != shell::Mode::Ringtone || !channel_) return;
  channel_->SetVolume(position - 5000);  // refused above 0: the last volume stays
}

void RingtoneController::ZeroSliders() {
  if (!startSlider_) return;
  // A change of TrackBar1 or TrackBar2 runs TrackBar1Change, which may rewrite the label while a
  // file is loaded, so the empty time text is set last.
  for (QSlider* s : {startSlider_, endSlider_, fadeInSlider_, fadeOutSlider_, progressBar_})
    s->setValue(0);
  leftMeter_->setPosition(0);
  rightMeter_->setPosition(0);
  timeLabel_->setText(EmptyTimeText());
}

void RingtoneController::exitCleanup() {
  for (auto& t : timers_) t->stop();
  channel_.reset();
}

// ---- Export ----

void RingtoneController::go() {
  if (host_.state().CurrentFile.isEmpty() || !waveIn_.isValid()) return;
  if (!HasWorkFolder(host_.workspace().TempFolder)) {
    showMessage(NoWorkFolderMessage());
    return;
  }
  // The GO button belongs to the window and is looked up by object name; if it is not found, the
  // export runs without disabling it.
  QWidget* goButton =
      host_.window() ? host_.window()->findChild<QWidget*>(QStringLiteral("EzRgnBtn11")) : nullptr;
  if (goButton) goButton->setEnabled(false);
  setPreviewButtons(false, false);

  const shell::Workspace& ws = host_.workspace();
  ExportRequest request;
  request.workingWave = host_.state().CurrentFile;
  request.range = range();
  request.fadeIn = fadeInSlider_->value();
  request.fadeOut = fadeOutSlider_->value();
  // checkedId() is -1 when no button is checked; max turns that into 0, the MP3 entry.
  request.kind = RingtoneKind(std::max(0, kinds_->checkedId()));
  request.tempFolder = ws.TempFolder;
  request.outputFolder = ws.OutputFolder;
  request.fadeExe = ws.FadeExePath;
  request.coreExe = ws.CoreExePath;
  ExportHooks hooks;
  hooks.run = [](const QString& exe, const QStringList& args) {
    bool succeeded = false;
    convert::ShellExecWait(exe, args, nullptr, &succeeded);
    return succeeded;
  };
  hooks.showBusy = [this] { host_.showBusyNotice(kBusyCaption, QString(), QString()); };
  hooks.hideBusy = [this] { host_.hideBusyNotice(); };
  hooks.confirm = [this](const QString& q) { return prompts_->Confirm(q); };
  hooks.showMessage = [this](const QString& m) { showMessage(m); };
  // ExportRingtone calls the folder hook only once the output is complete. Capturing shownFolder
  // by reference holds because the export returns before the variable goes out of scope.
  QString shownFolder;
  hooks.showOutputFolder = [&shownFolder](const QString& folder) {
    shownFolder = folder;
    convert::ShowOutputFolder(folder);
  };
  if (ExportRingtone(request, hooks) == ExportResult::Done && !shownFolder.isEmpty()) {
    // Rebuilds the name ExportRingtone gave the file, so a new base name there must be changed
    // here too. If the file is not found, the folder is reported instead.
    const QFileInfo ringtone(request.outputFolder + QStringLiteral("MyNewRingtone") +
                             RingtoneExtension(request.kind));
    host_.workFinished(QStringLiteral("Ringtone Complete"), ringtone.fileName(),
                       ringtone.isFile() ? ringtone.absoluteFilePath() : shownFolder);
  }

  if (goButton) goButton->setEnabled(true);
  setPreviewButtons(true, true);
}

}  // namespace ringtone
