#pragma once
// The crop selection control: a transparent hit area over the thumbnail preview with eight grip
// zones. It draws nothing (the preview draws the frame); it picks the active grip on a plain
// left press, sets the cursor over the zones and hands its mouse events to its owner.
#include <QLabel>

#include "edit/CropSelection.h"

namespace edit {

class TCropper : public QLabel {
  Q_OBJECT
 public:
  explicit TCropper(QWidget* parent = nullptr);

  Grip activeGrip() const { return activeGrip_; }

 signals:
  void CropLMouseDown(QMouseEvent* event);
  void CropLMouseMove(QMouseEvent* event);
  void CropLMouseUp(QMouseEvent* event);

 protected:
  void paintEvent(QPaintEvent*) override {}
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Grip activeGrip_ = Body;
};

}  // namespace edit
