/*
 * Builds the frameless player window and turns clicks, drops, parameters and mpv's position
 * reports into calls on one mpv core. Each way of starting a file sets currentMedia_, cycles the
 * graph and ends in renderAndRun; EzRgnBtn2Click is the common way back to idle. The flags
 * loaded_, paused_, singleFile_ and graphActive_ are shared by the handlers and decide what a
 * click or an end of file does. Deferred paths wait in edit2_ while timer7_ and then timer8_ run.
 * The volume bar holds the volume, and its changed signal carries it to mpv.
 */
#include "player/window/TfrmPlova.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSizeGrip>
#include <QVBoxLayout>

#include "media/MediaView.h"
#include "platform/Folders.h"
#include "player/playlist/PlaylistController.h"
#include "player/window/EdgeResize.h"
#include "player/window/KeepAwake.h"
#include "player/window/PlayerTexts.h"
#include "player/window/PlayerWidgets.h"
#include "player/window/TfrmZoom.h"
#include "player/window/WindowRules.h"

namespace player {

namespace {
// The full screen including desktop panels, unlike workArea, which leaves them out. Both fall back
// to 1280 x 1024 when Qt knows no screen, so the sizing rules still get a usable size.
QSize screenSize(const QWidget* w) {
  const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return s ? s->geometry().size() : QSize(1280, 1024);
}
QRect workArea(const QWidget* w) {
  const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1280, 1024);
}
}  // namespace

TfrmPlova::TfrmPlova(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName("frmPlova");
  setWindowIcon(PlayerIcon());
  setAcceptDrops(true);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  pal.setColor(QPalette::WindowText, Qt::white);
  setPalette(pal);

  caption_ = new CaptionPanel(this);
  panel1_ = new QWidget(this);
  panel1_->setObjectName("Panel1");
  // Nothing lies on the player's picture: it draws in a window of its own, and the player's
  // window is spared OpenGL composition (about 10 MB less while playing).
  media::MediaView::Config videoConfig = media::MediaView::DefaultConfig();
  // Set before the view is constructed, because the configuration is handed to its constructor.
  videoConfig.ownWindow = true;
  video_ = new media::MediaView(videoConfig, panel1_);
  video_->setObjectName("RKPlayer");
  video_->setFocusPolicy(Qt::NoFocus);
  auto* videoLayout = new QVBoxLayout(panel1_);
  videoLayout->setContentsMargins(0, 0, 0, 0);
  videoLayout->addWidget(video_);
  panel2_ = new QWidget(this);
  panel2_->setObjectName("Panel2");
  panel2_->setFixedHeight(kControlBarHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(caption_);
  layout->addWidget(panel1_, 1);
  layout->addWidget(panel2_);
  // Must come after video_ exists: setting the default volume in there fires TrackBar1Change,
  // which uses the mpv core.
  buildControlBar();

  zoom_ = new TfrmZoom(this);
  zoom_->onZoom = [this](int z) { video_->core()->setDigitalZoom(z); };

  popupMenu_ = new QMenu(this);
  popupMenu_->setObjectName("PopupMenu1");
  popupMenu_->addAction(QIcon::fromTheme("preferences-desktop-default-applications"),
                        QStringLiteral("Associate With Supported File Types"), this, [this] {
                          if (hooks_.associate) hooks_.associate();
                        });
  popupMenu_->addSeparator();
  popupMenu_->addAction(QIcon::fromTheme("zoom-in"), QStringLiteral("Pan and scan"), this,
                        &TfrmPlova::Zoom1Click);
  popupMenu_->addSeparator();
  popupMenu_->addAction(QIcon::fromTheme("view-fullscreen"), QStringLiteral("Fullscreen"), this,
                        &TfrmPlova::btFullScreenClick);
  // With this policy Qt emits customContextMenuRequested instead of calling the widget's own menu
  // handler. The position arrives in video_ coordinates, so it is mapped to the screen before the
  // popup.
  video_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(video_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popupMenu_->popup(video_->mapToGlobal(pos)); });
  connect(video_, &media::MediaView::doubleClicked, this, &TfrmPlova::btFullScreenClick);

  connect(caption_->closeButton(), &QAbstractButton::clicked, this, &QWidget::close);
  connect(caption_->minimizeButton(), &QAbstractButton::clicked, this, &QWidget::showMinimized);
  connect(caption_->enlargeButton(), &QAbstractButton::clicked, this,
          &TfrmPlova::GsWndCaptionPanel1Buttons1Click);

  // Two single shots of 100 ms in a row put a deferred load about 200 ms after the request;
  // timer9_ below repeats for as long as the window lives.
  timer7_.setInterval(100);
  timer7_.setSingleShot(true);
  connect(&timer7_, &QTimer::timeout, this, &TfrmPlova::Timer7Timer);
  timer8_.setInterval(100);
  timer8_.setSingleShot(true);
  connect(&timer8_, &QTimer::timeout, this, &TfrmPlova::Timer8Timer);
  timer9_.setInterval(100);
  connect(&timer9_, &QTimer::timeout, this, &TfrmPlova::Timer9Timer);
  timer9_.start();
  connect(video_->core(), &media::MpvCore::positionReport, this, &TfrmPlova::DSTrackBar1Timer);
  // Installed on the application, so eventFilter sees events for objects throughout the program
  // and not just this window. The destructor takes it off again.
  qApp->installEventFilter(this);
  keepAwake_ = new KeepAwake(this);
  // Without a native frame the window is resized from its outer edges.
  edgeResize_ = new EdgeResize(this, {this, caption_, panel1_, video_, panel2_});

  setTitle(kIdleTitle);
  resize(kCreateWidth, kCreateHeight);
  normalWidth_ = kCreateWidth + 1;
  normalHeight_ = kCreateHeight;
  // The minimum is one pixel wider than the size just requested, so this call widens the window to
  // normalWidth_. Centring comes afterwards because it reads the final width and height.
  setMinimumSize(normalWidth_, normalHeight_);
  const QRect area = workArea(this);
  move(area.center() - QPoint(width() / 2, height() / 2));
}

