#include "convert/AdvancedTimer.h"

namespace convert {

TAdvancedTimer::TAdvancedTimer(QObject* parent) : QObject(parent) {
  connect(&timer_, &QTimer::timeout, this, &TAdvancedTimer::fire);
  restart();
}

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

void TAdvancedTimer::restart() {
  timer_.stop();
  if (enabled_ && interval_ > 0 && onTimer_) timer_.start(interval_);
}

}  // namespace convert
