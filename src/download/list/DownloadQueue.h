#pragma once
// The download list as a queue: one transfer at a time in list order, a progress bar over the
// transferring entry, cancel, removal and the pause between transfers. Widget-free: the list is
// a model, the cancel notice a flag with a signal, the timers injectable.
// An entry transfers into hidden work files beside its output (StreamJoin's WorkFile), renamed
// to the output once whole: a single stream as it is, two streams after the transcoder joined
// them. A failed entry keeps its work files, so the next try continues them.
#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <memory>

#include "download/list/DownloadListModel.h"
#include "download/list/ProgressText.h"
#include "download/transfer/EntryFinish.h"
#include "download/transfer/ExtractorDownload.h"
#include "download/transfer/HttpGetFile.h"
#include "download/transfer/StreamJoin.h"
#include "platform/Timers.h"
#include "shell/WindowState.h"

namespace download {

struct QueueHooks {
  std::function<QString()> outputFolder;   // ends with "/"
  std::function<void()> switchToDownload;  // the main window's Download panel switch
  // A transfer failed: its entry reads "Download Failed" and the queue goes on.
  std::function<void(const QString& caption, const QString& reason)> transferFailed;
  // Resolves a page address once more, for a media address that expired; `done` gets the new
  // picture (or single) address and the sound address, or ok false. Null: no second try.
  using Resolved = std::function<void(bool ok, const QString& media, const QString& audio)>;
  std::function<void(const QString& pageAddress, Resolved done)> resolveAgain;
  // What the entry of a media address asks beyond a plain transfer (a stream in segments, sound
  // only, subtitles). Null: nothing.
  std::function<ExtractorJob(const QString& mediaAddress)> extractorJob;
  std::function<qint64()> clockMs;  // a monotonic clock for the speed; null: the real one
  QString joinProgram;              // the transcoder; empty: the installed one
};

class DownloadQueue : public QObject {
  Q_OBJECT
 public:
  static constexpr int kNextStartInterval = 2000;   // Timer10
  static constexpr int kPlaylistNextInterval = 0;   // the next video of the same playlist
  static constexpr int kCancelNoticeDelay = 1000;   // Timer11
  static constexpr int kCancelCleanupDelay = 1000;  // Timer12

  DownloadQueue(shell::WindowState& state, HttpGetFile& transfer, platform::TimerFactory timers,
                QueueHooks hooks, QObject* parent = nullptr);

  DownloadListModel& model() { return model_; }
  HttpGetFile& transfer() { return transfer_; }

  void Append(const QString& caption, const QString& mediaAddress, const QString& audioAddress = {},
              const QString& pageAddress = {}, qint64 audioSizeHint = 0);
  // Starts the first waiting entry, if any.
  void StartNext();
  // GO's first step: restart a waiting entry when the list has one and nothing runs.
  void RestartWaiting();
  // Failed entries wait again (GO with an empty address box). False when there were none.
  bool RetryFailed();

  // The "Cancel Download" link: acted on at the next progress report, or at once while
  // nothing transfers (the wait between tries, a re-resolution).
  void CancelDownload();
  // The list's context menu. False when refused.
  bool MenuEnabled() const;
  bool RemoveURL(int row);
  bool ClearList();

  // Exit through the close button: stop at once and remove the entries' work files.
  void ExitCleanup();

  bool Busy() const { return state_.DownloadBusy; }
  bool CancelNoticeVisible() const { return cancelNoticeVisible_; }
  int CurrentTransferIndex() const { return currentTransferIndex_; }
  bool ProgressBarShown() const { return progressBarShown_; }
  bool DownloadCancelRequested() const { return downloadCancelRequested_; }
  bool Joining() const { return join_.isRunning(); }
  // The extractor's downloader transfers the current entry.
  bool ExtractorTransfers() const { return extractor_.isRunning(); }
  platform::Timer& Timer10() { return *timer10_; }
  // Starts the next video of a playlist, at the next turn of the event loop.
  platform::Timer& PlaylistNext() { return *playlistNext_; }
  // A start after a completion is pending (either timer).
  bool NextStartPending() const { return timer10_->isActive() || playlistNext_->isActive(); }
  platform::Timer& Timer11() { return *timer11_; }
  platform::Timer& Timer12() { return *timer12_; }

 signals:
  void cancelNoticeVisibleChanged(bool visible);
  // A transfer ended with its file in place; `path` is where the entry was saved.
  void downloadComplete(const QString& path);

 private:
  void HTTPGetFileProgress(qint64 totalSize, qint64 received);
  void HTTPGetFileDoneFile(const QString& fileName, qint64 fileSize);
  void HTTPGetFileFailed(const QString& reason, bool aborted);
  void HTTPGetFileRetrying();
  void Timer10Timer();
  // After entry `done` ended: Timer10, or no pause within one playlist.
  void startNextStart(int done, int next);
  void stopNextStart();
  void Timer11Timer();
  void Timer12Timer();
  void JoinFinished(bool ok, const QString& reason);
  void FinishEnded(bool ok, const QString& reason);
  // The bar stays full and says what happens after the transfer.
  void showFinishing(int row);
  void abortTransfer();
  void prepare(int row);
  void begin();
  void complete();
  void fail(const QString& reason);
  void endTransferWithoutFile();
  void removeWorkFiles(int row);
  void setCancelNoticeVisible(bool visible);

  shell::WindowState& state_;
  HttpGetFile& transfer_;
  QueueHooks hooks_;
  DownloadListModel model_;
  StreamJoin join_;
  ExtractorDownload extractor_;
  EntryFinish finish_;
  SpeedMeter speed_;
  QElapsedTimer clock_;
  quint64 resolveSerial_ = 0;  // a re-resolution answers only the try that asked
  bool reresolving_ = false;   // a re-resolution runs for the current entry
  std::unique_ptr<platform::Timer> timer10_;
  std::unique_ptr<platform::Timer> playlistNext_;
  std::unique_ptr<platform::Timer> timer11_;
  std::unique_ptr<platform::Timer> timer12_;
  int currentTransferIndex_ = 0;
  bool progressBarShown_ = false;
  bool downloadCancelRequested_ = false;
  bool cancelNoticeVisible_ = false;
};

}  // namespace download
