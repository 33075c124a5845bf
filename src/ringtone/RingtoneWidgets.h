#pragma once
// The Ringtone panel's own small widgets: the waveform image, the level meters and the fade
// sliders with their tick labels.
#include <QImage>
#include <QList>
#include <QSlider>
#include <QWidget>

class QLabel;

namespace ringtone {

// Image1: shows the waveform picture; the left button moves the main window.
class WaveformView : public QWidget {
  Q_OBJECT
 public:
  WaveformView(const QImage* picture, QWidget* parent);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  const QImage* picture_;
};

// A bar of 20 segments for 0..100: lime up to 75, yellow up to 90, red above.
class LedMeter : public QWidget {
  Q_OBJECT
 public:
  explicit LedMeter(QWidget* parent = nullptr);
  void setPosition(int value);
  int position() const { return position_; }
  static QColor SegmentColour(int segment);  // of segment 0..19 when lit

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int position_ = 0;
};

// A horizontal slider of whole steps with ticks below and each step's number under its tick.
class TickLabelSlider : public QSlider {
  Q_OBJECT
 public:
  TickLabelSlider(int minimum, int maximum, QWidget* parent = nullptr);
  // The label of each step, from the minimum up.
  const QList<QLabel*>& tickLabels() const { return labels_; }
  // Where the handle's middle stands at `value`, in the slider's own coordinates.
  int tickX(int value) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void placeLabels();
  QList<QLabel*> labels_;
};

}  // namespace ringtone
