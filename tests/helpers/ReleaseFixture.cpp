/*
 * Makes the signed and checksummed downloads a test needs and serves them from a local server.
 * Keys, archives and the certificate come from gpg, python3 and openssl, started through run, with
 * their files under the test home folder. The results go into the two file tables of
 * ReleaseServer, which answers each request from their content at that moment. With TLS on,
 * TlsFront accepts the encrypted connections and passes the plain bytes to the same HTTP server.
 */
#include "ReleaseFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <tuple>

#include "support/RkTest.h"

namespace rktest {

// Returns the standard output. exitCode may be null; it receives -1 when the program could not be
// started or crashed.
QByteArray run(const QString& program, const QStringList& args, int* exitCode,
               const QByteArray& input) {
  QProcess p;
  // gpg's chatter on its error output is not looked at.
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start(program, args);
  if (!p.waitForStarted(10000)) {
    if (exitCode) *exitCode = -1;
    return {};
  }
  if (!input.isEmpty()) p.write(input);
  // Signals the end of input; a program that reads its input to the end would otherwise keep
  // waiting.
  p.closeWriteChannel();
  p.waitForFinished(60000);
  if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return p.readAllStandardOutput();
}

// Each name gets its own gpg home, so a home holds a single key, and signing and exporting need
// not say which.
SigningKey::SigningKey(const QString& name) {
  home_ = rktest::homeDir() + "/gnupg-" + name;
  QDir().mkpath(home_);
  // gpg complains about a home folder that other users can access.
  QFile::setPermissions(home_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Batch mode and the loopback entry let gpg take the passphrase from the command line, so no
  // prompt holds up the test.
  run("gpg",
      {"--homedir", home_, "--batch", "--pinentry-mode", "loopback", "--passphrase", "",
       "--quick-generate-key", name + " <" + name + "@reelkeep.test>", "ed25519", "sign", "never"});
  publicKey_ = home_ + "/public.asc";
  QFile f(publicKey_);
  f.open(QIODevice::WriteOnly);
  f.write(run("gpg", {"--homedir", home_, "--armor", "--export"}));
}

// gpg leaves an agent running for each home folder, which would outlive the test.
SigningKey::~SigningKey() { run("gpgconf", {"--homedir", home_, "--kill", "all"}); }

QByteArray SigningKey::detachSign(const QByteArray& data) const {
  QTemporaryDir dir(home_ + "/sign-XXXXXX");
  QFile f(dir.path() + "/data");
  f.open(QIODevice::WriteOnly);
  f.write(data);
  // Writes out the buffered data before gpg reads the file.
  f.close();
  run("gpg", {"--homedir", home_, "--batch", "--yes", "--pinentry-mode", "loopback", "--passphrase",
              "", "--detach-sign", "-o", dir.path() + "/data.sig", dir.path() + "/data"});
  QFile sig(dir.path() + "/data.sig");
  sig.open(QIODevice::ReadOnly);
  return sig.readAll();
}

// A shell script that answers --version with the given text. Otherwise it writes its arguments to
// argsFile, one per line, and prints a fixed JSON answer. The path stands in single quotes, so it
// must not contain one.
QByteArray StandInExtractor(const QString& version, const QString& argsFile) {
  return "#!/bin/sh\n"
         "if [ \"$1\" = --version ]; then echo " +
         version.toUtf8() +
         "; exit 0; fi\n"
         "printf '%s\\n' \"$@\" > '" +
         argsFile.toUtf8() +
         "'\n"
         "echo '{\"title\":\"Clip\",\"url\":\"http://media.test/clip.mp4\",\"ext\":\"mp4\"}'\n";
}

QByteArray StandInRuntime(const QByteArray& versionLine, int exitCode) {
  return "#!/bin/sh\necho '" + versionLine + "'\nexit " + QByteArray::number(exitCode) + "\n";
}

QByteArray ZipWith(const QString& name, const QByteArray& content) {
  return ZipWith({{name, content}});
}

// The entries lie at the top of the archive, without folders, since python's zipfile command
// stores only the last part of each path.
QByteArray ZipWith(const QList<QPair<QString, QByteArray>>& files) {
  QTemporaryDir dir(rktest::homeDir() + "/zip-XXXXXX");
  QStringList args = {"-m", "zipfile", "-c", dir.path() + "/a.zip"};
  for (const auto& [name, content] : files) {
    QFile f(dir.path() + "/" + name);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    f.close();
    args << dir.path() + "/" + name;
  }
  run("python3", args);
  QFile zip(dir.path() + "/a.zip");
  zip.open(QIODevice::ReadOnly);
  return zip.readAll();
}

// Changes only the uncompressed size an entry claims, in both places that list it, and leaves the
// data and checksum as they are. The archive is taken by value, so the caller's copy stays intact.
QByteArray WithListedSize(QByteArray zip, const QString& name, quint32 size) {
  const QByteArray file = name.toUtf8();
  // Local headers ("PK\3\4": size at 22, name length at 26, name at 30) and central directory
  // entries ("PK\1\2": size at 24, name length at 28, name at 46).
  for (const auto& [signature, sizeAt, nameAt] : {std::tuple{QByteArray("PK\x03\x04"), 22, 30},
                                                  std::tuple{QByteArray("PK\x01\x02"), 24, 46}}) {
    for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4)) {
      if (zip.mid(at + nameAt, file.size()) != file) continue;
      // Zip numbers are little-endian: 0x01020304 is stored as 04 03 02 01.
      for (int i = 0; i < 4; ++i) zip[at + sizeAt + i] = char((size >> (8 * i)) & 0xff);
    }
  }
  return zip;
}

