/*
 * Makes one process the owner of a lock and a socket, and passes the command lines of later starts
 * to it. AlreadyRunning tries the lock through TSharedMem: the winner listens, while a loser may
 * call forward, which sends one message and waits for a one-byte reply. In the owner,
 * onNewConnection and onReadyRead collect the bytes, decode the record and call the handler given
 * to SetOnParameter. These slots depend on the owner's event loop, so a later start gets no answer
 * while that loop is blocked.
 */
#include "player/startup/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>
#include <cerrno>

namespace startup {
namespace {

// Reply bytes must not be 0, which forward uses for "no reply arrived".
constexpr char kHandled = 'H';
constexpr char kNoWindow = 'N';
constexpr int kConnectMs = 2000;
// A message larger than this is not a command line; the connection is dropped.
constexpr quint32 kMaxBytes = 16 * 1024 * 1024;

void putU32(QByteArray* out, quint32 v) {
  char b[4];
  qToLittleEndian(v, b);
  out->append(b, 4);
}

quint32 getU32(const QByteArray& in, int at) {
  return qFromLittleEndian<quint32>(in.constData() + at);
}

// Client message: class-name length, class name (UTF-8), the encoded record.
QByteArray buildMessage(const QString& windowClass, const CopyDataRecord& record) {
  // For the class name "TfrmPlova" the length field holds 9, so the record starts at byte 13.
  QByteArray out;
  const QByteArray cls = windowClass.toUtf8();
  putU32(&out, static_cast<quint32>(cls.size()));
  out += cls;
  out += record.Encode();
  return out;
}

}  // namespace

// ---- CopyDataRecord ----

CopyDataRecord CopyDataRecord::FromParameters(const QStringList& params) {
  CopyDataRecord r;
  r.dataWord = static_cast<quint32>(params.size());
  QString text;
  // A single parameter travels unchanged, so line breaks inside it survive; Parameters does not
  // split when the data word is 1. Two parameters a and b become "a", CR LF, "b", CR LF: 6 bytes
  // plus the NUL.
  if (params.size() == 1) {
    text = params.first();
  } else {
    for (const QString& p : params) text += p + "\r\n";
  }
  r.data = text.toUtf8();
  r.data.append('\0');
  return r;
}

QString CopyDataRecord::text() const {
  const int nul = data.indexOf('\0');
  return QString::fromUtf8(nul < 0 ? data : data.left(nul));
}

QStringList CopyDataRecord::Parameters() const {
  const QString t = text();
  if (dataWord == 1) return {t};
  QStringList out;
  QString line;
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (t[i] == '\r' || t[i] == '\n') {
      out << line;
      line.clear();
      // Skips the LF of a CR LF pair, which would otherwise add an empty parameter after each
      // line.
      if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
    } else {
      line += t[i];
    }
  }
  // A last line without a break still counts, while a final break adds no empty parameter.
  if (!line.isEmpty()) out << line;
  return out;
}

QByteArray CopyDataRecord::Encode() const {
  QByteArray out;
  putU32(&out, dataWord);
  putU32(&out, static_cast<quint32>(data.size()));
  out += data;
  return out;
}

bool CopyDataRecord::Decode(const QByteArray& bytes, CopyDataRecord* record, int* used) {
  if (bytes.size() < 8) return false;
  const quint32 count = getU32(bytes, 4);
  // False covers both an incomplete and an oversized record; onReadyRead tells them apart by
  // reading the count itself.
  if (count > kMaxBytes || bytes.size() < 8 + static_cast<qsizetype>(count)) return false;
  record->dataWord = getU32(bytes, 0);
  record->data = bytes.mid(8, count);
  *used = 8 + static_cast<int>(count);
  return true;
}

// ---- TSharedMem ----

TSharedMem::TSharedMem(const QString& name, int size, const QString& folder)
    : name_(name), size_(size), folder_(folder) {
  if (folder_.isEmpty())
    folder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  QDir().mkpath(folder_);
  lock_ = std::make_unique<QLockFile>(LockPath());
  // Never stale by age: only when the process that holds it is gone.
  lock_->setStaleLockTime(0);
  // Tries once without waiting, so a later start learns at once that it is not the first.
  if (lock_->tryLock(0)) {
    created_ = true;
    return;
  }
  // Other lock errors, such as a folder that cannot be written, do not show that an instance runs,
  // so they throw.
  if (lock_->error() == QLockFile::LockFailedError) return;  // another instance holds it
  throw SharedMemError(
      QString("Error creating shared memory %1 (%2)").arg(name_).arg(errno).toStdString());
}

TSharedMem::~TSharedMem() {
  if (created_) lock_->unlock();
}

QString TSharedMem::SocketPath() const { return folder_ + "/" + name_; }
QString TSharedMem::LockPath() const { return folder_ + "/" + name_ + ".lock"; }

// ---- SingleInstance ----

SingleInstance::SingleInstance(QString name, QString folder, QObject* parent)
    : QObject(parent), name_(std::move(name)), folder_(std::move(folder)) {
  wait_ = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
}

