/*
 * Lays out the preview player: a black video area, a position bar, four picture buttons, a volume
 * slider and a caption. Only the widgets are built here, with no signal connected and no playback
 * started. The children are owned by the panel through their parent pointer.
 */
#include "shell/PreviewPanel.h"

#include <QLabel>
#include <QProgressBar>
#include <QSlider>

#include "shell/PictureButton.h"

namespace shell {

PreviewPanel::PreviewPanel(QWidget* parent) : QFrame(parent) {
  setObjectName("Panel5");
  // The children are placed by fixed coordinates without a layout, so the panel's size is fixed to
  // match them.
  setFixedSize(283, 303);

  videoArea_ = new QWidget(this);
  videoArea_->setObjectName("DSVideoWindowEx21");
  videoArea_->setGeometry(8, 7, 265, 201);
  // A plain child widget does not paint its own background by default; without this the black
  // palette colour below would not show.
  videoArea_->setAutoFillBackground(true);
  QPalette pal = videoArea_->palette();
  pal.setColor(QPalette::Window, Qt::black);
  videoArea_->setPalette(pal);

  position_ = new QProgressBar(this);
  position_->setObjectName("GaugeBar1");
  position_->setGeometry(5, 213, 271, 26);
  // The position is shown on a scale of 0 to 100, so a caller has to scale its playing time to
  // that range.
  position_->setRange(0, 100);
  position_->setValue(0);
  position_->setTextVisible(false);

  play_ = new PictureButton(":/shell/play.svg", "Play", this);
  play_->setObjectName("btPlay");
  play_->setGeometry(8, 237, 31, 33);
  pause_ = new PictureButton(":/shell/pause.svg", "Pause", this);
  pause_->setObjectName("btPause");
  pause_->setGeometry(47, 237, 31, 33);
  stop_ = new PictureButton(":/shell/stop.svg", "Stop", this);
  stop_->setObjectName("btStop");
  stop_->setGeometry(84, 237, 31, 33);
  mute_ = new PictureButton(":/shell/mute.svg", "Mute", this);
  mute_->setObjectName("EzRgnBtn5");
  mute_->setGeometry(164, 237, 31, 33);

  volume_ = new QSlider(Qt::Horizontal, this);
  volume_->setObjectName("TrackBar1111");
  volume_->setGeometry(204, 239, 67, 26);
  // Volume runs from 0 to 10000, not in percent: half way is 5000.
  volume_->setRange(0, 10000);
  volume_->setToolTip("Volume");
  // The slider has no text of its own for screen readers; the picture buttons get their accessible
  // name from their hint.
  volume_->setAccessibleName("Volume");

  caption_ = new QLabel(
      "Play to open media file (playing only works in Edit mode) Stop to close media file, Mute "
      "works in all modes",
      this);
  caption_->setObjectName("Label32");
  caption_->setGeometry(8, 269, 268, 27);
  caption_->setAlignment(Qt::AlignCenter);
  // The text is too long for one line of the 268-pixel label, so it needs wrapping, and the small
  // font helps it fit the 27-pixel height.
  caption_->setWordWrap(true);
  caption_->setStyleSheet("font-size: 7pt;");
}

}  // namespace shell
