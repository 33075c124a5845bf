/*
 * Drives the shared preview player from its buttons, volume slider and position bar. Play or
 * PlayFile creates the video view if needed, marks the graph active and loads a file through
 * open(). The core's position reports then move the bar, and the bar's own valueChanged signal
 * closes the file when it reaches the maximum. Three flags carry the state: graphActive_ spans
 * Play to Stop, previewOpen_ means a file was handed to the core, and previewPaused_ tells the
 * Pause button which way to toggle. The host's mode and busy flags decide which buttons respond.
 */
#include "edit/PreviewController.h"

#include <QFileDialog>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSlider>
#include <QVBoxLayout>

#include "edit/EditPresets.h"
#include "media/MediaView.h"
#include "media/MpvCore.h"
#include "shell/ModeSwitcher.h"
#include "shell/PictureButton.h"
#include "shell/PreviewPanel.h"

namespace edit {

using shell::Mode;

PreviewController::PreviewController(shell::PanelHost& host, QObject* parent)
    : QObject(parent), host_(host) {
  // Set before the panel check, so a chooser exists even when there is no panel to connect.
  chooser_ = [this] {
    return QFileDialog::getOpenFileName(host_.window(), QString(), QString(),
                                        DialogFilter(QString::fromLatin1(kMediaFilesFilter)));
  };
  shell::PreviewPanel* panel = host_.preview();
  if (!panel) return;
  connect(panel->playButton(), &QAbstractButton::clicked, this, &PreviewController::btPlayClick);
  connect(panel->pauseButton(), &QAbstractButton::clicked, this, &PreviewController::btPauseClick);
  connect(panel->stopButton(), &QAbstractButton::clicked, this, &PreviewController::btStopClick);
  connect(panel->muteButton(), &QAbstractButton::clicked, this, &PreviewController::EzRgnBtn5Click);
  connect(panel->volumeSlider(), &QSlider::valueChanged, this,
          &PreviewController::TrackBar1111Change);
  connect(panel->positionBar(), &QProgressBar::valueChanged, this,
          &PreviewController::GaugeBar1Change);
  // The filter catches mouse releases on both bars, which turn a click into a volume or a seek
  // position.
  panel->volumeSlider()->installEventFilter(this);
  panel->positionBar()->installEventFilter(this);
}

PreviewController::~PreviewController() = default;

// Null until the first Play has made the view, so callers check the result each time.
media::MpvCore* PreviewController::core() const { return view_ ? view_->core() : nullptr; }

bool PreviewController::busy() const {
  return host_.state().ConversionBusy || host_.state().DownloadBusy;
}

// The view and its mpv core are made on the first Play: most sessions never preview.
void PreviewController::ensureView() {
  if (view_) return;
  QWidget* area = host_.preview()->videoArea();
  // The video area owns the view as its parent; view_ is a QPointer and turns null if the area
  // deletes it.
  view_ = new media::MediaView(area);
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  view_->show();
  if (media::MpvCore* c = view_->core()) {
    c->setReportInterval(1000);
    connect(c, &media::MpvCore::positionReport, this, &PreviewController::DSTrackBar1Timer);
  }
}

// previewPaused_ is left alone here; playGraph clears it when playback resumes.
void PreviewController::pauseGraph() {
  if (graphActive_ && core()) core()->setPaused(true);
}

void PreviewController::playGraph() {
  if (!graphActive_) return;
  if (core()) core()->setPaused(false);
  // Playing: the next Pause pauses.
  previewPaused_ = false;
}

void PreviewController::btPlayClick() {
  if (host_.state().ActiveMode != Mode::Edit || busy()) return;
  // With a file already open, Play only resumes it and shows no dialog.
  if (previewOpen_) {
    playGraph();
    previewPaused_ = false;
    return;
  }
  ensureView();
  media::MpvCore* c = core();
  if (c) c->stop();
  graphActive_ = true;
  const QString path = chooser_ ? chooser_() : QString();
  if (path.isEmpty()) return;  // the graph stays active and empty
  open(path);
}

bool PreviewController::PlayFile(const QString& path) {
  if (host_.state().ActiveMode != Mode::Edit || busy()) return false;
  // A file already open gives way, as after Stop.
  if (previewOpen_) btStopClick();
  ensureView();
  if (media::MpvCore* c = core()) c->stop();
  graphActive_ = true;
  open(path);
  return true;
}

// Callers must have made the view and set graphActive_ first, or Pause and Stop would ignore the
// file.
void PreviewController::open(const QString& path) {
  media::MpvCore* c = core();
  host_.state().CurrentFile = path;
  if (c) {
    c->loadFile(path);
    // The slider may have moved while no core existed or in Ringtone mode, where
    // TrackBar1111Change skips the core, so its value is applied on each load.
    c->setLinearVolume(host_.preview()->volumeSlider()->value());
    c->setPaused(false);
    c->setReportsEnabled(true);
  }
  previewPaused_ = false;
  // A file that cannot be rendered is not reported: the view stays black.
  previewOpen_ = true;
}

void PreviewController::btPauseClick() {
  const Mode mode = host_.state().ActiveMode;
  if (mode == Mode::Download || mode == Mode::Convert || mode == Mode::Ringtone) return;
  if (busy() || !graphActive_) return;
  if (!previewPaused_) {
    if (core()) core()->setPaused(true);
    previewPaused_ = true;
  } else {
    if (core()) core()->setPaused(false);
    previewPaused_ = false;
  }
}

void PreviewController::btStopClick() {
  const Mode mode = host_.state().ActiveMode;
  if (busy() || mode == Mode::Download || mode == Mode::Convert) return;
  // Ringtone mode resets its own player first, even with no preview graph, and then falls through
  // to close a graph that is still active.
  if (mode == Mode::Ringtone) {
    shell::ResetHooks& hooks = host_.resetHooks();
    hooks.StopRingtone();
    host_.state().CurrentFile.clear();
    hooks.ClearWaveform();
    hooks.ZeroSliders();
  }
  if (!graphActive_) return;
  if (media::MpvCore* c = core()) {
    c->setReportsEnabled(false);
    c->stop();
  }
  // The cleared graph shows black, not the last picture.
  if (view_) view_->clearPicture();
  graphActive_ = false;
  // Cleared before the bar is set to 0, because that change calls GaugeBar1Change, which must find
  // no open file.
  previewOpen_ = false;
  host_.preview()->positionBar()->setValue(0);
  host_.state().CurrentFile.clear();
}

void PreviewController::EzRgnBtn5Click() {
  QSlider* volume = host_.preview()->volumeSlider();
  if (volume->value() != 0) {
    // Remembered so that the next click can restore it; a slider dragged to 0 by hand does not
    // update it.
    savedVolume_ = volume->value();
    volume->setValue(0);
  } else {
    volume->setValue(savedVolume_);
    // setValue signals only a real change, so the direct call applies the volume even when the
    // saved value is 0 as well.
    TrackBar1111Change(savedVolume_);
  }
}

void PreviewController::TrackBar1111Change(int value) {
  // In the Ringtone mode the ringtone panel applies the slider to its own channel.
  if (host_.state().ActiveMode == Mode::Ringtone) return;
  if (media::MpvCore* c = core()) c->setLinearVolume(value);
}

void PreviewController::TrackBar1111MouseUp(int x) {
  QSlider* volume = host_.preview()->volumeSlider();
  if (volume->width() <= 0) return;
  // Maps the click to a scale of 10000: x 50 on a slider 200 wide gives 2500. The multiplication
  // is done in 64 bits, and the resulting valueChanged signal passes the volume on.
  volume->setValue(int(qint64(x) * 10000 / volume->width()));
}

void PreviewController::GaugeBar1Change(int value) {
  QProgressBar* bar = host_.preview()->positionBar();
  // Reaching the end closes the file.
  if (!previewOpen_ || value != bar->maximum()) return;
  // btStopClick returns early while busy or in the Download and Convert modes, so the flags are
  // also cleared below.
  btStopClick();
  previewPaused_ = false;
  previewOpen_ = false;
}

void PreviewController::GaugeBar1MouseUp(int x) {
  QProgressBar* bar = host_.preview()->positionBar();
  // Without an open file a click has nothing to seek in, and the bar goes back to 0.
  if (!previewOpen_) {
    bar->setValue(0);
    return;
  }
  if (bar->width() <= 0) return;
  // The bar's maximum is the duration in ms: x 50 on a bar 200 wide with maximum 60000 seeks to
  // 15000.
  const qint64 target = qint64(x) * bar->maximum() / bar->width();
  trackPosition_ = target;
  if (core()) core()->seekMs(target);
  bar->setValue(int(target));
}

void PreviewController::DSTrackBar1Timer(qint64 positionMs, qint64 durationMs) {
  QProgressBar* bar = host_.preview()->positionBar();
  trackPosition_ = positionMs;
  // The maximum goes first because QProgressBar ignores a value outside its range: 70000 would be
  // dropped while the previous file's 60000 still stood.
  bar->setMaximum(int(durationMs));
  bar->setValue(int(positionMs));
}

bool PreviewController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(event);
    shell::PreviewPanel* panel = host_.preview();
    const int x = int(me->position().x());
    if (watched == panel->volumeSlider() && me->button() == Qt::LeftButton) {
      TrackBar1111MouseUp(x);
    }
    if (watched == panel->positionBar()) {
      GaugeBar1MouseUp(x);
    }
  }
  // The release is passed on, so the slider and the bar still handle it themselves.
  return QObject::eventFilter(watched, event);
}

}  // namespace edit
