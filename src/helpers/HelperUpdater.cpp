#include "helpers/HelperUpdater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSysInfo>
#include <filesystem>
#include <system_error>

#include "helpers/HelperLookup.h"
#include "helpers/HelperVersions.h"
#include "helpers/ReleaseKey.h"
#include "platform/Folders.h"
#include "platform/Processes.h"
#include "platform/ProfileFile.h"
#include "platform/Proxy.h"
#include "platform/Tools.h"

namespace helpers {
namespace {

constexpr const char* kSums = "SHA2-256SUMS";
constexpr const char* kSumsSignature = "SHA2-256SUMS.sig";
constexpr const char* kKeyring = "release-key.gpg";
constexpr const char* kUnpacked = "runtime";
constexpr qint64 kMaxToolOutput = 1024 * 1024;
constexpr QFile::Permissions kProgramPermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
    QFile::ReadOther | QFile::ExeOther;

QUrl releaseAddress(const QString& iniPath, const char* key, const char* fallback) {
  QString address = iniPath.isEmpty()
                        ? QString()
                        : platform::ReadProfileString(iniPath, "Helpers", key, {}).trimmed();
  if (address.isEmpty()) address = QString::fromLatin1(fallback);
  if (!address.endsWith('/')) address += '/';
  return QUrl(address);
}

QString mib(qint64 bytes) { return QString::number(bytes / (1024 * 1024)); }

// The SHA-256 the sums text gives for `name` ("<hex>  <name>" or "<hex> *<name>"); empty when
// it has no such line.
QByteArray sumFor(const QByteArray& sums, const QString& name) {
  for (const QByteArray& raw : sums.split('\n')) {
    const QList<QByteArray> fields = raw.simplified().split(' ');
    if (fields.size() != 2) continue;
    QByteArray file = fields[1];
    if (file.startsWith('*')) file.remove(0, 1);
    if (QString::fromUtf8(file) == name) return fields[0].toLower();
  }
  return {};
}

QByteArray sha256Of(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&f)) return {};
  return hash.result().toHex();
}

bool isSha256(const QByteArray& hex) {
  static const QRegularExpression pattern("^[0-9a-f]{64}$");
  return pattern.match(QString::fromLatin1(hex)).hasMatch();
}

QString lastLine(const QByteArray& text) {
  const QByteArrayList lines = text.trimmed().split('\n');
  return QString::fromUtf8(lines.last().trimmed()).left(200);
}

}  // namespace

QString RuntimeArchiveForThisMachine() {
  const QString cpu = QSysInfo::currentCpuArchitecture();
  if (cpu == "x86_64") return "deno-x86_64-unknown-linux-gnu.zip";
  if (cpu == "arm64") return "deno-aarch64-unknown-linux-gnu.zip";
  return {};
}

QUrl ExtractorReleaseAddress(const QString& iniPath) {
  return releaseAddress(iniPath, "ExtractorRelease",
                        "https://github.com/yt-dlp/yt-dlp/releases/latest/download/");
}

QUrl RuntimeReleaseAddress(const QString& iniPath) {
  return releaseAddress(iniPath, "RuntimeRelease",
                        "https://github.com/denoland/deno/releases/latest/download/");
}

UpdateSetup DefaultUpdateSetup(const QString& iniPath, bool runtimeFound) {
  UpdateSetup s;
  s.Folder = HelpersFolder();
  s.ExtractorRelease = ExtractorReleaseAddress(iniPath);
  s.RuntimeRelease = RuntimeReleaseAddress(iniPath);
  s.Installed = InstalledExtractor();
  s.InstallRuntime = !runtimeFound;
  s.RuntimeArchive = RuntimeArchiveForThisMachine();
  return s;
}

HelperUpdater::HelperUpdater(UpdateSetup setup, QString releaseKey, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), releaseKey_(std::move(releaseKey)) {
  platform::UseEnvironmentProxy(network_);
  runTimer_.setSingleShot(true);
  connect(&runTimer_, &QTimer::timeout, this, [this] {
    if (process_) process_->kill();
  });
}

HelperUpdater::~HelperUpdater() {
  done_ = true;
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
  }
  if (process_) {
    process_->disconnect(this);
    process_->kill();
  }
}

QString HelperUpdater::temp(const QString& name) const { return work_->path() + '/' + name; }

void HelperUpdater::start() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The work folder sits in the helpers folder, so the checked files move with a rename.
        QDir().mkpath(QFileInfo(setup_.Folder).absolutePath());
        if (!platform::UsePrivateFolder(setup_.Folder)) {
          fail("Installing failed: the folder " + setup_.Folder + " cannot be used.");
          return;
        }
        work_ = std::make_unique<QTemporaryDir>(setup_.Folder + "/.update-XXXXXX");
        if (!work_->isValid()) {
          fail("Installing failed: no work folder can be made in " + setup_.Folder + '.');
          return;
        }
        if (setup_.UpdateExtractor)
          extractorStart();
        else if (setup_.InstallRuntime)
          runtimeStart();
        else
          succeed();
      },
      Qt::QueuedConnection);
}

