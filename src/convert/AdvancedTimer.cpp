/*
 * Wraps a repeating QTimer whose ticks pass through platform::RunOrHold() before they reach the
 * handler. Each setter stores its value and calls restart(), so changing a payload text also
 * begins a new full interval.
 */
#include "convert/AdvancedTimer.h"

#include <QPointer>

#include "platform/Timers.h"

namespace convert {

TAdvancedTimer::TAdvancedTimer(QObject* parent) : QObject(parent) {
  // A tick during a tool wait runs after it.
  connect(&timer_, &QTimer::timeout, this, [this] {
    // A held tick can run after the timer was stopped or deleted, so both are checked again at
    // that moment.
    platform::RunOrHold(this, [guard = QPointer<TAdvancedTimer>(this)] {
      if (guard && guard->timer_.isActive()) guard->fire();
    });
  });
  restart();
}

TAdvancedTimer::~TAdvancedTimer() { platform::DropHeld(this); }

void TAdvancedTimer::setEnabled(bool enabled) {
  enabled_ = enabled;
  restart();
}

void TAdvancedTimer::setInterval(int ms) {
  interval_ = ms;
  restart();
}

void TAdvancedTimer::setBuddy(const QString& buddy) {
  buddy_ = buddy;
  restart();
}

void TAdvancedTimer::setMessage(const QString& message) {
  message_ = message;
  restart();
}

void TAdvancedTimer::setOnTimer(std::function<void(TAdvancedTimer*)> handler) {
  onTimer_ = std::move(handler);
  restart();
}

void TAdvancedTimer::fire() {
  if (!onTimer_) return;
  try {
    onTimer_(this);
  } catch (...) {
    // A handler that throws stops its timer instead of ending the program.
    enabled_ = false;
    timer_.stop();
  }
}

// The old tick is stopped and a held one dropped first, so the handler is not called for settings
// that were just replaced. Without a handler or a positive interval the timer stays stopped.
void TAdvancedTimer::restart() {
  timer_.stop();
  platform::DropHeld(this);
  if (enabled_ && interval_ > 0 && onTimer_) timer_.start(interval_);
}

}  // namespace convert
