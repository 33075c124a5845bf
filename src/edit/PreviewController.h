#pragma once
// The preview player Panel5, shared by all modes: opening a file into the small video view,
// pause, stop, the seek bar, volume and mute. Playback is the media layer's mpv core.
#include <QObject>
#include <QPointer>
#include <functional>

#include "media/MediaView.h"
#include "shell/PanelController.h"

namespace edit {

class PreviewController : public QObject {
  Q_OBJECT
 public:
  explicit PreviewController(shell::PanelHost& host, QObject* parent = nullptr);
  ~PreviewController() override;

  // The open dialog; returns the chosen path or empty text (replaceable for tests).
  void setFileChooser(std::function<QString()> chooser) { chooser_ = std::move(chooser); }

  bool PreviewOpen() const { return previewOpen_; }
  bool PreviewPaused() const { return previewPaused_; }
  int SavedVolume() const { return savedVolume_; }
  // The filter graph is active: from Play until Stop, also with no file in it.
  bool graphActive() const { return graphActive_; }
  // The position source: milliseconds as of the last refresh or seek.
  qint64 position() const { return trackPosition_; }
  media::MpvCore* core() const;
  media::MediaView* view() const { return view_; }

  // Edit runs pause the preview while the tool works and set it playing afterwards (also one
  // the user had paused).
  void pauseGraph();
  void playGraph();

  void btPlayClick();
  // Opens `path` and plays it, as Play with that file chosen (a file handed on or dropped).
  // False, with nothing done, outside the Edit mode or while the panel switch is held.
  bool PlayFile(const QString& path);
  void btPauseClick();
  void btStopClick();
  void EzRgnBtn5Click();  // Mute
  void TrackBar1111Change(int value);
  void TrackBar1111MouseUp(int x);
  void GaugeBar1Change(int value);
  void GaugeBar1MouseUp(int x);
  void DSTrackBar1Timer(qint64 positionMs, qint64 durationMs);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ensureView();
  void open(const QString& path);
  bool busy() const;

  shell::PanelHost& host_;
  std::function<QString()> chooser_;
  QPointer<media::MediaView> view_;
  bool previewOpen_ = false;
  bool previewPaused_ = false;
  bool graphActive_ = false;
  int savedVolume_ = 0;
  qint64 trackPosition_ = 0;
};

}  // namespace edit