TfrmPlova::~TfrmPlova() { qApp->removeEventFilter(this); }

void TfrmPlova::buildControlBar() {
  // Children of panel2_ are placed by hand, without a layout. Panel1Resize later moves the
  // right-hand ones sideways and keeps the y values given here; the transport buttons stay where
  // they are put.
  auto button = [this](PictureButton::Picture picture, const char* name, const QString& hint,
                       QRect geometry) {
    auto* b = new PictureButton(picture, hint, panel2_);
    b->setObjectName(name);
    b->setGeometry(geometry);
    return b;
  };
  using P = PictureButton::Picture;
  progress_ = new ProgressBar(panel2_);
  progress_->setGeometry(8, 8, 600, 16);
  progress_->setAccessibleName(QStringLiteral("Progress"));
  // Created after progress_ with the same parent, so it is stacked above the bar and receives the
  // mouse. Panel1Resize must give both the same width, or clicks would no longer match the drawn
  // bar.
  tranPanel_ = new ClickPanel(panel2_);
  tranPanel_->setGeometry(8, 8, 600, 17);
  tranPanel_->setAccessibleName(QStringLiteral("Seek"));
  connect(tranPanel_, &ClickPanel::released, this, &TfrmPlova::TranPanel1MouseUp);

  auto* previous =
      button(P::Previous, "EzRgnBtn4", "Previous (PgDown on Keyboard)", {12, 32, 47, 30});
  auto* play = button(P::Play, "EzRgnBtn1", "Play (P on Keyboard)", {60, 32, 71, 30});
  auto* pause = button(P::Pause, "EzRgnBtn3", "Pause (Space on Keyboard)", {132, 32, 47, 30});
  auto* stop = button(P::Stop, "EzRgnBtn2", "Stop (S on Keyboard)", {180, 32, 47, 30});
  auto* next = button(P::Next, "EzRgnBtn8", "Next (PgUp on Keyboard)", {228, 32, 47, 30});
  connect(previous, &QAbstractButton::clicked, this, &TfrmPlova::EzRgnBtn4Click);
  connect(play, &QAbstractButton::clicked, this, &TfrmPlova::EzRgnBtn1Click);
  connect(pause, &QAbstractButton::clicked, this, &TfrmPlova::EzRgnBtn3Click);
  connect(stop, &QAbstractButton::clicked, this, &TfrmPlova::EzRgnBtn2Click);
  connect(next, &QAbstractButton::clicked, this, &TfrmPlova::EzRgnBtn8Click);

  subtitles_ = new QCheckBox(QStringLiteral("Autoload Subtitles on Play start"), panel2_);
  subtitles_->setObjectName("CheckBox2fffffffff");
  subtitles_->setGeometry(281, 37, 172, 17);
  subtitles_->setFocusPolicy(Qt::NoFocus);
  subtitles_->setToolTip(QStringLiteral("Subtitle file must have\nsame name as video file name"));
  subtitles_->setStyleSheet(QStringLiteral("QCheckBox { color: white; font-size: 11px; }"));
  // Wide enough for its caption in this desktop's font.
  subtitles_->resize(std::max(172, subtitles_->sizeHint().width()), 17);
  connect(subtitles_, &QCheckBox::clicked, this, &TfrmPlova::CheckBox2fffffffffClick);

  label1_ = new QLabel(QString::fromLatin1(kClockZero), panel2_);
  label1_->setObjectName("Label1");
  QFont bold = label1_->font();
  bold.setBold(true);
  label1_->setFont(bold);
  label1_->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
  // The label is in no layout that would size it. The width set here is what Panel1Resize passes
  // to LayoutControlBar.
  label1_->adjustSize();
  label1_->move(507, 40);

  // Both pictures share one rectangle and one handler; TrackBar1Change shows one and hides the
  // other, depending on whether the volume is 0.
  soundOn_ = button(P::SoundOn, "EzRgnBtn7", "Mute (M on Keyboard)", {621, 7, 19, 18});
  muted_ = button(P::Muted, "EzRgnBtn11", "Sound on (M on Keyboard)", {621, 7, 19, 18});
  muted_->hide();
  connect(soundOn_, &QAbstractButton::clicked, this, &TfrmPlova::Mute1Click);
  connect(muted_, &QAbstractButton::clicked, this, &TfrmPlova::Mute1Click);

  trackBar_ = new VolumeBar(panel2_);
  trackBar_->setGeometry(640, 1, 67, 26);
  const QString volumeHint = QStringLiteral(
      "M on Keyboard for Mute,\nmouse wheel or Up - Down\narrow keys on Keyboard\nfor volume "
      "control");
  trackBar_->setToolTip(volumeHint);
  trackBar_->setAccessibleName(QStringLiteral("Volume"));
  connect(trackBar_, &VolumeBar::changed, this, &TfrmPlova::TrackBar1Change);
  connect(trackBar_, &VolumeBar::released, this, &TfrmPlova::TrackBar1MouseUp);
  // Done after the connections and after both sound pictures exist, since a move from the initial
  // 0 runs TrackBar1Change at once.
  trackBar_->setPosition(kVolumeDefault);

  playlistButton_ =
      button(P::Playlist, "EzRgnBtn6", "Show Playlist (L on Keyboard)", {628, 33, 40, 29});
  fullScreen_ =
      button(P::FullScreen, "EzRgnBtn5", "Full Screen (F on Keyboard)", {668, 33, 40, 29});
  connect(playlistButton_, &QAbstractButton::clicked, this, &TfrmPlova::EzRgnBtn6Click);
  connect(fullScreen_, &QAbstractButton::clicked, this, &TfrmPlova::btFullScreenClick);

  auto* grip = new QSizeGrip(panel2_);
  grip->setObjectName("sizeGrip");
  grip->setGeometry(0, 0, 10, 10);
  panel2_->installEventFilter(this);
}

