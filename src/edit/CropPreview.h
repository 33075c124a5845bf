#pragma once
// The thumbnail preview Image2: the small frame with the selection drawn over it in an
// inverting pen, and the rubber band while a selection is drawn. Mouse input goes to its owner.
#include <QImage>
#include <QWidget>

namespace edit {

class CropPreview : public QWidget {
  Q_OBJECT
 public:
  explicit CropPreview(QWidget* parent = nullptr);

  void setFrame(const QImage& smallFrame);
  const QImage& frame() const { return frame_; }
  void setSelection(const QRect& r);
  // The rubber band from `anchor` to `current`; hidden with an empty rectangle.
  void setRubberBand(const QRect& band);
  // The picture as painted: frame, selection frame, guides and grips.
  QImage composed() const;

 signals:
  void Image2MouseDown(QMouseEvent* event);
  void Image2MouseMove(QMouseEvent* event);
  void Image2MouseUp(QMouseEvent* event);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override { emit Image2MouseDown(e); }
  void mouseMoveEvent(QMouseEvent* e) override { emit Image2MouseMove(e); }
  void mouseReleaseEvent(QMouseEvent* e) override { emit Image2MouseUp(e); }

 private:
  QImage frame_;  // the first work bitmap: a copy of the small frame
  QRect selection_;
  QRect band_;
};

}  // namespace edit
