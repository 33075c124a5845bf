#include "ringtone/RingtoneWidgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "ringtone/Waveform.h"

namespace ringtone {

namespace {
constexpr int kSegments = 20;
}

WaveformView::WaveformView(const QImage* picture, QWidget* parent)
    : QWidget(parent), picture_(picture) {
  setFixedSize(kWaveformWidth, kImageHeight);
  setContextMenuPolicy(Qt::CustomContextMenu);
}

QSize WaveformView::sizeHint() const { return {kWaveformWidth, kImageHeight}; }

void WaveformView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (picture_) p.drawImage(0, 0, *picture_);
}

void WaveformView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    if (QWindow* w = window()->windowHandle()) w->startSystemMove();
    return;
  }
  QWidget::mousePressEvent(event);
}

LedMeter::LedMeter(QWidget* parent) : QWidget(parent) {}

void LedMeter::setPosition(int value) {
  value = std::clamp(value, 0, 100);
  if (value == position_) return;
  position_ = value;
  update();
}

QColor LedMeter::SegmentColour(int segment) {
  const int top = (segment + 1) * 100 / kSegments;
  if (top <= 75) return QColor(0, 255, 0);
  if (top <= 90) return QColor(255, 255, 0);
  return QColor(255, 0, 0);
}

void LedMeter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  const int lit = (position_ * kSegments + 50) / 100;
  const double w = double(width()) / kSegments;
  for (int s = 0; s < kSegments; ++s) {
    QColor c = SegmentColour(s);
    if (s >= lit) c = c.darker(400);
    p.fillRect(QRectF(s * w + 1, 1, w - 2, height() - 2), c);
  }
}

}  // namespace ringtone