QStringList TfrmPlova::SupportedExtensions() const { return player::SupportedExtensions(); }

bool TfrmPlova::BarsVisible() const { return !panel2_->isHidden() && !caption_->isHidden(); }

QString TfrmPlova::Title() const { return windowTitle(); }
QString TfrmPlova::ClockText() const { return label1_->text(); }

void TfrmPlova::setTitle(const QString& title) {
  setWindowTitle(title);
  caption_->setTitle(title);
}

void TfrmPlova::showBars(bool visible) {
  panel2_->setVisible(visible);
  caption_->setVisible(visible);
}

// Clears just the two big-window bits, so other state such as minimized is kept. Bars are not
// touched; callers that need them back call showBars(true) as well.
void TfrmPlova::setNormalState() {
  setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
}

// --- graph -----------------------------------------------------------------------------------

void TfrmPlova::setGraphActive(bool active) {
  // mpv is stopped only on the step from active to inactive, so repeated calls with false do
  // nothing more to playback. Position reports follow the flag, which keeps DSTrackBar1Timer quiet
  // while idle.
  if (graphActive_ && !active) video_->core()->stop();
  graphActive_ = active;
  video_->core()->setReportsEnabled(active);
}

void TfrmPlova::renderAndRun() {
  media::MpvCore* core = video_->core();
  core->stop();  // clear
  // Has to precede loadFile, since mpv looks for external subtitles while it opens a file. Without
  // the hook the property keeps its present value.
  if (hooks_.subAutoForLoad) core->setPropertyString("sub-auto", hooks_.subAutoForLoad().toUtf8());
  core->loadFile(currentMedia_);
  // The bar is the source of the volume, so each load starts at what the user sees. Pause is
  // cleared because mpv keeps that property from one file to the next.
  core->setLinearVolume(trackBar_->position());
  core->setPaused(false);
}

