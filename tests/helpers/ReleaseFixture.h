#pragma once
// A stand-in release server for the helper update: a signing key of the test's own in a private
// GNUPGHOME, a stand-in extractor (a script that prints its version and the JSON it is asked
// for), its SHA2-256SUMS and signature, and a stand-in runtime archive with its sum; served over
// plain HTTP, or over HTTPS with a certificate of the test's own that this process trusts.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSslServer>
#include <QString>
#include <QStringList>
#include <memory>

#include "support/LocalHttpServer.h"

namespace rktest {

// Runs `program` with `args`; its standard output, or a failed QVERIFY-able empty result.
QByteArray run(const QString& program, const QStringList& args, int* exitCode = nullptr,
               const QByteArray& input = {});

// A GnuPG home of the test's own with one signing key.
class SigningKey {
 public:
  explicit SigningKey(const QString& name);
  ~SigningKey();
  const QString& home() const { return home_; }
  // The public key, ASCII-armoured, written to a file.
  const QString& publicKey() const { return publicKey_; }
  QByteArray detachSign(const QByteArray& data) const;

 private:
  QString home_;
  QString publicKey_;
};

// The stand-in extractor's script: `--version` prints `version`; otherwise it records its
// arguments in `argsFile` and prints one video's JSON.
QByteArray StandInExtractor(const QString& version, const QString& argsFile);
// A stand-in deno whose --version prints `versionLine` and ends with `exitCode`.
QByteArray StandInRuntime(const QByteArray& versionLine, int exitCode = 0);
// A zip archive holding one executable file `name` with `content`.
QByteArray ZipWith(const QString& name, const QByteArray& content);
// A zip archive holding these files (name, content), in this order.
QByteArray ZipWith(const QList<QPair<QString, QByteArray>>& files);
// `zip` with the uncompressed size its headers list for `name` replaced by `size`.
QByteArray WithListedSize(QByteArray zip, const QString& name, quint32 size);
QByteArray Sha256Hex(const QByteArray& data);

// The files a release folder serves; the server answers 404 for the rest.
struct ReleaseFiles {
  QHash<QString, HttpResponse> files;  // by name
  void put(const QString& name, const QByteArray& body) { files[name] = HttpResponse{200, body}; }
  // yt-dlp, SHA2-256SUMS (with a line for yt-dlp and one for another file) and its signature.
  void putSignedExtractor(const QByteArray& program, const SigningKey& key);
  void putRuntime(const QString& archive, const QByteArray& zip);
};

// TLS in front of a plain local server: each connection is passed on to `backendPort`. Its
// certificate (for 127.0.0.1, made with openssl once per test run) is added to the CA
// certificates of this process's default TLS configuration.
class TlsFront : public QObject {
  Q_OBJECT
 public:
  explicit TlsFront(quint16 backendPort);
  QString base() const { return QString("https://127.0.0.1:%1/").arg(server_.serverPort()); }

 private:
  QSslServer server_;
  quint16 backend_;
};

class ReleaseServer {
 public:
  // `tls`: the files are served over HTTPS.
  explicit ReleaseServer(bool tls = false);
  ~ReleaseServer();
  LocalHttpServer& http() { return *http_; }
  ReleaseFiles extractor;  // under /extractor/
  ReleaseFiles runtime;    // under /runtime/
  QString base() const;
  QString extractorBase() const { return base() + "extractor/"; }
  QString runtimeBase() const { return base() + "runtime/"; }
  QStringList requested() const;

 private:
  std::unique_ptr<LocalHttpServer> http_;
  std::unique_ptr<TlsFront> tls_;
};

}  // namespace rktest
