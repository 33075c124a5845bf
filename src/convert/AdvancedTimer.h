#pragma once
// A timer that carries two payload texts, so one handler can serve several timers: the
// conversion monitor keeps the watched file in Buddy and the expected size in Message.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace convert {

class TAdvancedTimer : public QObject {
  Q_OBJECT
 public:
  explicit TAdvancedTimer(QObject* parent = nullptr);
  ~TAdvancedTimer() override;

  // Setting any of these restarts the timer (when enabled).
  void setEnabled(bool enabled);
  void setInterval(int ms);
  void setBuddy(const QString& buddy);
  void setMessage(const QString& message);
  void setOnTimer(std::function<void(TAdvancedTimer*)> handler);

  bool Enabled() const { return enabled_; }
  int Interval() const { return interval_; }
  const QString& Buddy() const { return buddy_; }
  const QString& Message() const { return message_; }

  // Runs OnTimer now, as a tick would.
  void fire();

 private:
  void restart();

  QTimer timer_;
  bool enabled_ = true;
  int interval_ = 1000;
  QString buddy_;
  QString message_;
  std::function<void(TAdvancedTimer*)> onTimer_;
};

}  // namespace convert
