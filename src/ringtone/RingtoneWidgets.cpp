#include "ringtone/RingtoneWidgets.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWindow>
#include <algorithm>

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

TickLabelSlider::TickLabelSlider(int minimum, int maximum, QWidget* parent)
    : QSlider(Qt::Horizontal, parent) {
  setRange(minimum, maximum);
  setTickPosition(QSlider::TicksBelow);
  setTickInterval(1);
  setPageStep(1);
  for (int v = minimum; v <= maximum; ++v) {
    auto* label = new QLabel(QString::number(v), this);
    label->setObjectName(QStringLiteral("TickLabel%1").arg(v));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // Clicks on a number reach the slider.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    labels_ << label;
  }
}

int TickLabelSlider::tickX(int value) const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect groove =
      style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
  const QRect handle =
      style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  const int span = groove.width() - handle.width();
  return groove.x() + QStyle::sliderPositionFromValue(minimum(), maximum(), value, span) +
         handle.width() / 2;
}

void TickLabelSlider::resizeEvent(QResizeEvent* event) {
  QSlider::resizeEvent(event);
  placeLabels();
}

void TickLabelSlider::showEvent(QShowEvent* event) {
  QSlider::showEvent(event);
  placeLabels();
}

void TickLabelSlider::placeLabels() {
  for (int i = 0; i < labels_.size(); ++i) {
    QLabel* label = labels_[i];
    const QSize size = label->sizeHint();
    const int x = tickX(minimum() + i) - size.width() / 2;
    label->setGeometry(std::clamp(x, 0, std::max(0, width() - size.width())),
                       height() - size.height(), size.width(), size.height());
  }
}

}  // namespace ringtone