void HelperUpdater::cancel() {
  if (done_) return;
  outcome_.Cancelled = true;
  fail("Update cancelled.");
}

void HelperUpdater::fail(const QString& message) {
  if (done_) return;
  done_ = true;
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
  if (process_) {
    process_->disconnect(this);
    process_->kill();
  }
  runTimer_.stop();
  file_.reset();
  work_.reset();  // removes every fetched file
  outcome_.Ok = false;
  outcome_.Changed = changed_;
  QStringList text = messages_;
  text << message
       << (changed_ ? QString("The other helpers were left as they were.")
                    : QString("The installed helpers were left as they were."));
  outcome_.Message = text.join(' ');
  emit finished(outcome_);
}

void HelperUpdater::succeed() {
  if (done_) return;
  done_ = true;
  work_.reset();
  outcome_.Ok = true;
  outcome_.Changed = changed_;
  outcome_.Message =
      messages_.isEmpty() ? QString("The helpers are current.") : messages_.join(' ');
  emit finished(outcome_);
}

void HelperUpdater::download(const QString& name, const QUrl& base, qint64 limit, Next next) {
  const QUrl url = base.resolved(QUrl(name));
  const QString address = url.toDisplayString();
  emit progress("Downloading " + name, 0, -1);
  file_ = std::make_unique<QFile>(temp(name));
  if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    fail("Download failed: " + address + " — " + file_->fileName() + " cannot be written.");
    return;
  }
  QNetworkRequest request(url);
  request.setTransferTimeout(setup_.TransferTimeoutMs);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  reply_ = network_.get(request);
  auto why = std::make_shared<QString>();
  auto stop = [this, why](const QString& reason) {
    *why = reason;
    reply_->abort();
  };
  connect(reply_, &QNetworkReply::metaDataChanged, this, [this, stop, limit] {
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status >= 300) return;
    const QString type = reply_->header(QNetworkRequest::ContentTypeHeader).toString();
    if (type.trimmed().toLower().startsWith("text/html"))
      stop("the server sent a web page instead of the file");
    else if (reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit)
      stop("the file is larger than " + mib(limit) + " MiB");
  });
  connect(reply_, &QNetworkReply::readyRead, this, [this, why, stop, limit, name] {
    if (!why->isEmpty()) return;
    const QByteArray chunk = reply_->readAll();
    if (file_->size() + chunk.size() > limit) {
      stop("the file is larger than " + mib(limit) + " MiB");
      return;
    }
    if (file_->write(chunk) != chunk.size()) {
      stop("the file cannot be written");
      return;
    }
    const qint64 total = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    emit progress("Downloading " + name, file_->size(), total > 0 ? total : -1);
  });
  connect(reply_, &QNetworkReply::finished, this, [this, why, address, next] {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    if (done_) return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString reason = *why;
    if (reason.isEmpty()) {
      reason = platform::ProxyFailureText(*reply);
      if (reason.endsWith('.')) reason.chop(1);
    }
    if (reason.isEmpty() && status > 0 && (status < 200 || status >= 300))
      reason = QString("the server answered %1 %2")
                   .arg(status)
                   .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                   .trimmed();
    if (reason.isEmpty() && reply->error() == QNetworkReply::OperationCanceledError)
      reason = QString("no data came for %1 seconds").arg(setup_.TransferTimeoutMs / 1000.0);
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (reason.isEmpty() && announced > 0 && file_->size() != announced)
      reason = QString("the download ended after %1 of %2 bytes").arg(file_->size()).arg(announced);
    if (reason.isEmpty() && reply->error() != QNetworkReply::NoError) reason = reply->errorString();
    if (reason.isEmpty() && !file_->flush()) reason = "the file cannot be written";
    file_->close();
    if (!reason.isEmpty()) {
      fail("Download failed: " + address + " — " + reason + '.');
      return;
    }
    next();
  });
}

