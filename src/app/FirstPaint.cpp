/*
 * Watches a window through an event filter and, after its first paint, prints the marker and quits
 * the application.
 */
#include "app/FirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace app {

namespace {
class PaintWatch : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !reported_) {
      reported_ = true;
      // The paint is flushed to the screen when this event returns.
      QTimer::singleShot(0, qApp, [] {
        std::printf("reelkeep: shown\n");
        std::fflush(stdout);
        QCoreApplication::quit();
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool reported_ = false;
};
}  // namespace

// The window is the filter's parent, so the filter is deleted along with it and needs no other
// owner.
void ReportFirstPaint(QWidget* window) { window->installEventFilter(new PaintWatch(window)); }

}  // namespace app
