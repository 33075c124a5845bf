#pragma once
// The preview player panel Panel5, shared by all modes. Its playback comes with the Edit panel;
// until then it shows its controls and keeps the volume slider whose position the settings hold.
#include <QFrame>

class QSlider;
class QLabel;
class QProgressBar;

namespace shell {

class PictureButton;

class PreviewPanel : public QFrame {
  Q_OBJECT
 public:
  explicit PreviewPanel(QWidget* parent = nullptr);

  QWidget* videoArea() const { return videoArea_; }
  QSlider* volumeSlider() const { return volume_; }        // TrackBar1111, 0..10000
  QProgressBar* positionBar() const { return position_; }  // GaugeBar1
  PictureButton* playButton() const { return play_; }
  PictureButton* pauseButton() const { return pause_; }
  PictureButton* stopButton() const { return stop_; }
  PictureButton* muteButton() const { return mute_; }

 private:
  QWidget* videoArea_;
  QProgressBar* position_;
  PictureButton* play_;
  PictureButton* pause_;
  PictureButton* stop_;
  PictureButton* mute_;
  QSlider* volume_;
  QLabel* caption_;
};

}  // namespace shell
