#pragma once
// Repeating timers behind an interface, so that tests can tick them by hand; and the hold that
// keeps the program's own timers' work queued while it waits for a tool.
#include <QTimer>
#include <functional>
#include <memory>

namespace platform {

// While a HoldTimers lives (a tool wait), the program's own timers do not act: each timer that
// fires keeps one pending run (firing again adds none), and the pending runs take place in the
// order they fired once the last hold has ended and the program is back in its event loop. So
// the window repaints during a wait but nothing changes under the running operation.
class HoldTimers {
 public:
  HoldTimers();
  ~HoldTimers();
  HoldTimers(const HoldTimers&) = delete;
  HoldTimers& operator=(const HoldTimers&) = delete;
};

// True while a hold is in force.
bool TimersHeld();

// Runs `work` at once, or while timers are held, once they are released. `key` names the timer:
// a timer already pending adds nothing. Work of other threads is never held.
void RunOrHold(const void* key, std::function<void()> work);

// Forgets the pending run of `key` (the timer was stopped or is going away).
void DropHeld(const void* key);

// Connects `timer`'s timeouts to `work` through RunOrHold; a pending run is skipped when the timer
// has been stopped or destroyed meanwhile.
void ConnectHeld(QTimer& timer, QObject* context, std::function<void()> work);

class Timer {
 public:
  virtual ~Timer() { DropHeld(this); }
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
  virtual int interval() const = 0;
  void setOnTimeout(std::function<void()> f) { onTimeout_ = std::move(f); }

 protected:
  // A tick: acts now, or after the tool wait that is running.
  void fire() {
    RunOrHold(this, [this] {
      if (onTimeout_) onTimeout_();
    });
  }
  // Implementations call this from stop(): a stopped timer's held tick does not run.
  void dropHeld() { DropHeld(this); }

 private:
  std::function<void()> onTimeout_;
};

using TimerFactory = std::function<std::unique_ptr<Timer>(int intervalMs)>;

// A QTimer that repeats until stopped.
class QtTimer : public Timer {
 public:
  explicit QtTimer(int intervalMs) {
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
  }
  void start() override { timer_.start(); }
  void stop() override {
    timer_.stop();
    dropHeld();
  }
  bool isActive() const override { return timer_.isActive(); }
  int interval() const override { return timer_.interval(); }

 private:
  QTimer timer_;
};

inline TimerFactory QtTimers() {
  return [](int ms) { return std::make_unique<QtTimer>(ms); };
}

}  // namespace platform
