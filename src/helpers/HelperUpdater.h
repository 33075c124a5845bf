#pragma once
// Fetches and installs the video extractor and, when none suitable is found, a JavaScript
// runtime. Everything is fetched into a private temporary folder inside the helpers folder and
// checked there; only whole, checked files are renamed into place, so a failed, cancelled or
// tampered update leaves the installed helper as it was. No downloaded file runs before its
// checks pass.
//   extractor: SHA2-256SUMS signed with the release key (gpgv), the file's SHA-256 in it, its
//              --version newer than the installed one;
//   runtime:   the archive's SHA-256 in its .sha256sum, unpacked with python3's zipfile module,
//              deno --version answering.
#include <QByteArray>
#include <QFile>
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

class QNetworkReply;

namespace helpers {

struct UpdateSetup {
  QString Folder;         // where the helpers live (HelpersFolder())
  QUrl ExtractorRelease;  // the files yt-dlp, SHA2-256SUMS and SHA2-256SUMS.sig are under it
  QUrl RuntimeRelease;    // the runtime archive and its .sha256sum are under it
  QString Installed;      // the extractor an update replaces; empty: none
  bool UpdateExtractor = true;
  bool InstallRuntime = false;    // no suitable runtime was found
  QString RuntimeArchive;         // "deno-x86_64-unknown-linux-gnu.zip"...; empty: no build here
  int TransferTimeoutMs = 60000;  // longest wait for the next bytes of a download
  int RunTimeoutMs = 60000;       // longest run of gpgv, the unpacker or a --version
  qint64 ExtractorLimit = 64LL * 1024 * 1024;
  qint64 RuntimeLimit = 256LL * 1024 * 1024;
  qint64 ListLimit = 1024 * 1024;  // sums and signatures
};

// The runtime archive built for this machine's processor; empty when there is none.
QString RuntimeArchiveForThisMachine();

// [Helpers] ExtractorRelease and RuntimeRelease of reelkeep.ini, else the projects' "latest
// release" download addresses; both end with "/".
QUrl ExtractorReleaseAddress(const QString& iniPath);
QUrl RuntimeReleaseAddress(const QString& iniPath);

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
  // Stops it; the installed helpers stay as they are.
  void cancel();

  const UpdateOutcome& outcome() const { return outcome_; }

 signals:
  // `step` in words; `total` is -1 when unknown.
  void progress(const QString& step, qint64 done, qint64 total);
  void finished(const helpers::UpdateOutcome& outcome);

 private:
  using Next = std::function<void()>;
  // `why` says what went wrong when `ok` is false.
  using ToolDone = std::function<void(bool ok, const QByteArray& output, const QString& why)>;

  void fail(const QString& message);
  void succeed();
  void download(const QString& name, const QUrl& base, qint64 limit, Next next);
  void runTool(const QString& program, const QStringList& args, ToolDone done);
  QString temp(const QString& name) const;

  void extractorStart();
  void extractorVerify();
  void extractorVersion();
  void runtimeStart();
  void runtimeUnpacked();

  UpdateSetup setup_;
  QString releaseKey_;
  QNetworkAccessManager network_;
  std::unique_ptr<QTemporaryDir> work_;
  QPointer<QNetworkReply> reply_;
  std::unique_ptr<QFile> file_;
  QPointer<QProcess> process_;
  QTimer runTimer_;
  QStringList messages_;
  QVersionNumber newVersion_;
  bool changed_ = false;
  bool done_ = false;
  UpdateOutcome outcome_;
};

}  // namespace helpers
