#pragma once
// Queue timers that tick only when the test says so.
#include "download/QueueTimer.h"

namespace rktest {

class ManualTimer : public download::QueueTimer {
 public:
  explicit ManualTimer(int ms) : ms_(ms) {}
  void start() override { active_ = true; }
  void stop() override { active_ = false; }
  bool isActive() const override { return active_; }
  int interval() const override { return ms_; }
  // One tick, when running. False when the timer was not running.
  bool tick() {
    if (!active_) return false;
    fire();
    return true;
  }

 private:
  int ms_;
  bool active_ = false;
};

inline download::TimerFactory ManualTimers() {
  return [](int ms) { return std::make_unique<ManualTimer>(ms); };
}

inline ManualTimer& manual(download::QueueTimer& t) { return static_cast<ManualTimer&>(t); }

}  // namespace rktest
