#pragma once
// Connection detector: each check runs in its own short-lived thread; the result is reported on
// the thread that owns the detector (the user-interface thread).
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

namespace shell {

class TConnCheckThread : public QThread {
  Q_OBJECT
 public:
  TConnCheckThread(QString url, int timeOutMs) : url_(std::move(url)), timeOut_(timeOutMs) {}
  bool result() const { return result_; }
  // Checks still running in any thread (a window must not close under one).
  static int Running();

  // One check: open `url` without following redirections, no cache, the agent "XNetDetect v2.1";
  // true when the server answered at all.
  static bool Check(const QString& url, int timeOutMs);

 protected:
  void run() override;

 private:
  const QString url_;
  const int timeOut_;
  bool result_ = false;
};

class TXNetDetect : public QObject {
  Q_OBJECT
 public:
  // Starts the first check at once, with the built-in address and time-out.
  explicit TXNetDetect(QObject* parent = nullptr);
  // Ends a check still running before the network layer can go away with the application.
  ~TXNetDetect() override;

  QString Url() const { return url_; }
  void SetUrl(const QString& url) { url_ = url; }
  int TimeOut() const { return timeOut_; }
  void SetTimeOut(int ms) { timeOut_ = ms; }
  int Interval() const { return interval_; }
  void SetInterval(int ms);  // values below 1000 are ignored
  bool Enabled() const { return timer_.isActive(); }
  void SetEnabled(bool on);

 signals:
  void OnConnectionStatus(bool isConnected);
  void OnConnectionStatusChanged(bool isConnected);

 private:
  void startCheck();
  void checkEnded(bool result);

  QString url_;
  int timeOut_ = 500;
  int interval_ = 5000;
  QTimer timer_;
  QList<TConnCheckThread*> running_;
  bool first_ = true;
  bool lastNegated_ = false;
};

}  // namespace shell
