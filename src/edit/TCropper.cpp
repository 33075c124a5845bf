/*
 * Turns mouse positions over the crop area into a grip and a cursor, using GripAt and CursorAt
 * with the widget's current size, then forwards each event to the owner as a signal.
 */
#include "edit/TCropper.h"

#include <QMouseEvent>

namespace edit {

namespace {
Qt::CursorShape shapeOf(GripCursor c) {
  switch (c) {
    case GripCursor::DiagonalNwSe:
      return Qt::SizeFDiagCursor;
    case GripCursor::DiagonalNeSw:
      return Qt::SizeBDiagCursor;
    case GripCursor::Vertical:
      return Qt::SizeVerCursor;
    case GripCursor::Horizontal:
      return Qt::SizeHorCursor;
    case GripCursor::Arrow:
      break;
  }
  return Qt::ArrowCursor;
}
}  // namespace

TCropper::TCropper(QWidget* parent) : QLabel(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  // Without tracking, moves arrive only while a button is held and the cursor would not change on
  // hover.
  setMouseTracking(true);
  setText(QString());
  hide();
}

void TCropper::mousePressEvent(QMouseEvent* event) {
  // Other presses keep the previous grip but are still signalled; the grip is set first so the
  // owner's handler reads the new one.
  if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton &&
      event->modifiers() == Qt::NoModifier)
    activeGrip_ = GripAt(event->position().toPoint(), size());
  emit CropLMouseDown(event);
}

void TCropper::mouseMoveEvent(QMouseEvent* event) {
  setCursor(shapeOf(CursorAt(event->position().toPoint(), size())));
  emit CropLMouseMove(event);
}

void TCropper::mouseReleaseEvent(QMouseEvent* event) { emit CropLMouseUp(event); }

}  // namespace edit