SingleInstance::~SingleInstance() {
  // Closes the socket while the lock is still held. `shared_` is released after this body but
  // before QObject deletes its child server; without the close, a new owner could already be using
  // the path when the old server is torn down.
  if (server_) server_->close();
}

bool SingleInstance::AlreadyRunning(const QString& windowClass, bool sendParameters,
                                    const QStringList& parameters) {
  shared_ = std::make_unique<TSharedMem>(name_, 4, folder_);
  // Holding the lock means no other owner is listening at this path, which is why a leftover
  // socket file may be removed below.
  if (shared_->Created()) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a first instance that crashed.
    QLocalServer::removeServer(shared_->SocketPath());
    if (!server_->listen(shared_->SocketPath()))
      throw SharedMemError(QString("Error creating shared memory %1 (%2)")
                               .arg(name_)
                               .arg(static_cast<int>(server_->serverError()))
                               .toStdString());
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return false;
  }
  // Both Handled and GaveUp end in true, so a start whose parameters were never accepted still
  // reports a running instance.
  if (sendParameters && !windowClass.isEmpty() && !parameters.isEmpty() &&
      forward(windowClass, parameters) == Forwarded::NoAnswer)
    return false;  // the first instance hangs: start on our own rather than wait for it
  return true;
}

SingleInstance::Forwarded SingleInstance::forward(const QString& windowClass,
                                                  const QStringList& parameters) {
  const QByteArray message = buildMessage(windowClass, CopyDataRecord::FromParameters(parameters));
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    // Each attempt uses a new socket. A failed connection, a "no window" reply and a connection
    // closed without a reply all lead to the next attempt.
    QLocalSocket socket;
    socket.connectToServer(shared_->SocketPath());
    if (socket.waitForConnected(kConnectMs)) {
      socket.write(message);
      // Like a synchronous send: wait until the first instance answers (or goes away), but
      // not for ever.
      QDeadlineTimer deadline(answerMs_);
      socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
      // Ends on a reply, a closed connection or the deadline. A byte that came just before the
      // close is still read below.
      while (socket.bytesAvailable() < 1 && socket.state() == QLocalSocket::ConnectedState &&
             !deadline.hasExpired())
        socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
      char reply = 0;
      if (socket.bytesAvailable() > 0) socket.getChar(&reply);
      if (reply == kHandled) return Forwarded::Handled;
      // Still connected without a reply means the time ran out. Sending again would risk the same
      // files being handled twice, so the attempts stop here.
      if (reply == 0 && socket.state() == QLocalSocket::ConnectedState) {
        socket.abort();
        return Forwarded::NoAnswer;
      }
    }
    wait_(kRetryMs);
  }
  return Forwarded::GaveUp;
}

void SingleInstance::SetOnParameter(const QString& windowClass, ParameterHandler handler) {
  windowClass_ = windowClass;
  handler_ = std::move(handler);
}

void SingleInstance::onNewConnection() {
  // One signal may stand for several waiting connections, so the queue is emptied.
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    // Bytes that arrived before readyRead was connected would not raise the signal again.
    if (socket->bytesAvailable() > 0) onReadyRead(socket);
  }
}

void SingleInstance::onReadyRead(QLocalSocket* socket) {
  // A message may come in pieces. The bytes so far stay on the socket as a property, and parsing
  // starts again from the front each time.
  QByteArray buffer = socket->property("rkBuffer").toByteArray() + socket->readAll();
  socket->setProperty("rkBuffer", buffer);
  if (buffer.size() < 4) return;
  const quint32 clsLen = getU32(buffer, 0);
  // Bounds the class name, so a wrong length cannot keep the buffer growing while the rest is
  // awaited.
  if (clsLen > 1024) {
    socket->abort();
    return;
  }
  if (buffer.size() < 4 + static_cast<qsizetype>(clsLen)) return;
  const QString cls = QString::fromUtf8(buffer.mid(4, clsLen));
  CopyDataRecord record;
  int used = 0;
  const QByteArray rest = buffer.mid(4 + clsLen);
  if (!CopyDataRecord::Decode(rest, &record, &used)) {
    // A count over the limit can never decode, so the connection is dropped; otherwise more bytes
    // are awaited.
    if (rest.size() >= 8 && getU32(rest, 4) > kMaxBytes) socket->abort();
    return;
  }
  // Cleared before the handler runs, so that a further readyRead during it does not decode the
  // same record again.
  socket->setProperty("rkBuffer", QByteArray());
  // The window of that class must exist, as the first instance's window is looked up by class.
  if (!handler_ || windowClass_.compare(cls, Qt::CaseInsensitive) != 0) {
    socket->putChar(kNoWindow);
    socket->flush();
    socket->disconnectFromServer();
    return;
  }
  // The reply follows the last handler call, so the time spent here counts against the sender's
  // answer timeout, 5000 ms by default.
  for (const QString& p : record.Parameters()) handler_(p);
  emit copyDataReceived(record.dataWord, record.text());
  socket->putChar(kHandled);
  socket->flush();
  socket->disconnectFromServer();
}

}  // namespace startup
