#pragma once
// The player's main window: video area, caption strip, control bar, transport, volume, seeking,
// time display, full screen, sizing and keyboard shortcuts. Playback goes through one mpv core
// (media::MediaView). The playlist and start-up pieces are reached through hooks set by main().
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "player/playlist/PlayerHost.h"
#include "player/window/ShortcutKeys.h"

class QCheckBox;
class QLabel;
class QMenu;

namespace media {
class MediaView;
}
namespace playlist {
class PlaylistController;
}

namespace player {

class CaptionPanel;
class ClickPanel;
class EdgeResize;
class KeepAwake;
class PictureButton;
class ProgressBar;
class TfrmZoom;
class VolumeBar;

class TfrmPlova : public QWidget, public playlist::PlayerHost {
  Q_OBJECT
 public:
  explicit TfrmPlova(QWidget* parent = nullptr);
  ~TfrmPlova() override;

  // What the window needs from the playlist and start-up pieces; all optional.
  struct Hooks {
    playlist::PlaylistController* playlist = nullptr;  // NextItem, PreviousItem, end of file
    std::function<void()> showPlaylist;                // shows the playlist window
    std::function<void()> associate;                   // "Associate With Supported File Types"
    std::function<void(bool)> subtitleToggled;         // CheckBox2fffffffffClick
    std::function<QString()> subAutoForLoad;           // mpv "sub-auto" at each load
    std::function<bool()> closeQuery;                  // FormCloseQuery; false keeps it open
  };
  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  // playlist::PlayerHost
  QString CurrentMedia() const override { return currentMedia_; }
  void SetCurrentMedia(const QString& path) override { currentMedia_ = path; }
  void Stop() override { EzRgnBtn2Click(); }
  void OpenAndPlay(const QString& path, bool single) override;
  void PlayFromPlaylist(const QString& path) override;
  void LeaveFullScreenIfMaximized() override;
  QStringList SupportedExtensions() const override;

  // State.
  bool Loaded() const { return loaded_; }
  bool Paused() const { return paused_; }
  bool SingleFile() const { return singleFile_; }
  bool GraphActive() const { return graphActive_; }
  int MutedVolume() const { return mutedVolume_; }
  int NormalWidth() const { return normalWidth_; }
  int NormalHeight() const { return normalHeight_; }
  QRect RestoreBounds() const { return restoreBounds_; }
  bool Enlarged() const { return enlarged_; }
  bool IsMaximized() const { return isMaximized() || isFullScreen(); }
  bool BarsVisible() const;

  // Transport and commands.
  void EzRgnBtn1Click();  // Play
  void EzRgnBtn3Click();  // Pause
  void EzRgnBtn2Click();  // Stop
  void EzRgnBtn4Click();  // Previous
  void EzRgnBtn8Click();  // Next
  void EzRgnBtn6Click();  // show the playlist
  void btFullScreenClick();
  void Zoom1Click();
  void ResetIdleLook();  // Button1Click
  void GsWndCaptionPanel1Buttons1Click();

  // Volume.
  int VolumePosition() const;
  void SetVolumePosition(int position);  // through TrackBar1Change
  void TrackBar1MouseUp(Qt::MouseButton button, int x);
  void Mute1Click();
  void FormMouseWheelUp();
  void FormMouseWheelDown();

  // Seeking and position reports (milliseconds).
  void TranPanel1MouseUp(Qt::MouseButton button, int x);
  void DSTrackBar1Timer(qint64 current, qint64 stop);
  // Tests shorten the 1000 ms report period.
  void setReportInterval(int ms);

  // Deferred load: Edit2 := path, then Timer7 -> Timer8 -> OpenAndPlay(Edit2, false).
  void DeferredLoad(const QString& path);
  QString Edit2() const { return edit2_; }
  void SetEdit2(const QString& path) { edit2_ = path; }
  void StartDeferredLoad() { timer7_.start(); }  // enable Timer7 with Edit2 as it is
  void Timer7Timer();
  void Timer8Timer();
  // Command-line and forwarded parameters; drops onto the window.
  void HandleParameter(const QString& parameter);
  void AcceptFiles(const QStringList& paths);

  // Keyboard shortcuts: one poll of Timer9.
  void Timer9Timer();

  // The subtitle check box (set at first show from the settings).
  bool SubtitlesTicked() const;
  void SetSubtitlesTicked(bool ticked);  // runs CheckBox2fffffffffClick when it changes

  // Parts for tests and wiring.
  media::MediaView* videoWindow() const { return video_; }
  TfrmZoom* zoomWindow() const { return zoom_; }
  QString Title() const;
  QString ClockText() const;
  ProgressBar* progressBar() const { return progress_; }
  ClickPanel* seekPanel() const { return tranPanel_; }
  VolumeBar* volumeBar() const { return trackBar_; }
  PictureButton* soundOnPicture() const { return soundOn_; }
  PictureButton* mutedPicture() const { return muted_; }
  QWidget* controlBar() const { return panel2_; }
  CaptionPanel* captionPanel() const { return caption_; }
  QMenu* popupMenu() const { return popupMenu_; }
  EdgeResize* edgeResize() const { return edgeResize_; }

 signals:
  void firstShown();  // FormShow

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void buildControlBar();
  void Panel1Resize();
  void TrackBar1Change(int position);
  void CheckBox2fffffffffClick();
  void setTitle(const QString& title);
  void showBars(bool visible);
  void setNormalState();
  // Graph operations.
  void setGraphActive(bool active);
  void renderAndRun();  // clear, render CurrentMedia, volume, run
  void ZoomRule();
  void runShortcut(ShortcutAction action);
  // True when a key sent to `receiver` is the window's to take as a shortcut.
  bool keysForWindow(QObject* receiver) const;

  Hooks hooks_;
  QString currentMedia_;
  QString edit2_;
  bool loaded_ = false;
  bool paused_ = false;
  bool singleFile_ = false;
  bool graphActive_ = false;
  int mutedVolume_ = 0;
  int normalWidth_ = 0;
  int normalHeight_ = 0;
  QRect restoreBounds_;
  bool enlarged_ = false;  // by the caption panel's enlarge button
  bool shownOnce_ = false;

  CaptionPanel* caption_ = nullptr;
  QWidget* panel1_ = nullptr;
  media::MediaView* video_ = nullptr;
  QWidget* panel2_ = nullptr;
  ProgressBar* progress_ = nullptr;
  ClickPanel* tranPanel_ = nullptr;
  PictureButton* soundOn_ = nullptr;
  PictureButton* muted_ = nullptr;
  PictureButton* fullScreen_ = nullptr;
  PictureButton* playlistButton_ = nullptr;
  VolumeBar* trackBar_ = nullptr;
  QCheckBox* subtitles_ = nullptr;
  QLabel* label1_ = nullptr;
  QMenu* popupMenu_ = nullptr;
  TfrmZoom* zoom_ = nullptr;
  KeepAwake* keepAwake_ = nullptr;
  EdgeResize* edgeResize_ = nullptr;

  QTimer timer7_;
  QTimer timer8_;
  QTimer timer9_;
  ShortcutKeys keys_;
};

}  // namespace player