// Runs after a load. A remembered zoom is applied again to the new file; otherwise both the zoom
// window and the core go back to 0, so the two agree.
void TfrmPlova::ZoomRule() {
  if (zoom_->remember()) {
    video_->core()->setDigitalZoom(zoom_->value());
  } else {
    zoom_->setValue(0);
    video_->core()->setDigitalZoom(0);
  }
}

void TfrmPlova::OpenAndPlay(const QString& path, bool single) {
  // Stopping first resets the clock, title and flags of the previous file. It also clears
  // singleFile_, which is why the flags are assigned at the end.
  EzRgnBtn2Click();
  currentMedia_ = path;
  setGraphActive(false);
  setGraphActive(true);
  renderAndRun();
  ZoomRule();
  setTitle(PlayingTitle(currentMedia_));
  paused_ = false;
  loaded_ = true;
  singleFile_ = single;
}

// Differs from OpenAndPlay in two ways: the digital zoom is left as it stands, and singleFile_ is
// not assigned, having been cleared by the stop of any running file.
void TfrmPlova::PlayFromPlaylist(const QString& path) {
  EzRgnBtn2Click();
  currentMedia_ = path;
  setGraphActive(false);
  setGraphActive(true);
  renderAndRun();
  setTitle(PlayingTitle(currentMedia_));
  paused_ = false;
  loaded_ = true;
}

void TfrmPlova::LeaveFullScreenIfMaximized() {
  if (!IsMaximized()) return;
  showBars(true);
  setNormalState();
}

// --- transport -------------------------------------------------------------------------------

void TfrmPlova::EzRgnBtn1Click() {
  // With a file loaded, Play only resumes from pause and never restarts it. After a stop loaded_
  // is false, so the code below starts currentMedia_ again from the beginning.
  if (loaded_) {
    if (graphActive_ && paused_) {
      video_->core()->setPaused(false);
      paused_ = false;
    }
    return;
  }
  setGraphActive(false);
  setGraphActive(true);
  if (currentMedia_.isEmpty()) return;
  renderAndRun();
  ZoomRule();
  setTitle(PlayingTitle(currentMedia_));
  paused_ = false;
  loaded_ = true;
  singleFile_ = false;
}

void TfrmPlova::EzRgnBtn3Click() {
  if (!graphActive_) return;
  paused_ = !paused_;
  video_->core()->setPaused(paused_);
}

// Does nothing when the graph is inactive, so callers may stop without checking. currentMedia_ is
// kept, which lets Play reopen the same file; volume and zoom are kept too.
void TfrmPlova::EzRgnBtn2Click() {
  if (!graphActive_) return;
  setGraphActive(false);
  loaded_ = false;
  paused_ = false;
  singleFile_ = false;
  progress_->setPosition(0);
  label1_->setText(QString::fromLatin1(kClockZero));
  setTitle(kIdleTitle);
}

void TfrmPlova::EzRgnBtn4Click() {
  if (hooks_.playlist) hooks_.playlist->PreviousItem();
}

void TfrmPlova::EzRgnBtn8Click() {
  if (hooks_.playlist) hooks_.playlist->NextItem();
}

void TfrmPlova::EzRgnBtn6Click() {
  if (hooks_.playlist) hooks_.playlist->SelectCurrent();
  if (hooks_.showPlaylist) hooks_.showPlaylist();
}

void TfrmPlova::Zoom1Click() {
  if (!loaded_) return;
  // The window must have its final size before its width and height are used to centre it over the
  // player.
  zoom_->adjustSize();
  zoom_->move(frameGeometry().center() - QPoint(zoom_->width() / 2, zoom_->height() / 2));
  zoom_->exec();
}

void TfrmPlova::btFullScreenClick() {
  if (!loaded_) return;
  // IsMaximized covers both maximized and full screen, so either state leads back to normal with
  // the bars shown.
  if (IsMaximized()) {
    showBars(true);
    setNormalState();
  } else {
    showBars(false);
    // The picture fills the whole screen, over the desktop's panels.
    setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowFullScreen);
  }
}

// --- sizing ----------------------------------------------------------------------------------

