/*
 * Installs a current extractor through a chain of asynchronous steps, each started from the
 * callback of the one before. begin() takes the lock and makes a work folder; the list of sums,
 * its signature and the program are downloaded there; then the signature, the checksum and the
 * program's own version are checked, and a rename puts it in place. Any step can end the chain in
 * fail(), the last one in succeed(), and done_ makes the first ending final. reply_, file_,
 * process_ and hash_ each hold a single operation, so steps must not overlap.
 */
#include "helpers/HelperUpdater.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <filesystem>
#include <system_error>

#include "helpers/FileHash.h"
#include "helpers/HelperLookup.h"
#include "helpers/HelperVersions.h"
#include "helpers/ReleaseKey.h"
#include "helpers/UpdateChecks.h"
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
constexpr const char* kLock = ".update.lock";
constexpr const char* kProjectRuntimeRelease =
    "https://github.com/denoland/deno/releases/latest/download/";
constexpr qint64 kMaxToolOutput = 1024 * 1024;

QUrl releaseAddress(const QString& iniPath, const char* key, const char* fallback) {
  QString address = iniPath.isEmpty()
                        ? QString()
                        : platform::ReadProfileString(iniPath, "Helpers", key, {}).trimmed();
  if (address.isEmpty()) address = QString::fromLatin1(fallback);
  // QUrl::resolved() replaces whatever follows the last slash. Without this one, a base ending in
  // "/download" and the name "yt-dlp" would give "/yt-dlp" with "download" lost.
  if (!address.endsWith('/')) address += '/';
  return QUrl(address);
}

QString lastLine(const QByteArray& text) {
  // Splitting an empty text still gives one empty entry, so last() is valid without a test.
  const QByteArrayList lines = text.trimmed().split('\n');
  return QString::fromUtf8(lines.last().trimmed()).left(200);
}

}  // namespace

QString RuntimeArchiveForThisMachine() {
  const QString cpu = QSysInfo::currentCpuArchitecture();
  if (cpu == "x86_64") return "deno-x86_64-unknown-linux-gnu.zip";
  if (cpu == "arm64") return "deno-aarch64-unknown-linux-gnu.zip";
  // Other processors get an empty name, which DefaultUpdateSetup() passes on as it is.
  return {};
}

QUrl ExtractorReleaseAddress(const QString& iniPath) {
  return releaseAddress(iniPath, "ExtractorRelease",
                        "https://github.com/yt-dlp/yt-dlp/releases/latest/download/");
}

QUrl RuntimeReleaseAddress(const QString& iniPath) {
  return releaseAddress(iniPath, "RuntimeRelease", kProjectRuntimeRelease);
}

QUrl ProjectRuntimeReleaseAddress() { return QUrl(QString::fromLatin1(kProjectRuntimeRelease)); }

UpdateSetup DefaultUpdateSetup(const QString& iniPath, bool runtimeFound) {
  UpdateSetup s;
  s.Folder = HelpersFolder();
  s.ExtractorRelease = ExtractorReleaseAddress(iniPath);
  s.RuntimeRelease = RuntimeReleaseAddress(iniPath);
  // Compared after both addresses have their final slash, so an ini entry that merely repeats the
  // project's address counts as the project's too.
  s.RuntimeFromProject = s.RuntimeRelease == ProjectRuntimeReleaseAddress();
  if (!iniPath.isEmpty())
    s.RuntimeSha256 = platform::ReadProfileString(iniPath, "Helpers", "RuntimeSha256", {});
  s.Installed = InstalledExtractor();
  s.InstallRuntime = !runtimeFound;
  s.RuntimeArchive = RuntimeArchiveForThisMachine();
  return s;
}

HelperUpdater::HelperUpdater(UpdateSetup setup, QString releaseKey, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), releaseKey_(std::move(releaseKey)) {
  platform::UseEnvironmentProxy(network_);
  runTimer_.setSingleShot(true);
  // Connected once for all tool runs; process_ is whichever tool is running when the time is up.
  connect(&runTimer_, &QTimer::timeout, this, [this] {
    if (process_) process_->kill();
  });
}

HelperUpdater::~HelperUpdater() {
  done_ = true;
  if (reply_) {
    // Disconnected first, because abort() makes the reply emit finished, and that handler would
    // then work on an object being destroyed.
    reply_->disconnect(this);
    reply_->abort();
  }
  if (process_) {
    process_->disconnect(this);
    process_->kill();
  }
  hash_.reset();
}

