/*
 * Paints the player's small custom widgets: picture buttons, caption, progress bar, click panel
 * and volume bar. Setters clamp or store a value and queue a repaint with update(); the paint
 * methods then draw from that state alone. The click panel and the volume bar report mouse
 * releases as signals and leave the reaction to the receiver. PictureButton prepares the painter's
 * colours and passes it to drawPicture(), which relies on them.
 */
#include "player/window/PlayerWidgets.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>
#include <algorithm>

#include "player/window/WindowRules.h"

namespace player {

namespace {
const QColor kGlyph(0xd8, 0xd8, 0xd8);
const QColor kGlyphHover(0xff, 0xff, 0xff);
const QColor kRed(0xd0, 0x18, 0x18);

// Draws with the pen and brush the caller has set. Some cases change them without restoring, so
// the caller has to set them again before drawing anything more.
void drawPicture(QPainter& p, PictureButton::Picture picture, const QRectF& r) {
  using P = PictureButton::Picture;
  // The shorter side sets the scale, so a glyph keeps its proportions in a wide button.
  const qreal s = std::min(r.width(), r.height());
  const QPointF c = r.center();
  // x0 is the upright base and dir the way the tip points: 1 for right, -1 for left. The tip lies
  // 0.85 h from the base.
  auto tri = [&](qreal x0, qreal dir, qreal h) {
    QPainterPath path;
    path.moveTo(x0, c.y() - h / 2);
    path.lineTo(x0 + dir * h * 0.85, c.y());
    path.lineTo(x0, c.y() + h / 2);
    path.closeSubpath();
    p.drawPath(path);
  };
  const qreal h = s * 0.55;
  switch (picture) {
    case P::Play:
      tri(c.x() - h * 0.4, 1, h);
      break;
    case P::Pause:
      // The bars span -0.4 h to -0.12 h and 0.12 h to 0.4 h, symmetric about the centre.
      p.drawRect(QRectF(c.x() - h * 0.4, c.y() - h / 2, h * 0.28, h));
      p.drawRect(QRectF(c.x() + h * 0.12, c.y() - h / 2, h * 0.28, h));
      break;
    case P::Stop:
      p.drawRect(QRectF(c.x() - h * 0.42, c.y() - h * 0.42, h * 0.84, h * 0.84));
      break;
    case P::Previous:
      p.drawRect(QRectF(c.x() - h * 0.6, c.y() - h / 2, h * 0.15, h));
      // The tip lands at 0.4 h - 0.85 h = -0.45 h, exactly where the bar on its left ends. Next
      // mirrors this.
      tri(c.x() + h * 0.4, -1, h);
      break;
    case P::Next:
      tri(c.x() - h * 0.4, 1, h);
      p.drawRect(QRectF(c.x() + h * 0.45, c.y() - h / 2, h * 0.15, h));
      break;
    case P::SoundOn:
    case P::Muted: {
      const qreal k = s * 0.8;
      QPainterPath path;
      // Outline of a loudspeaker: a narrow box on the left that flares from 0.18 k to 0.45 k above
      // and below the centre.
      path.moveTo(c.x() - k * 0.5, c.y() - k * 0.18);
      path.lineTo(c.x() - k * 0.25, c.y() - k * 0.18);
      path.lineTo(c.x() + k * 0.05, c.y() - k * 0.45);
      path.lineTo(c.x() + k * 0.05, c.y() + k * 0.45);
      path.lineTo(c.x() - k * 0.25, c.y() + k * 0.18);
      path.lineTo(c.x() - k * 0.5, c.y() + k * 0.18);
      path.closeSubpath();
      p.drawPath(path);
      p.setBrush(Qt::NoBrush);
      if (picture == P::SoundOn) {
        p.setPen(QPen(p.pen().color(), 1.4));
        // Qt counts arc angles in sixteenths of a degree from three o'clock, so -60 to +60 degrees
        // bulges evenly to the right.
        p.drawArc(QRectF(c.x() - k * 0.1, c.y() - k * 0.3, k * 0.4, k * 0.6), -60 * 16, 120 * 16);
      } else {
        p.setPen(QPen(kRed, 1.6));
        p.drawLine(QPointF(c.x() + k * 0.15, c.y() - k * 0.2),
                   QPointF(c.x() + k * 0.5, c.y() + k * 0.2));
        p.drawLine(QPointF(c.x() + k * 0.15, c.y() + k * 0.2),
                   QPointF(c.x() + k * 0.5, c.y() - k * 0.2));
      }
      break;
    }
    case P::Playlist:
      for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(c.x() - h * 0.5, c.y() - h * 0.45 + i * h * 0.28, h, h * 0.12));
      break;
    case P::FullScreen: {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(p.pen().color(), 2));
      const qreal a = h * 0.5, b = h * 0.22;
      // The signs pick the corner and also turn both strokes back inwards. With h = 20 the corner
      // (10, 10) gets strokes to (5.6, 10) and (10, 5.6).
      for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
          const QPointF corner(c.x() + sx * a, c.y() + sy * a);
          p.drawLine(corner, corner - QPointF(sx * b, 0));
          p.drawLine(corner, corner - QPointF(0, sy * b));
        }
      break;
    }
    case P::Close:
      // The three caption glyphs use fixed pixel offsets and do not grow with the button.
      p.setPen(QPen(p.pen().color(), 1.6));
      p.drawLine(QPointF(c.x() - 4, c.y() - 4), QPointF(c.x() + 4, c.y() + 4));
      p.drawLine(QPointF(c.x() - 4, c.y() + 4), QPointF(c.x() + 4, c.y() - 4));
      break;
    case P::Enlarge:
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(p.pen().color(), 1.4));
      p.drawRect(QRectF(c.x() - 4.5, c.y() - 4, 9, 8));
      p.drawLine(QPointF(c.x() - 4.5, c.y() - 2.5), QPointF(c.x() + 4.5, c.y() - 2.5));
      break;
    case P::Minimize:
      p.drawRect(QRectF(c.x() - 4.5, c.y() + 2.5, 9, 1.6));
      break;
  }
}
}  // namespace

