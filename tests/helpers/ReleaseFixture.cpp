#include "ReleaseFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/RkTest.h"

namespace rktest {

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
  p.closeWriteChannel();
  p.waitForFinished(60000);
  if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return p.readAllStandardOutput();
}

SigningKey::SigningKey(const QString& name) {
  home_ = rktest::homeDir() + "/gnupg-" + name;
  QDir().mkpath(home_);
  QFile::setPermissions(home_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  run("gpg",
      {"--homedir", home_, "--batch", "--pinentry-mode", "loopback", "--passphrase", "",
       "--quick-generate-key", name + " <" + name + "@reelkeep.test>", "ed25519", "sign", "never"});
  publicKey_ = home_ + "/public.asc";
  QFile f(publicKey_);
  f.open(QIODevice::WriteOnly);
  f.write(run("gpg", {"--homedir", home_, "--armor", "--export"}));
}

SigningKey::~SigningKey() { run("gpgconf", {"--homedir", home_, "--kill", "all"}); }

QByteArray SigningKey::detachSign(const QByteArray& data) const {
  QTemporaryDir dir(home_ + "/sign-XXXXXX");
  QFile f(dir.path() + "/data");
  f.open(QIODevice::WriteOnly);
  f.write(data);
  f.close();
  run("gpg", {"--homedir", home_, "--batch", "--yes", "--pinentry-mode", "loopback", "--passphrase",
              "", "--detach-sign", "-o", dir.path() + "/data.sig", dir.path() + "/data"});
  QFile sig(dir.path() + "/data.sig");
  sig.open(QIODevice::ReadOnly);
  return sig.readAll();
}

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
  QTemporaryDir dir(rktest::homeDir() + "/zip-XXXXXX");
  QFile f(dir.path() + "/" + name);
  f.open(QIODevice::WriteOnly);
  f.write(content);
  f.close();
  run("python3", {"-m", "zipfile", "-c", dir.path() + "/a.zip", dir.path() + "/" + name});
  QFile zip(dir.path() + "/a.zip");
  zip.open(QIODevice::ReadOnly);
  return zip.readAll();
}

QByteArray Sha256Hex(const QByteArray& data) {
  return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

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

ReleaseServer::ReleaseServer() {
  http_ = std::make_unique<LocalHttpServer>([this](const HttpRequest& r) {
    const QString path = r.url().path();
    for (auto [prefix, files] : {std::pair{QString("/extractor/"), &extractor},
                                 std::pair{QString("/runtime/"), &runtime}}) {
      if (path.startsWith(prefix) && files->files.contains(path.mid(prefix.size())))
        return files->files.value(path.mid(prefix.size()));
    }
    HttpResponse missing{404, "<html><body>Not Found</body></html>"};
    missing.contentType = "text/html";
    return missing;
  });
}

QStringList ReleaseServer::requested() const {
  QStringList paths;
  for (const HttpRequest& r : http_->requests()) paths << r.url().path();
  return paths;
}

}  // namespace rktest