void TfrmPlova::ResetIdleLook() {
  setTitle(kIdleTitle);
  showBars(true);
  // IdleGeometry may return nothing, in which case the window and enlarged_ stay as they are. When
  // it gives a rectangle the window counts as no longer enlarged.
  if (auto rect = IdleGeometry(geometry(), IsMaximized(), screenSize(this),
                               QSize(normalWidth_, normalHeight_))) {
    setGeometry(*rect);
    enlarged_ = false;
  }
}

// Enlarging only changes the geometry, never the window state, so IsMaximized stays false and the
// bars remain. The old bounds are stored when the rule hands them back, for a later call to
// restore.
void TfrmPlova::GsWndCaptionPanel1Buttons1Click() {
  auto result =
      EnlargeOrRestore(geometry(), screenSize(this), workArea(this), restoreBounds_, enlarged_);
  if (!result) return;
  if (result->saveRestore) restoreBounds_ = *result->saveRestore;
  enlarged_ = result->enlarged;
  setGeometry(result->geometry);
}

void TfrmPlova::Panel1Resize() {
  // Below this width the controls keep their last places. Otherwise LayoutControlBar computes the
  // x positions from the panel and clock widths, and only x or width is applied.
  if (width() < kMinLayoutWidth) return;
  const auto l = LayoutControlBar(panel2_->width(), label1_->width());
  trackBar_->move(l.trackBarLeft, trackBar_->y());
  soundOn_->move(l.muteLeft, soundOn_->y());
  muted_->move(l.muteLeft, muted_->y());
  fullScreen_->move(l.fullScreenLeft, fullScreen_->y());
  playlistButton_->move(l.playlistLeft, playlistButton_->y());
  label1_->move(l.clockLeft, label1_->y());
  progress_->resize(l.progressWidth, progress_->height());
  tranPanel_->resize(l.progressWidth, tranPanel_->height());
  if (auto* grip = panel2_->findChild<QSizeGrip*>("sizeGrip"))
    grip->move(panel2_->width() - grip->width(), panel2_->height() - grip->height());
}

// --- volume ----------------------------------------------------------------------------------

int TfrmPlova::VolumePosition() const { return trackBar_->position(); }

void TfrmPlova::SetVolumePosition(int position) { trackBar_->setPosition(position); }

// Runs for each volume move, whether by pointer, wheel, mute or SetVolumePosition, so mpv and the
// sound pictures are kept in step here. For example, a move from 500 to 0 swaps in the muted
// picture.
void TfrmPlova::TrackBar1Change(int position) {
  video_->core()->setLinearVolume(position);
  muted_->setVisible(position == 0);
  soundOn_->setVisible(position != 0);
}

void TfrmPlova::TrackBar1MouseUp(Qt::MouseButton button, int x) {
  if (button != Qt::LeftButton) return;
  trackBar_->setPosition(VolumeAtPointer(x, trackBar_->width()));
}

void TfrmPlova::Mute1Click() {
  // Read before the bar moves, since ToggleMute's result replaces the position. mutedVolume_ is
  // passed by pointer so the rule can keep the volume between two clicks.
  const bool wasOn = trackBar_->position() != 0;
  trackBar_->setPosition(ToggleMute(trackBar_->position(), &mutedVolume_));
  muted_->setVisible(wasOn);
  soundOn_->setVisible(!wasOn);
}

// No range check is needed here or in FormMouseWheelDown: setPosition limits the sum to 0..10000.
void TfrmPlova::FormMouseWheelUp() { trackBar_->setPosition(trackBar_->position() + kVolumeStep); }

void TfrmPlova::FormMouseWheelDown() {
  trackBar_->setPosition(trackBar_->position() - kVolumeStep);
}

// --- seeking and reports ---------------------------------------------------------------------

void TfrmPlova::TranPanel1MouseUp(Qt::MouseButton button, int x) {
  if (!loaded_) {
    progress_->setPosition(0);
    return;
  }
  if (button != Qt::LeftButton) return;
  // The bar's maximum is the stop value of the latest report, so p is in milliseconds. The bar is
  // moved at once instead of waiting for the next report.
  const qint64 p = SeekPosition(x, progress_->maximum(), tranPanel_->width());
  progress_->setPosition(p);
  video_->core()->seekMs(p);
  // At its end mpv holds the last frame paused; a seek back plays on unless the user paused.
  if (!paused_) video_->core()->setPaused(false);
}

void TfrmPlova::setReportInterval(int ms) { video_->core()->setReportInterval(ms); }

