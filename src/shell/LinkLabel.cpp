/*
 * Makes a label act as a link, underlining it between the enter and leave events and emitting
 * clicked on release.
 */
#include "shell/LinkLabel.h"

#include <QMouseEvent>

namespace shell {

LinkLabel::LinkLabel(const QString& text, const QString& hint, QWidget* parent)
    : QLabel(text, parent) {
  setToolTip(hint);
  setCursor(Qt::PointingHandCursor);
}

void LinkLabel::setUnderline(bool on) {
  QFont f = font();
  f.setUnderline(on);
  setFont(f);
}

void LinkLabel::enterEvent(QEnterEvent* e) {
  setUnderline(true);
  QLabel::enterEvent(e);
}

void LinkLabel::leaveEvent(QEvent* e) {
  setUnderline(false);
  QLabel::leaveEvent(e);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  // The release must still be inside the label, so dragging off it before letting go cancels the
  // click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

}  // namespace shell
