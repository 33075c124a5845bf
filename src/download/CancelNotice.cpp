/*
 * Lays out the notice as three labels in a row, of which the middle one acts as a link: it is
 * underlined while the pointer is over it and reports a left click through clicked().
 */
#include "download/CancelNotice.h"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace download {

CancelLink::CancelLink(QWidget* parent) : QLabel("Cancel Download", parent) {
  setObjectName("Label63");
  setCursor(Qt::PointingHandCursor);
  setStyleSheet("color: navy;");
}

void CancelLink::enterEvent(QEnterEvent* event) {
  setUnderline(true);
  QLabel::enterEvent(event);
}

void CancelLink::leaveEvent(QEvent* event) {
  setUnderline(false);
  QLabel::leaveEvent(event);
}

void CancelLink::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // The position is relative to the label, so a press that is dragged off the link and released
  // outside it does not count as a click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
}

void CancelLink::setUnderline(bool on) {
  QFont f = font();
  f.setUnderline(on);
  setFont(f);
}

CancelNotice::CancelNotice(QWidget* parent) : QWidget(parent), link_(new CancelLink(this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  auto* before = new QLabel("You can", this);
  auto* after = new QLabel("at any time, if you want", this);
  before->setStyleSheet("color: grey;");
  after->setStyleSheet("color: grey;");
  row->addWidget(before);
  row->addWidget(link_);
  row->addWidget(after);
  // Takes up the spare width, so the three labels stay together at the left and read as one
  // sentence.
  row->addStretch();
}

}  // namespace download