void TfrmPlova::DSTrackBar1Timer(qint64 current, qint64 stop) {
  // The maximum goes first because setPosition clamps to it. With the initial maximum of 100, a
  // report of 5000 out of 60000 would otherwise be drawn at 100.
  progress_->setMaximum(stop);
  progress_->setPosition(current);
  label1_->setText(TimeDisplay(current, stop));
  // Equal values mean the end was reached. The action is chosen before any stop, as EzRgnBtn2Click
  // clears the singleFile_ flag it depends on.
  if (current != stop) return;
  playlist::PlaylistController* list = hooks_.playlist;
  const bool empty = !list || list->IsEmpty();
  switch (
      EndOfFileAction(singleFile_, empty, currentMedia_, empty ? QString() : list->LastEntry())) {
    case EndAction::StopAndNormal:
      EzRgnBtn2Click();
      showBars(true);
      setNormalState();
      break;
    case EndAction::Stop:
      EzRgnBtn2Click();
      break;
    case EndAction::StopAndLeaveIfMax:
      EzRgnBtn2Click();
      LeaveFullScreenIfMaximized();
      break;
    case EndAction::Next:
      list->NextItem();
      break;
  }
}

// --- deferred load, parameters, drops --------------------------------------------------------

void TfrmPlova::DeferredLoad(const QString& path) {
  edit2_ = path;
  timer7_.start();
}

void TfrmPlova::Timer7Timer() {
  timer7_.stop();
  if (!edit2_.isEmpty()) timer8_.start();
}

void TfrmPlova::Timer8Timer() {
  timer8_.stop();
  if (IsPlayableFile(edit2_)) OpenAndPlay(edit2_, false);
}

// An unsupported parameter leaves edit2_ and the timers alone. A supported one shows the idle look
// first and is opened by the timer chain, which checks that it is playable.
void TfrmPlova::HandleParameter(const QString& parameter) {
  if (!IsSupportedFile(parameter)) return;
  edit2_ = platform::ShortPath(parameter);
  ResetIdleLook();
  timer7_.start();
}

// One path is opened per call: each match overwrites edit2_, so of two playable clips the second
// wins. It is opened directly, without the timers, and marked as a single file for the end-of-file
// rule.
void TfrmPlova::AcceptFiles(const QStringList& paths) {
  // Any length; a folder (or pipe, device) named like a clip is passed over.
  for (const QString& path : paths)
    if (IsSupportedFile(path) && IsPlayableFile(path)) edit2_ = platform::ShortPath(path);
  if (IsPlayableFile(edit2_)) OpenAndPlay(edit2_, true);
}

// Qt delivers a drop only if the drag was accepted here. Any URL passes at this stage; dropEvent
// then keeps just the local files.
void TfrmPlova::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmPlova::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  event->acceptProposedAction();
  AcceptFiles(paths);
}

// --- subtitles -------------------------------------------------------------------------------

bool TfrmPlova::SubtitlesTicked() const { return subtitles_->isChecked(); }

void TfrmPlova::SetSubtitlesTicked(bool ticked) {
  if (subtitles_->isChecked() == ticked) return;
  subtitles_->setChecked(ticked);
  // setChecked does not emit clicked, so the handler is called by hand to inform the hook.
  CheckBox2fffffffffClick();
}

void TfrmPlova::CheckBox2fffffffffClick() {
  if (hooks_.subtitleToggled) hooks_.subtitleToggled(subtitles_->isChecked());
  video_->setFocus();
}

// --- activation ------------------------------------------------------------------------

void TfrmPlova::changeEvent(QEvent* event) {
  // A key let go in another window sends no release here. Without this it would stay in held_ and
  // repeat its action at each poll.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) keys_.releaseAll();
  QWidget::changeEvent(event);
}

// --- show and close --------------------------------------------------------------------------

void TfrmPlova::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends show events again after hiding or minimizing, but the start-up work runs once.
  // timer7_ fires from the event loop, so slots called directly by firstShown can still set edit2_
  // first.
  if (shownOnce_) return;
  shownOnce_ = true;
  timer7_.start();
  ResetIdleLook();
  emit firstShown();
}

void TfrmPlova::closeEvent(QCloseEvent* event) {
  // Asked before anything is stopped, so a refused close leaves playback running. Once accepted,
  // playback stops and the whole application quits, even if other windows are open.
  if (hooks_.closeQuery && !hooks_.closeQuery()) {
    event->ignore();
    return;
  }
  event->accept();
  EzRgnBtn2Click();
  QCoreApplication::quit();
}

}  // namespace player
