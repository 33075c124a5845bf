/*
 * Asks one address for its headers again and again to tell whether the network is reachable. The
 * constructor starts the first check and SetEnabled starts the timer for later ones. Each check
 * runs Check() in its own thread, which stays in running_ until its finished handler, on the
 * detector's thread, takes the result. Results that arrive before the first timer tick go out
 * through OnConnectionStatus; later ones are signalled only when the state changes.
 */
#include "shell/TXNetDetect.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <atomic>

#include "platform/Config.h"
#include "platform/Proxy.h"
#include "platform/Timers.h"

namespace shell {
namespace {
std::atomic<int> g_running{0};
}

int TConnCheckThread::Running() { return g_running.load(); }

void TConnCheckThread::run() {
  ++g_running;
  result_ = Check(url_, timeOut_);
  --g_running;
}

bool TConnCheckThread::Check(const QString& url, int timeOutMs) {
  QNetworkAccessManager nam;
  platform::UseEnvironmentProxy(nam);
  QNetworkRequest req{QUrl(url)};
  req.setHeader(QNetworkRequest::UserAgentHeader, "XNetDetect v2.1");
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  req.setRawHeader("Connection", "keep-alive");
  // The time-out bounds the wait for the connection, not the whole body.
  req.setTransferTimeout(timeOutMs);
  QNetworkReply* reply = nam.head(req);
  QEventLoop loop;
  bool answered = false;
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
      answered = true;
      loop.quit();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A reply that has already finished emits no further signal, so nothing would end the loop.
  if (!reply->isFinished()) loop.exec();
  // Any HTTP status counts, so a 404 is an answer too.
  answered = answered || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() ||
             reply->error() == QNetworkReply::NoError;
  // The result is taken first because abort() puts an error on a reply that is still open.
  reply->abort();
  delete reply;
  return answered;
}

TXNetDetect::TXNetDetect(QObject* parent)
    : QObject(parent), url_(platform::config::ConnectionCheckAddress()) {
  platform::ConnectHeld(timer_, this, [this] {
    first_ = false;
    startCheck();
  });
  timer_.setInterval(interval_);
  startCheck();
}

TXNetDetect::~TXNetDetect() {
  for (TConnCheckThread* thread : running_) {
    // Drops the finished handler, as the thread is deleted right here.
    thread->disconnect(this);
    thread->quit();  // leaves the check's wait at once
    thread->wait();
    delete thread;
  }
}

void TXNetDetect::SetInterval(int ms) {
  if (ms < 1000) return;
  interval_ = ms;
  timer_.setInterval(ms);
}

void TXNetDetect::SetEnabled(bool on) {
  if (on)
    timer_.start(interval_);
  else
    timer_.stop();
}

void TXNetDetect::startCheck() {
  // The thread keeps its own copies, so SetUrl and SetTimeOut affect only later checks.
  auto* thread = new TConnCheckThread(url_, timeOut_);
  running_ << thread;
  connect(thread, &QThread::finished, this, [this, thread] {
    const bool result = thread->result();
    running_.removeOne(thread);
    thread->deleteLater();
    checkEnded(result);
  });
  thread->start();
}

// lastNegated_ holds the opposite of the last result, so equality means a change: after true it is
// false, and a new false matches it and is signalled.
void TXNetDetect::checkEnded(bool result) {
  if (first_) {
    lastNegated_ = !result;
    emit OnConnectionStatus(result);
    return;
  }
  if (result == lastNegated_) emit OnConnectionStatusChanged(result);
  lastNegated_ = !result;
}

}  // namespace shell
