/*
 * Filters the mouse presses of the whole application and turns a left press near the window's edge
 * into a resize. eventFilter() narrows by event, widget and window state, EdgesAt() finds the
 * edges, and starter_ begins the resize. The press is swallowed only if starter_ reports success.
 */
#include "player/window/EdgeResize.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace player {

EdgeResize::EdgeResize(QWidget* window, const QList<QWidget*>& surfaces)
    : QObject(window), window_(window) {
  // Stored as QPointer, so a surface deleted later becomes null and matches no widget.
  for (QWidget* w : surfaces) surfaces_ << w;
  starter_ = [this](Qt::Edges edges) {
    // The handle is null until the native window exists; the press then goes on as usual.
    QWindow* handle = window_->windowHandle();
    return handle && handle->startSystemResize(edges);
  };
  qApp->installEventFilter(this);
}

EdgeResize::~EdgeResize() { qApp->removeEventFilter(this); }

Qt::Edges EdgeResize::EdgesAt(const QPoint& p, const QSize& size) {
  Qt::Edges edges;
  if (p.x() < kEdge) edges |= Qt::LeftEdge;
  // In a window 800 wide the right strip is x 796 to 799. A corner press sets two edges.
  if (p.x() >= size.width() - kEdge) edges |= Qt::RightEdge;
  if (p.y() < kEdge) edges |= Qt::TopEdge;
  if (p.y() >= size.height() - kEdge) edges |= Qt::BottomEdge;
  return edges;
}

bool EdgeResize::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
    return QObject::eventFilter(watched, event);
  auto* mouse = static_cast<QMouseEvent*>(event);
  const auto* widget = static_cast<QWidget*>(watched);
  // A control under the pointer keeps its press; only the window's own surfaces resize it.
  const bool surface = std::any_of(surfaces_.cbegin(), surfaces_.cend(),
                                   [widget](const QPointer<QWidget>& s) { return s == widget; });
  if (!surface || mouse->button() != Qt::LeftButton ||
      window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
    return QObject::eventFilter(watched, event);
  // The watched widget may be a child with its own origin, so the global position is mapped into
  // the window.
  const Qt::Edges edges =
      EdgesAt(window_->mapFromGlobal(mouse->globalPosition().toPoint()), window_->size());
  if (edges && starter_ && starter_(edges)) return true;
  return QObject::eventFilter(watched, event);
}

}  // namespace player
