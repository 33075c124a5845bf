#pragma once
// Fetches and installs the video extractor and, when none suitable is found, a JavaScript
// runtime. Everything is fetched into a private temporary folder inside the helpers folder and
// checked there; only whole, checked files are renamed into place, so a failed or cancelled
// update leaves the installed helper as it was. No downloaded file runs before its checks pass.
// What vouches for each helper:
//   extractor: SHA2-256SUMS signed with the shipped release key (gpgv), the file's SHA-256 in
//              it; its --version newer than the installed one and not itself out of date;
//   runtime:   the archive's SHA-256 pinned by [Helpers] RuntimeSha256, else the TLS
//              certificate of the runtime project's own HTTPS host (its .sha256sum, from the
//              same host, only guards against a damaged transfer); a mirror without a pin is
//              refused. Only the `deno` entry is unpacked, after the archive's listed sizes.
#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>
#include <functional>
#include <memory>

#include "platform/Timers.h"

class QNetworkReply;

namespace helpers {

class FileHash;

struct UpdateSetup {
  QString Folder;         // where the helpers live (HelpersFolder())
  QUrl ExtractorRelease;  // the files yt-dlp, SHA2-256SUMS and SHA2-256SUMS.sig are under it
  QUrl RuntimeRelease;    // the runtime archive and its .sha256sum are under it
  // RuntimeRelease is the runtime project's own address (not a mirror).
  bool RuntimeFromProject = false;
  QString RuntimeSha256;  // [Helpers] RuntimeSha256 as written; empty: none pinned
  QString Installed;      // the extractor an update replaces; empty: none
  bool UpdateExtractor = true;
  bool InstallRuntime = false;    // no suitable runtime was found
  QString RuntimeArchive;         // "deno-x86_64-unknown-linux-gnu.zip"...; empty: no build here
  QString Gpgv;                   // the signature checker; empty: gpgv on PATH
  int TransferTimeoutMs = 60000;  // longest wait for the next bytes of a download
  int TransferTotalMs = 10 * 60 * 1000;  // longest download of one file
  int RunTimeoutMs = 60000;              // longest run of gpgv, the unpacker or a --version
  qint64 ExtractorLimit = 64LL * 1024 * 1024;
  qint64 RuntimeLimit = 256LL * 1024 * 1024;
  qint64 ListLimit = 1024 * 1024;            // sums and signatures
  qint64 UnpackLimit = 512LL * 1024 * 1024;  // the runtime archive's listed sizes in all
  platform::TimerFactory timers;             // null: QTimers
  std::function<QDate()> today;              // null: the current date
};

// The runtime archive built for this machine's processor; empty when there is none.
QString RuntimeArchiveForThisMachine();

// [Helpers] ExtractorRelease and RuntimeRelease of reelkeep.ini, else the projects' "latest
// release" download addresses; both end with "/".
QUrl ExtractorReleaseAddress(const QString& iniPath);
QUrl RuntimeReleaseAddress(const QString& iniPath);
// The runtime project's own "latest release" address.
QUrl ProjectRuntimeReleaseAddress();

// The setup an update of the installed helpers uses.
UpdateSetup DefaultUpdateSetup(const QString& iniPath, bool runtimeFound);

struct UpdateOutcome {
  bool Ok = false;
  bool Changed = false;  // a helper was installed or replaced
  bool Cancelled = false;
  QString Message;  // what happened; on failure the step that failed and why
};

class HelperUpdater : public QObject {
  Q_OBJECT
 public:
  // `releaseKey`: the key file gpgv checks the extractor's sums against; empty: the key shipped
  // with the program.
  explicit HelperUpdater(UpdateSetup setup, QString releaseKey = {}, QObject* parent = nullptr);
  ~HelperUpdater() override;

  // Starts the update; `finished` follows exactly once, never from inside start().
  void start();
  // Stops it at once; the installed helpers stay as they are.
  void cancel();

  const UpdateOutcome& outcome() const { return outcome_; }

 signals:
  // `step` in words; `total` is -1 when unknown.
  void progress(const QString& step, qint64 done, qint64 total);
  void finished(const helpers::UpdateOutcome& outcome);

 private:
  using Next = std::function<void()>;
  struct ToolResult {
    bool Ok = false;     // ran to its end with exit code 0, within its limits
    bool Ended = false;  // ran to its end (no crash, time-out or flood of output)
    int ExitCode = -1;
    QByteArray Output;
    QString Why;  // what went wrong when not Ok
  };
  using ToolDone = std::function<void(const ToolResult&)>;

  void begin();
  void fail(const QString& message);
  void succeed();
  void download(const QString& name, const QUrl& base, qint64 limit, Next next);
  void runTool(const QString& program, const QStringList& args, ToolDone done);
  // The file's SHA-256, computed off this thread; `done` is not called after a cancel.
  void hash(const QString& path, std::function<void(const QByteArray&)> done);
  QString temp(const QString& name) const;
  QDate today() const;

  void extractorStart();
  void extractorVerify();
  void extractorChecked(const QByteArray& expected, const QByteArray& actual);
  void extractorVersion();
  void runtimeStart();
  void runtimeSummed(const QByteArray& expected);
  void runtimeUnpacked();

  UpdateSetup setup_;
  QString releaseKey_;
  QString runtimeVouchedBy_;
  QNetworkAccessManager network_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QTemporaryDir> work_;
  QPointer<QNetworkReply> reply_;
  std::unique_ptr<QFile> file_;
  std::unique_ptr<platform::Timer> totalTimer_;
  QPointer<QProcess> process_;
  std::unique_ptr<FileHash> hash_;
  QTimer runTimer_;
  QStringList messages_;
  QVersionNumber newVersion_;
  bool changed_ = false;
  bool done_ = false;
  UpdateOutcome outcome_;
};

}  // namespace helpers