void HelperUpdater::runTool(const QString& program, const QStringList& args, ToolDone done) {
  const QString name = QFileInfo(program).fileName();
  process_ = platform::ProcessTracker::instance().start(program, args, work_->path(), true);
  if (!process_) {
    QMetaObject::invokeMethod(
        this, [done, name] { done(false, {}, name + " could not be started"); },
        Qt::QueuedConnection);
    return;
  }
  auto output = std::make_shared<QByteArray>();
  auto errors = std::make_shared<QByteArray>();
  auto timedOut = std::make_shared<bool>(false);
  connect(process_, &QProcess::readyReadStandardOutput, this, [this, output] {
    *output += process_->readAllStandardOutput();
    if (output->size() > kMaxToolOutput) process_->kill();
  });
  connect(process_, &QProcess::readyReadStandardError, this, [this, errors] {
    const QByteArray more = process_->readAllStandardError();
    if (errors->size() < 64 * 1024) *errors += more;
  });
  connect(&runTimer_, &QTimer::timeout, process_, [timedOut] { *timedOut = true; });
  connect(process_, &QProcess::finished, this,
          [this, output, errors, timedOut, done, name](int code, QProcess::ExitStatus status) {
            runTimer_.stop();
            if (process_) *output += process_->readAllStandardOutput();
            process_ = nullptr;
            if (done_) return;
            QString why;
            if (*timedOut)
              why = QString("%1 gave no answer within %2 seconds")
                        .arg(name)
                        .arg(setup_.RunTimeoutMs / 1000.0);
            else if (status != QProcess::NormalExit)
              why = name + " stopped abnormally";
            else if (code != 0)
              why = QString("%1 ended with exit code %2").arg(name).arg(code) +
                    (errors->trimmed().isEmpty() ? QString() : ": " + lastLine(*errors));
            else if (output->size() > kMaxToolOutput)
              why = name + " wrote too much";
            done(why.isEmpty(), *output, why);
          });
  runTimer_.start(setup_.RunTimeoutMs);
}

// The extractor: key, sums, signature, file; then the checks.
void HelperUpdater::extractorStart() {
  const QString keyPath = releaseKey_.isEmpty() ? ShippedReleaseKey() : releaseKey_;
  QFile key(keyPath);
  const QByteArray packets = !keyPath.isEmpty() && key.open(QIODevice::ReadOnly)
                                 ? KeyPackets(key.readAll())
                                 : QByteArray();
  if (packets.isEmpty()) {
    fail("Release key missing: the extractor's release key (" + QString(kReleaseKeyFile) +
         ") was not found or cannot be read; looked in " +
         (releaseKey_.isEmpty() ? ReleaseKeyCandidates().join(", ") : releaseKey_) + '.');
    return;
  }
  QFile keyring(temp(kKeyring));
  if (!keyring.open(QIODevice::WriteOnly) || keyring.write(packets) != packets.size()) {
    fail("Installing failed: " + keyring.fileName() + " cannot be written.");
    return;
  }
  keyring.close();
  const QUrl base = setup_.ExtractorRelease;
  download(kSums, base, setup_.ListLimit, [this, base] {
    download(kSumsSignature, base, setup_.ListLimit, [this, base] {
      download(kExtractorName, base, setup_.ExtractorLimit, [this] { extractorVerify(); });
    });
  });
}

void HelperUpdater::extractorVerify() {
  emit progress("Checking the signature", 0, -1);
  const QString gpgv = platform::FindProgram({}, "gpgv");
  if (gpgv.isEmpty()) {
    fail("Signature check failed: gpgv is not installed (Debian package gpgv).");
    return;
  }
  runTool(gpgv,
          {"--homedir", work_->path(), "--status-fd", "1", "--keyring", temp(kKeyring),
           temp(kSumsSignature), temp(kSums)},
          [this](bool ok, const QByteArray& status, const QString&) {
            if (!ok || !status.contains("[GNUPG:] VALIDSIG")) {
              fail(QString("Signature check failed: %1 is not signed by the extractor's release "
                           "key.")
                       .arg(kSums));
              return;
            }
            QFile sums(temp(kSums));
            const QByteArray expected = sums.open(QIODevice::ReadOnly)
                                            ? sumFor(sums.readAll(), kExtractorName)
                                            : QByteArray();
            if (!isSha256(expected)) {
              fail(QString("Checksum check failed: %1 has no SHA-256 line for %2.")
                       .arg(kSums, kExtractorName));
              return;
            }
            if (sha256Of(temp(kExtractorName)) != expected) {
              fail(QString("Checksum check failed: %1 does not match its line in %2.")
                       .arg(kExtractorName, kSums));
              return;
            }
            QFile::setPermissions(temp(kExtractorName), kProgramPermissions);
            extractorVersion();
          });
}