// Usable only while work_ exists, that is from begin() until fail() or succeed().
QString HelperUpdater::temp(const QString& name) const { return work_->path() + '/' + name; }

QDate HelperUpdater::today() const { return setup_.today ? setup_.today() : QDate::currentDate(); }

void HelperUpdater::start() {
  // Queued, so that even an immediate failure is reported after start() has returned.
  QMetaObject::invokeMethod(
      this, [this] { begin(); }, Qt::QueuedConnection);
}

void HelperUpdater::begin() {
  if (done_) return;  // cancelled before it began
  // The work folder sits in the helpers folder, so the checked files move with a rename.
  QDir().mkpath(QFileInfo(setup_.Folder).absolutePath());
  if (!platform::UsePrivateFolder(setup_.Folder)) {
    fail("Installing failed: the folder " + setup_.Folder + " cannot be used.");
    return;
  }
  // One update at a time (the window's and a timer's --update-helpers may meet); the holder of
  // the lock knows that every other work folder is an interrupted update's.
  lock_ = std::make_unique<QLockFile>(setup_.Folder + '/' + kLock);
  lock_->setStaleLockTime(0);  // stale only when its process is gone
  // Zero means no waiting: a second update is turned away at once instead of queuing behind the
  // first.
  if (!lock_->tryLock(0)) {
    lock_.reset();
    fail("Installing failed: another update of the helpers is running.");
    return;
  }
  RemoveStaleWorkFolders(setup_.Folder);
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
}

void HelperUpdater::cancel() {
  if (done_) return;
  // Set before fail(), which sends the outcome out and leaves this flag alone.
  outcome_.Cancelled = true;
  fail("Update cancelled.");
}