QIcon PlayerIcon() {
  QIcon icon;
  // Each size is drawn afresh from proportions, which keeps edges sharper than scaling one
  // picture.
  for (int size : {16, 24, 32, 48, 64, 128}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QLinearGradient fill(0, 0, 0, size);
    fill.setColorAt(0, QColor(0xe8, 0x30, 0x30));
    fill.setColorAt(1, QColor(0x90, 0x08, 0x08));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size * 0.2, size * 0.2);
    p.setBrush(Qt::white);
    QPainterPath play;
    // The triangle reaches further right than left of the middle, which puts its centre of mass at
    // about half the width: (0.38 + 0.38 + 0.75) / 3 = 0.503.
    play.moveTo(size * 0.38, size * 0.27);
    play.lineTo(size * 0.75, size * 0.5);
    play.lineTo(size * 0.38, size * 0.73);
    play.closeSubpath();
    p.drawPath(play);
    // Without end() the painter would still be active on the pixmap when the icon takes it, as p
    // lives until the loop body ends.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

PictureButton::PictureButton(Picture picture, const QString& hint, QWidget* parent)
    : QAbstractButton(parent), picture_(picture) {
  setCursor(Qt::PointingHandCursor);
  // A click leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
  setToolTip(hint);
  // A hint may span lines in the tooltip; the accessible name is kept to one.
  setAccessibleName(QString(hint).replace('\n', ' '));
}

void PictureButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::black);
  if (isDown() || hover_) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
  }
  const QColor colour = hover_ ? kGlyphHover : kGlyph;
  // Pen and brush both get the glyph colour because drawPicture() fills with one and strokes with
  // the other.
  p.setPen(colour);
  p.setBrush(colour);
  drawPicture(p, picture_, QRectF(rect()).adjusted(2, 2, -2, -2));
}

void PictureButton::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

CaptionPanel::CaptionPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("GsWndCaptionPanel1");
  setFixedHeight(kCaptionHeight);
  // The buttons belong to this panel and get their places in resizeEvent().
  close_ = new PictureButton(PictureButton::Picture::Close, tr("Close"), this);
  enlarge_ = new PictureButton(PictureButton::Picture::Enlarge, tr("Enlarge / restore"), this);
  minimize_ = new PictureButton(PictureButton::Picture::Minimize, tr("Minimize"), this);
}

void CaptionPanel::setTitle(const QString& title) {
  title_ = title;
  update();
}

void CaptionPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  // Three 20-pixel slots counted from the right with one pixel spare: at width 400 they start at
  // 379, 359 and 339.
  close_->setGeometry(w - 21, 1, 20, kCaptionHeight - 2);
  enlarge_->setGeometry(w - 41, 1, 20, kCaptionHeight - 2);
  minimize_->setGeometry(w - 61, 1, 20, kCaptionHeight - 2);
}

void CaptionPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  int left = 4;
  const QIcon icon = window()->windowIcon();
  if (!icon.isNull()) {
    icon.paint(&p, QRect(left, 3, 16, 16));
    left += 20;
  }
  QFont font(QStringLiteral("Microsoft Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(13);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  // The text ends 64 pixels before the right edge, 3 short of the leftmost button at 61. It begins
  // at 24 with an icon, at 4 without.
  const QRect text(left, 0, width() - left - 64, height());
  p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
             p.fontMetrics().elidedText(title_, Qt::ElideRight, text.width()));
}

void CaptionPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && window()->windowHandle())
    window()->windowHandle()->startSystemMove();
  QWidget::mousePressEvent(event);
}

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) {
  setObjectName("QProgressBar1");
  // Promises Qt that paintEvent() covers the whole widget. The black fill there keeps that
  // promise; without it old pixels could remain around the rounded ends.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ProgressBar::setMaximum(qint64 maximum) {
  // A negative maximum becomes 0, which also keeps the bounds of both clamps in order.
  maximum_ = std::max<qint64>(0, maximum);
  // A shorter maximum pulls the position down with it: 90 of 100 becomes 60 when the maximum drops
  // to 60.
  position_ = std::clamp<qint64>(position_, 0, maximum_);
  update();
}

void ProgressBar::setPosition(qint64 position) {
  // While the maximum is 0 every position ends up as 0, so the maximum has to be set first.
  position_ = std::clamp<qint64>(position, 0, maximum_);
  update();
}

void ProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::black);
  const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = track.height() / 2;
  QLinearGradient groove(0, 0, 0, height());
  groove.setColorAt(0, QColor(0x10, 0x10, 0x10));
  groove.setColorAt(0.5, QColor(0x38, 0x38, 0x38));
  groove.setColorAt(1, QColor(0x10, 0x10, 0x10));
  p.setPen(QColor(0x50, 0x50, 0x50));
  p.setBrush(groove);
  p.drawRoundedRect(track, radius, radius);
  // Keeps the division below from a zero maximum and leaves the groove empty at position 0.
  if (maximum_ > 0 && position_ > 0) {
    const qreal w = track.width() * double(position_) / double(maximum_);
    QLinearGradient bar(0, 0, 0, height());
    bar.setColorAt(0, QColor(0x70, 0x00, 0x00));
    bar.setColorAt(0.45, QColor(0xff, 0x40, 0x40));
    bar.setColorAt(1, QColor(0x70, 0x00, 0x00));
    p.setPen(Qt::NoPen);
    p.setBrush(bar);
    // The bar is never narrower than it is high, so its round ends keep their shape. On a track
    // 199 by 9, one percent would be 1.99 wide and is drawn 9 wide.
    p.drawRoundedRect(
        QRectF(track.left(), track.top(), std::max(w, track.height()), track.height()), radius,
        radius);
  }
}

ClickPanel::ClickPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("TranPanel1");
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
}

void ClickPanel::mouseReleaseEvent(QMouseEvent* event) {
  // x is relative to the panel and can be negative or past its width when the pointer was dragged
  // out before the release.
  emit released(event->button(), int(event->position().x()));
}

VolumeBar::VolumeBar(QWidget* parent) : QWidget(parent) {
  setObjectName("TrackBar1");
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VolumeBar::setPosition(int position) {
  const int clamped = std::clamp(position, 0, kVolumeMax);
  // An unchanged value emits nothing, so a receiver of changed() that sets the same position again
  // starts no loop.
  if (clamped == position_) return;
  position_ = clamped;
  update();
  emit changed(position_);
}

void VolumeBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::black);
  // A wedge that grows to the right, filled up to the position.
  const QRectF area = QRectF(rect()).adjusted(4, 6, -4, -6);
  QPainterPath wedge;
  wedge.moveTo(area.bottomLeft());
  wedge.lineTo(area.bottomRight());
  wedge.lineTo(area.topRight());
  wedge.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x40, 0x40, 0x40));
  p.drawPath(wedge);
  // For an area 100 wide, half of kVolumeMax fills 50 pixels.
  const qreal filled = area.width() * position_ / double(kVolumeMax);
  p.save();
  // The same wedge is painted again in red through a clip, so the filled part follows the slope.
  // restore() lifts the clip, which would otherwise cut off the marker standing 3 pixels above and
  // below.
  p.setClipRect(QRectF(area.left(), area.top(), filled, area.height()));
  p.setBrush(kRed);
  p.drawPath(wedge);
  p.restore();
  const qreal x = area.left() + filled;
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(x - 2, area.top() - 3, 4, area.height() + 6), 1.5, 1.5);
}

// Leaves the position as it is; turning x into a volume is up to the receiver, through
// setPosition().
void VolumeBar::mouseReleaseEvent(QMouseEvent* event) {
  emit released(event->button(), int(event->position().x()));
}

}  // namespace player
