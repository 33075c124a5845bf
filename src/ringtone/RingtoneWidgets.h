#pragma once
// The Ringtone panel's own small widgets: the waveform image and the level meters.
#include <QImage>
#include <QWidget>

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

}  // namespace ringtone