void HelperUpdater::fail(const QString& message) {
  // A cancel or a late callback after the end stops here, so finished() is emitted once.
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
  totalTimer_.reset();
  // Ends the hash thread before the work folder goes, since the file it reads lies in there.
  hash_.reset();
  file_.reset();
  work_.reset();  // removes every fetched file
  lock_.reset();
  outcome_.Ok = false;
  // An earlier step may have succeeded. If the extractor was installed and the runtime then fails,
  // the outcome has Ok false and Changed true, and its text starts with the extractor's message.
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
  // Folder and lock are released before the signal, so whoever receives it can begin another
  // update straight away.
  lock_.reset();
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
  // Redirects are followed, but not from https to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  reply_ = network_.get(request);
  // Shared by this download's handlers. While it is empty, none of them has stopped the transfer;
  // once filled, it takes the place of the reply's own error, which would only speak of a
  // cancelled operation.
  auto why = std::make_shared<QString>();
  // The reason is stored before abort(), which can run the finished handler, and with it fail(),
  // inside this very call. Callers therefore do nothing with reply_ or file_ after stop().
  auto stop = [this, why](const QString& reason) {
    *why = reason;
    if (reply_) reply_->abort();
  };
  // A server that sends a byte now and then never meets the idle time-out.
  totalTimer_ = (setup_.timers ? setup_.timers : platform::QtTimers())(setup_.TransferTotalMs);
  totalTimer_->setOnTimeout([this, stop, mine = QPointer<QNetworkReply>(reply_)] {
    totalTimer_->stop();
    // Not from inside the timer's tick: the reply's end frees the timer.
    QMetaObject::invokeMethod(
        this,
        [this, stop, mine] {
          // When this queued call runs, the download may have ended and the next one begun. The
          // pointer is then null or differs from reply_, and the new transfer is left alone.
          if (mine && mine == reply_)
            stop(QString("the download took longer than %1 minutes")
                     .arg(setup_.TransferTotalMs / 60000.0));
        },
        Qt::QueuedConnection);
  });
  totalTimer_->start();
  connect(reply_, &QNetworkReply::metaDataChanged, this, [this, stop, limit] {
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Other answers are left to the finished handler, which names the status. Their error page is
    // often HTML and would otherwise be reported as a web page in place of the file.
    if (status < 200 || status >= 300) return;
    const QString type = reply_->header(QNetworkRequest::ContentTypeHeader).toString();
    if (type.trimmed().toLower().startsWith("text/html"))
      stop("the server sent a web page instead of the file");
    else if (reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit)
      stop("the file is larger than " + WholeMiB(limit) + " MiB");
  });
  connect(reply_, &QNetworkReply::readyRead, this, [this, why, stop, limit, name] {
    if (!why->isEmpty()) return;
    const QByteArray chunk = reply_->readAll();
    // Counted as the data comes in, because the announced length may be missing. With a limit of
    // 1000 bytes and 900 written, a chunk of 100 is kept and one of 101 stops the download.
    if (file_->size() + chunk.size() > limit) {
      stop("the file is larger than " + WholeMiB(limit) + " MiB");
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
    // Cleared before anything else: fail() must not abort a reply that has ended, and next() may
    // put a new one in reply_.
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    totalTimer_.reset();
    if (done_) return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The reasons are tried in order and the first that applies stays: a stop from here, the
    // proxy, the HTTP status, the time-out, a short file, then the reply's general error text.
    QString reason = *why;
    if (reason.isEmpty()) {
      reason = platform::ProxyFailureText(*reply);
      if (reason.endsWith('.')) reason.chop(1);
    }
    // A status of 0 means that no HTTP answer came, so a failed connection falls through to the
    // tests below.
    if (reason.isEmpty() && status > 0 && (status < 200 || status >= 300))
      reason = QString("the server answered %1 %2")
                   .arg(status)
                   .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                   .trimmed();
    // A stop() from here has filled in its reason already, so a cancelled reply without one is
    // taken as the idle time-out; 30000 ms reads as "no data came for 30 seconds".
    if (reason.isEmpty() && reply->error() == QNetworkReply::OperationCanceledError)
      reason = QString("no data came for %1 seconds").arg(setup_.TransferTimeoutMs / 1000.0);
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // A missing length header reads as 0 and is not compared.
    if (reason.isEmpty() && announced > 0 && file_->size() != announced)
      reason = QString("the download ended after %1 of %2 bytes").arg(file_->size()).arg(announced);
    if (reason.isEmpty() && reply->error() != QNetworkReply::NoError) reason = reply->errorString();
    // write() may have reached only the file's buffer, so a full disk can show up as late as this.
    if (reason.isEmpty() && !file_->flush()) reason = "the file cannot be written";
    file_->close();
    if (!reason.isEmpty()) {
      fail("Download failed: " + address + " — " + reason + '.');
      return;
    }
    // The file is complete and closed here, so the next step may open it or hand it to another
    // program.
    next();
  });
}

void HelperUpdater::runTool(const QString& program, const QStringList& args, ToolDone done) {
  const QString name = QFileInfo(program).fileName();
  process_ = platform::ProcessTracker::instance().start(program, args, work_->path(), true);
  if (!process_) {
    // Queued to match the normal case, where the result also comes after runTool() has returned.
    QMetaObject::invokeMethod(
        this,
        [done, name] {
          ToolResult r;
          r.Why = name + " could not be started";
          done(r);
        },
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
    // Read even when it is no longer kept, so the process object's buffer does not grow; the last
    // chunk kept may carry the text past 64 KiB.
    const QByteArray more = process_->readAllStandardError();
    if (errors->size() < 64 * 1024) *errors += more;
  });
  // The constructor's slot has called kill() by now, but the finished signal follows from the
  // event loop and so finds the flag set. With the process as context, the connection goes away
  // with it.
  connect(&runTimer_, &QTimer::timeout, process_, [timedOut] { *timedOut = true; });
  connect(process_, &QProcess::finished, this,
          [this, output, errors, timedOut, done, name](int code, QProcess::ExitStatus status) {
            runTimer_.stop();
            if (process_) *output += process_->readAllStandardOutput();
            // Cleared before done(), which may start the next tool and store it here.
            process_ = nullptr;
            if (done_) return;
            ToolResult r;
            r.Output = *output;
            if (*timedOut)
              r.Why = QString("%1 gave no answer within %2 seconds")
                          .arg(name)
                          .arg(setup_.RunTimeoutMs / 1000.0);
            else if (status != QProcess::NormalExit)
              r.Why = name + " stopped abnormally";
            else if (output->size() > kMaxToolOutput)
              r.Why = name + " wrote too much";
            // Ended says that the exit code can be judged, Ok that it was 0. A gpgv that exits
            // with 2 gives Ended true, ExitCode 2 and Ok false; one that timed out gives Ended
            // false and ExitCode -1.
            r.Ended = r.Why.isEmpty();
            r.ExitCode = r.Ended ? code : -1;
            if (r.Ended && code != 0)
              r.Why = QString("%1 ended with exit code %2").arg(name).arg(code) +
                      (errors->trimmed().isEmpty() ? QString() : ": " + lastLine(*errors));
            r.Ok = r.Why.isEmpty();
            done(r);
          });
  runTimer_.start(setup_.RunTimeoutMs);
}

void HelperUpdater::hash(const QString& path, std::function<void(const QByteArray&)> done) {
  hash_ = std::make_unique<FileHash>(path);
  connect(hash_.get(), &FileHash::finished, this, [this, done](const QByteArray& hex) {
    // Freed after its own signal.
    hash_.release()->deleteLater();
    if (done_) return;
    done(hex);
  });
  hash_->start();
}

// The extractor: key, sums, signature, file; then the checks.
void HelperUpdater::extractorStart() {
  const QString keyPath = releaseKey_.isEmpty() ? ShippedReleaseKey() : releaseKey_;
  QFile key(keyPath);
  if (keyPath.isEmpty() || !key.open(QIODevice::ReadOnly)) {
    fail("Release key missing: the extractor's release key (" + QString(kReleaseKeyFile) +
         ") was not found or cannot be read; looked in " +
         (releaseKey_.isEmpty() ? ReleaseKeyCandidates().join(", ") : releaseKey_) + '.');
    return;
  }
  const KeyFile read = ReadKeyFile(key.readAll());
  if (!read.Problem.isEmpty()) {
    fail("The signature could not be checked: the release key file " + keyPath + " is damaged (" +
         read.Problem + ").");
    return;
  }
  // gpgv wants a keyring of binary packets, so the decoded packets are written to a file of their
  // own instead of passing it the key file.
  QFile keyring(temp(kKeyring));
  if (!keyring.open(QIODevice::WriteOnly) || keyring.write(read.Packets) != read.Packets.size()) {
    fail("Installing failed: " + keyring.fileName() + " cannot be written.");
    return;
  }
  // Closing flushes the packets; gpgv is another process and would not see what is still buffered.
  keyring.close();
  const QUrl base = setup_.ExtractorRelease;
  // Nested rather than started together, because download() has room for one reply and one file.
  // The small lists come first, so a failure there spares the large transfer.
  download(kSums, base, setup_.ListLimit, [this, base] {
    download(kSumsSignature, base, setup_.ListLimit, [this, base] {
      download(kExtractorName, base, setup_.ExtractorLimit, [this] { extractorVerify(); });
    });
  });
}

void HelperUpdater::extractorVerify() {
  emit progress("Checking the signature", 0, -1);
  const QString gpgv = setup_.Gpgv.isEmpty() ? platform::FindProgram({}, "gpgv") : setup_.Gpgv;
  if (gpgv.isEmpty()) {
    fail("The signature could not be checked: gpgv is not installed (Debian package gpgv).");
    return;
  }
  // The work folder as home keeps gpgv away from the user's own key folder, and the named keyring
  // holds just the release key's packets. Status lines go to descriptor 1, so they arrive in
  // r.Output. The signature is named before the file it covers.
  runTool(gpgv,
          {"--homedir", work_->path(), "--status-fd", "1", "--keyring", temp(kKeyring),
           temp(kSumsSignature), temp(kSums)},
          [this](const ToolResult& r) {
            switch (ReadGpgvStatus(r.Ended, r.ExitCode, r.Output)) {
              case SignatureVerdict::Valid:
                break;
              case SignatureVerdict::NotByKey:
                fail(QString("Signature check failed: %1 is not signed by the extractor's "
                             "release key.")
                         .arg(kSums));
                return;
              // A gpgv that failed to run or gave no verdict says nothing about the signature, so
              // this text differs from the one for a wrong key.
              case SignatureVerdict::Unchecked:
                fail("The signature could not be checked: " +
                     (r.Why.isEmpty() ? QString("gpgv gave no verdict") : r.Why) + '.');
                return;
            }
            // Read only after the valid verdict: the signature vouches for the list, and the list
            // for the program.
            QFile sums(temp(kSums));
            const QByteArray expected = sums.open(QIODevice::ReadOnly)
                                            ? SumFor(sums.readAll(), kExtractorName)
                                            : QByteArray();
            // Also keeps an empty sum from going further. FileHash answers with an empty value for
            // a file it cannot read, and two empty values would pass as equal in
            // extractorChecked().
            if (!IsSha256(expected)) {
              fail(QString("Checksum check failed: %1 has no SHA-256 line for %2.")
                       .arg(kSums, kExtractorName));
              return;
            }
            emit progress(QString("Checking the checksum of ") + kExtractorName, 0, -1);
            hash(temp(kExtractorName), [this, expected](const QByteArray& actual) {
              extractorChecked(expected, actual);
            });
          });
}

void HelperUpdater::extractorChecked(const QByteArray& expected, const QByteArray& actual) {
  if (actual != expected) {
    fail(QString("Checksum check failed: %1 does not match its line in %2.")
             .arg(kExtractorName, kSums));
    return;
  }
  // A freshly written file cannot be executed, and the next step runs it; the permission is given
  // only once the sum matches.
  QFile::setPermissions(temp(kExtractorName), kHelperPermissions);
  extractorVersion();
}

void HelperUpdater::extractorVersion() {
  emit progress("Checking the new extractor", 0, -1);
  // The trial run takes place in the work folder, so a program that does not start on this machine
  // never replaces a working one.
  runTool(temp(kExtractorName), {"--version"}, [this](const ToolResult& r) {
    if (!r.Ok) {
      fail(QString("Start check failed: the downloaded %1 does not run (%2).")
               .arg(kExtractorName, r.Why));
      return;
    }
    newVersion_ = ParseExtractorVersion(r.Output);
    if (newVersion_.isNull()) {
      fail(QString("Version check failed: the downloaded %1 does not name its version.")
               .arg(kExtractorName));
      return;
    }
    const QString fresh = ExtractorVersionText(newVersion_);
    // A genuine but old release would hold the machine on it.
    if (IsOutOfDate(newVersion_, today())) {
      fail(QString("Version check failed: the downloaded %1 %2 is more than %3 days old; an "
                   "update installs only a current release.")
               .arg(kExtractorName, fresh)
               .arg(kExtractorMaxAgeDays));
      return;
    }
    auto compare = [this, fresh](const QByteArray& installedOutput) {
      // The installed program's version is read outside process_, so fail() does not end that
      // read; after a cancel its answer still arrives here.
      if (done_) return;
      const QVersionNumber installed = ParseExtractorVersion(installedOutput);
      // A null version, as when nothing is installed, skips both comparisons and the download goes
      // in. Otherwise the parts are compared as numbers: 2025.02.01 replaces 2025.01.15, an equal
      // version keeps the installed file, and an older one ends the update.
      if (!installed.isNull() && newVersion_ < installed) {
        fail(QString("Version check failed: the downloaded %1 %2 is older than the "
                     "installed %1 %3.")
                 .arg(kExtractorName, fresh, ExtractorVersionText(installed)));
        return;
      }
      if (!installed.isNull() && newVersion_ == installed) {
        messages_ << QString("The video extractor is current (%1 %2).").arg(kExtractorName, fresh);
      } else {
        std::error_code error;
        // Within one file system this swaps the file in a single step, so another process finds
        // either the old program or the new one, whole. The target is the helpers folder even if
        // the installed extractor is on PATH; that copy stays, and InstalledExtractor() prefers
        // this one from now on.
        std::filesystem::rename(
            QFile::encodeName(temp(kExtractorName)).toStdString(),
            QFile::encodeName((setup_.Folder + '/' + kExtractorName)).toStdString(), error);
        if (error) {
          fail("Installing failed: " + (setup_.Folder + '/' + kExtractorName) + ": " +
               QString::fromStdString(error.message()) + '.');
          return;
        }
        changed_ = true;
        messages_ << QString(
                         "The video extractor was updated to %1 %2; the signature of its "
                         "release key vouches for it.")
                         .arg(kExtractorName, fresh);
      }
      // Reached as well when the extractor was already current, so the runtime still gets its
      // turn.
      if (setup_.InstallRuntime)
        runtimeStart();
      else
        succeed();
    };
    // Without a file to ask, compare() gets an empty output directly. Otherwise its answer comes
    // later, and not at all if this object is destroyed first.
    if (setup_.Installed.isEmpty() || !QFileInfo(setup_.Installed).isFile())
      compare({});
    else
      ReadVersionOutput(setup_.Installed, this, setup_.RunTimeoutMs, compare);
  });
}

}  // namespace helpers