QByteArray Sha256Hex(const QByteArray& data) {
  return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// The signature covers the checksum list, and the list covers the program. The first entry's name
// begins with the wanted one but has another hash, so a reader must match the whole name.
void ReleaseFiles::putSignedExtractor(const QByteArray& program, const SigningKey& key) {
  const QByteArray sums =
      Sha256Hex("another build") + "  yt-dlp.exe\n" + Sha256Hex(program) + "  yt-dlp\n";
  put("yt-dlp", program);
  put("SHA2-256SUMS", sums);
  put("SHA2-256SUMS.sig", key.detachSign(sums));
}

void ReleaseFiles::putRuntime(const QString& archive, const QByteArray& zip) {
  put(archive, zip);
  put(archive + ".sha256sum", Sha256Hex(zip) + "  " + archive.toUtf8() + "\n");
}

namespace {

// The test run's certificate for 127.0.0.1, trusted by this process from the first use on.
const QSslConfiguration& serverTls() {
  // Runs once, on the first call; later calls reuse the certificate.
  static const QSslConfiguration configuration = [] {
    const QString folder = rktest::homeDir() + "/tls";
    QDir().mkpath(folder);
    // Clients compare the address they connect to with subjectAltName, so it is listed there as an
    // IP.
    run("openssl",
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
         "-keyout", folder + "/key.pem", "-out", folder + "/cert.pem"});
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromPath(folder + "/cert.pem", QSsl::Pem);
    const QSslKey key(readFile(folder + "/key.pem"), QSsl::Ec);
    QSslConfiguration client = QSslConfiguration::defaultConfiguration();
    // The certificate is self-signed, so it has to be its own authority.
    client.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(client);
    QSslConfiguration server = QSslConfiguration::defaultConfiguration();
    server.setLocalCertificate(certificates.value(0));
    server.setPrivateKey(key);
    server.setPeerVerifyMode(QSslSocket::VerifyNone);
    return server;
  }();
  return configuration;
}

}  // namespace

TlsFront::TlsFront(quint16 backendPort) : backend_(backendPort) {
  server_.setSslConfiguration(serverTls());
  connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
    // One signal can stand for several waiting connections, so all are taken.
    while (QTcpSocket* front = server_.nextPendingConnection()) {
      // As a child of the front socket, the backend socket is deleted along with it.
      auto* back = new QTcpSocket(front);
      back->connectToHost(QHostAddress::LocalHost, backend_);
      connect(front, &QIODevice::readyRead, back, [front, back] { back->write(front->readAll()); });
      connect(back, &QIODevice::readyRead, front, [front, back] { front->write(back->readAll()); });
      connect(back, &QAbstractSocket::disconnected, front,
              [front] { front->disconnectFromHost(); });
      connect(front, &QAbstractSocket::disconnected, front, [front, back] {
        back->disconnectFromHost();
        front->deleteLater();
      });
      // Bytes that came in before the handlers were connected raise no further signal, so they are
      // passed on here. The socket holds them until it is connected.
      back->write(front->readAll());
    }
  });
  QVERIFY(server_.listen(QHostAddress::LocalHost));
}

ReleaseServer::~ReleaseServer() = default;

QString ReleaseServer::base() const { return tls_ ? tls_->base() : http_->base(); }

ReleaseServer::ReleaseServer(bool tls) {
  // The handler looks into the tables on each request, so files put there after construction are
  // served too.
  http_ = std::make_unique<LocalHttpServer>([this](const HttpRequest& r) {
    const QString path = r.url().path();
    for (auto [prefix, files] : {std::pair{QString("/extractor/"), &extractor},
                                 std::pair{QString("/runtime/"), &runtime}}) {
      // "/extractor/SHA2-256SUMS" is looked up as "SHA2-256SUMS" in the extractor table.
      if (path.startsWith(prefix) && files->files.contains(path.mid(prefix.size())))
        return files->files.value(path.mid(prefix.size()));
    }
    HttpResponse missing{404, "<html><body>Not Found</body></html>"};
    missing.contentType = "text/html";
    return missing;
  });
  // Comes after the HTTP server, whose port it needs.
  if (tls) tls_ = std::make_unique<TlsFront>(http_->port());
}

QStringList ReleaseServer::requested() const {
  QStringList paths;
  for (const HttpRequest& r : http_->requests()) paths << r.url().path();
  return paths;
}

}  // namespace rktest
