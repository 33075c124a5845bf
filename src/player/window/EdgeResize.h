#pragma once
// Resizing the frameless player window from its outer edges. A left press within a few pixels
// of an edge starts the system's resize, but only on the window's own surfaces (its background
// panels and the video area), never over a control such as the caption's close button.
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace player {

class EdgeResize : public QObject {
  Q_OBJECT
 public:
  // Starts the resize at the given edges; true when it started (the press is then used up).
  using Starter = std::function<bool(Qt::Edges)>;
  static constexpr int kEdge = 4;

  // `surfaces`: the window itself and the widgets that are its border (not controls).
  EdgeResize(QWidget* window, const QList<QWidget*>& surfaces);
  ~EdgeResize() override;

  // Tests record the edges instead of asking the window system.
  void setStarter(Starter starter) { starter_ = std::move(starter); }

  // The edges of `window` that a press at `windowPos` is near; none outside the border strip.
  static Qt::Edges EdgesAt(const QPoint& windowPos, const QSize& windowSize);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  QList<QPointer<QWidget>> surfaces_;
  Starter starter_;
};

}  // namespace player
