#pragma once
// Repeating timers behind an interface, so that tests can tick them by hand.
#include <QTimer>
#include <functional>
#include <memory>

namespace platform {

class Timer {
 public:
  virtual ~Timer() = default;
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
  virtual int interval() const = 0;
  void setOnTimeout(std::function<void()> f) { onTimeout_ = std::move(f); }

 protected:
  void fire() {
    if (onTimeout_) onTimeout_();
  }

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
  void stop() override { timer_.stop(); }
  bool isActive() const override { return timer_.isActive(); }
  int interval() const override { return timer_.interval(); }

 private:
  QTimer timer_;
};

inline TimerFactory QtTimers() {
  return [](int ms) { return std::make_unique<QtTimer>(ms); };
}

}  // namespace platform
