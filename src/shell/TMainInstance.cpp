#include "shell/TMainInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace shell {
namespace {
constexpr char kRaise[] = "raise\n";
constexpr char kAck[] = "ok\n";

QString runtimeFolder() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return dir;
}

// Asks the copy listening on `socketPath` to raise itself; true when it acknowledged.
bool askToRaise(const QString& socketPath) {
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(1000)) return false;
  socket.write(kRaise);
  if (!socket.waitForBytesWritten(1000)) return false;
  while (socket.bytesAvailable() < qint64(sizeof(kAck) - 1)) {
    if (!socket.waitForReadyRead(2000)) return false;
  }
  return socket.readAll().startsWith("ok");
}
}  // namespace

TMainInstance::TMainInstance(const QString& key, QObject* parent)
    : QObject(parent),
      lockPath_(runtimeFolder() + "/" + key + ".lock"),
      socketPath_(runtimeFolder() + "/" + key + ".socket") {}

TMainInstance::~TMainInstance() {
  if (server_) server_->close();
}

bool TMainInstance::BecomeFirst() {
  // A lock left by a copy that crashed names a process that no longer runs: QLockFile takes it
  // over. A running copy's lock never goes stale by age.
  QElapsedTimer waited;
  waited.start();
  while (true) {
    auto lock = std::make_unique<QLockFile>(lockPath_);
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
      lock_ = std::move(lock);
      break;
    }
    if (askToRaise(socketPath_)) return false;
    // The other copy may still be starting and not listen yet.
    if (waited.elapsed() > 5000) return false;
    QThread::msleep(100);
  }
  QLocalServer::removeServer(socketPath_);  // a socket file left by a crashed copy
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  server_->listen(socketPath_);
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      connect(s, &QLocalSocket::readyRead, this, [this, s] {
        if (!s->canReadLine()) return;
        if (s->readLine() == kRaise) {
          emit RaiseRequested();
          s->write(kAck);
          s->flush();
        }
        s->disconnectFromServer();
      });
    }
  });
  return true;
}

}  // namespace shell
