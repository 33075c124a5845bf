#pragma once
// A tinyproxy of the test's own on 127.0.0.1: its configuration, port, log and pid file in a
// temporary folder, so a system-wide tinyproxy neither helps nor collides.
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace rktest {

class Tinyproxy {
 public:
  struct Options {
    QList<quint16> connectPorts;  // ports CONNECT may reach; none: tinyproxy's default (all)
    QString user;  // with a password: Basic proxy authentication; letters, digits and "-._"
    QString password;
  };

  explicit Tinyproxy(const Options& options);
  Tinyproxy() : Tinyproxy(Options{}) {}
  ~Tinyproxy();

  // Empty when the proxy runs; otherwise why it does not.
  const QString& error() const { return error_; }
  quint16 port() const { return port_; }
  // "http://127.0.0.1:port", with `credentials` ("user:password") inserted when given.
  QString address(const QString& credentials = {}) const;
  QString log() const;
  // Requests the proxy carried to 127.0.0.1:`serverPort` so far.
  int requestsTo(quint16 serverPort) const;

 private:
  QTemporaryDir dir_;
  QProcess process_;
  quint16 port_ = 0;
  QString error_;
};

}  // namespace rktest
