/*
 * Draws an SVG as a button whose look follows its down, enabled and hover states, which paintEvent
 * reads afresh at each repaint.
 */
#include "shell/PictureButton.h"

#include <QPainter>

namespace shell {

PictureButton::PictureButton(const QString& svgResource, const QString& hint, QWidget* parent)
    : QAbstractButton(parent), renderer_(svgResource) {
  setToolTip(hint);
  setAccessibleName(hint);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

QSize PictureButton::sizeHint() const { return renderer_.defaultSize(); }

void PictureButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF r = rect();
  if (isDown()) r.translate(1, 1);
  if (!isEnabled()) p.setOpacity(0.45);
  renderer_.render(&p, r);
  if (hover_ && isEnabled()) {
    // A second, additive pass at 12% opacity brightens the picture itself, while its transparent
    // parts stay clear. Disabled buttons skip it.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.setOpacity(0.12);
    renderer_.render(&p, r);
  }
}

void PictureButton::enterEvent(QEnterEvent*) {
  hover_ = true;
  // Changing the flag draws nothing by itself; a repaint has to be requested.
  update();
}

void PictureButton::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

}  // namespace shell
