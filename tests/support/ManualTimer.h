#pragma once
// Timers that tick only when the test says so.
#include "platform/Timers.h"

namespace rktest {

class ManualTimer : public platform::Timer {
 public:
  explicit ManualTimer(int ms) : ms_(ms) {}
  void start() override { active_ = true; }
  void stop() override {
    active_ = false;
    dropHeld();
  }
  bool isActive() const override { return active_; }
  int interval() const override { return ms_; }
  // One tick, when running (held, like any timer's, during a tool wait). False when the timer was
  // not running.
  bool tick() {
    if (!active_) return false;
    fire();
    return true;
  }

 private:
  int ms_;
  bool active_ = false;
};

inline platform::TimerFactory ManualTimers() {
  return [](int ms) { return std::make_unique<ManualTimer>(ms); };
}

inline ManualTimer& manual(platform::Timer& t) { return static_cast<ManualTimer&>(t); }

}  // namespace rktest