void HelperUpdater::extractorVersion() {
  emit progress("Checking the new extractor", 0, -1);
  runTool(temp(kExtractorName), {"--version"},
          [this](bool ok, const QByteArray& output, const QString& why) {
            if (!ok) {
              fail(QString("Start check failed: the downloaded %1 does not run (%2).")
                       .arg(kExtractorName, why));
              return;
            }
            newVersion_ = ParseExtractorVersion(output);
            if (newVersion_.isNull()) {
              fail(QString("Version check failed: the downloaded %1 does not name its version.")
                       .arg(kExtractorName));
              return;
            }
            auto compare = [this](const QByteArray& installedOutput) {
              if (done_) return;
              const QVersionNumber installed = ParseExtractorVersion(installedOutput);
              const QString fresh = ExtractorVersionText(newVersion_);
              if (!installed.isNull() && newVersion_ < installed) {
                fail(QString("Version check failed: the downloaded %1 %2 is older than the "
                             "installed %1 %3.")
                         .arg(kExtractorName, fresh, ExtractorVersionText(installed)));
                return;
              }
              if (!installed.isNull() && newVersion_ == installed) {
                messages_ << QString("The video extractor is current (%1 %2).")
                                 .arg(kExtractorName, fresh);
              } else {
                std::error_code error;
                std::filesystem::rename(
                    QFile::encodeName(temp(kExtractorName)).toStdString(),
                    QFile::encodeName((setup_.Folder + '/' + kExtractorName)).toStdString(), error);
                if (error) {
                  fail("Installing failed: " + (setup_.Folder + '/' + kExtractorName) + ": " +
                       QString::fromStdString(error.message()) + '.');
                  return;
                }
                changed_ = true;
                messages_ << QString("The video extractor was updated to %1 %2.")
                                 .arg(kExtractorName, fresh);
              }
              if (setup_.InstallRuntime)
                runtimeStart();
              else
                succeed();
            };
            if (setup_.Installed.isEmpty() || !QFileInfo(setup_.Installed).isFile())
              compare({});
            else
              ReadVersionOutput(setup_.Installed, this, setup_.RunTimeoutMs, compare);
          });
}

// The runtime: archive and sum, then unpacking and a first run.
void HelperUpdater::runtimeStart() {
  const QString archive = setup_.RuntimeArchive;
  if (archive.isEmpty()) {
    fail("Download failed: no JavaScript runtime is built for this processor (" +
         QSysInfo::currentCpuArchitecture() + ").");
    return;
  }
  const QUrl base = setup_.RuntimeRelease;
  download(archive, base, setup_.RuntimeLimit, [this, base, archive] {
    download(archive + ".sha256sum", base, setup_.ListLimit, [this, archive] {
      QFile sumFile(temp(archive + ".sha256sum"));
      QByteArray expected;
      if (sumFile.open(QIODevice::ReadOnly))
        expected = sumFile.readAll().simplified().split(' ').value(0).toLower();
      if (!isSha256(expected) || sha256Of(temp(archive)) != expected) {
        fail(QString("Checksum check failed: %1 does not match %1.sha256sum.").arg(archive));
        return;
      }
      emit progress("Unpacking " + archive, 0, -1);
      const QString python = platform::FindProgram({}, "python3");
      if (python.isEmpty()) {
        fail("Unpacking failed: python3 is not installed (Debian package python3).");
        return;
      }
      QDir().mkpath(temp(kUnpacked));
      runTool(
          python, {"-m", "zipfile", "-e", temp(archive), temp(kUnpacked)},
          [this, archive](bool ok, const QByteArray&, const QString& why) {
            if (!ok) {
              fail(QString("Unpacking failed: %1 could not be unpacked (%2).").arg(archive, why));
              return;
            }
            runtimeUnpacked();
          });
    });
  });
}

void HelperUpdater::runtimeUnpacked() {
  const QString program = temp(QString(kUnpacked) + '/' + kRuntimeName);
  const QFileInfo fi(program);
  if (!fi.isFile() || fi.isSymLink()) {
    fail(QString("Unpacking failed: %1 holds no %2 program.")
             .arg(setup_.RuntimeArchive, kRuntimeName));
    return;
  }
  QFile::setPermissions(program, kProgramPermissions);
  emit progress("Checking the new JavaScript runtime", 0, -1);
  runTool(program, {"--version"},
          [this, program](bool ok, const QByteArray& output, const QString& why) {
            if (!ok) {
              fail(QString("Start check failed: the downloaded %1 does not run (%2).")
                       .arg(kRuntimeName, why));
              return;
            }
            const QVersionNumber version = ParseDenoVersion(output);
            if (!IsSuitableRuntime(kRuntimeName, version)) {
              fail(QString("Version check failed: the downloaded %1 is not version 2.3 or newer.")
                       .arg(kRuntimeName));
              return;
            }
            std::error_code error;
            std::filesystem::rename(
                QFile::encodeName(program).toStdString(),
                QFile::encodeName((setup_.Folder + '/' + kRuntimeName)).toStdString(), error);
            if (error) {
              fail("Installing failed: " + (setup_.Folder + '/' + kRuntimeName) + ": " +
                   QString::fromStdString(error.message()) + '.');
              return;
            }
            changed_ = true;
            messages_ << QString("The JavaScript runtime %1 %2 was installed.")
                             .arg(kRuntimeName, version.toString());
            succeed();
          });
}

}  // namespace helpers
