#include "download/DownloadQueue.h"

#include <QFile>

namespace download {

DownloadQueue::DownloadQueue(shell::WindowState& state, HttpGetFile& transfer,
                             platform::TimerFactory timers, QueueHooks hooks, QObject* parent)
    : QObject(parent),
      state_(state),
      transfer_(transfer),
      hooks_(std::move(hooks)),
      model_(this),
      timer10_(timers(kNextStartInterval)),
      timer11_(timers(kCancelNoticeDelay)),
      timer12_(timers(kCancelCleanupDelay)) {
  timer10_->setOnTimeout([this] { Timer10Timer(); });
  timer11_->setOnTimeout([this] { Timer11Timer(); });
  timer12_->setOnTimeout([this] { Timer12Timer(); });
  connect(&transfer_, &HttpGetFile::progress, this, &DownloadQueue::HTTPGetFileProgress);
  connect(&transfer_, &HttpGetFile::doneFile, this, &DownloadQueue::HTTPGetFileDoneFile);
  connect(&transfer_, &HttpGetFile::failed, this, &DownloadQueue::HTTPGetFileFailed);
}

void DownloadQueue::Append(const QString& caption, const QString& mediaAddress) {
  model_.append(caption, mediaAddress);
}

void DownloadQueue::prepare(int row) {
  const DownloadEntry& e = model_.entry(row);
  transfer_.setURL(e.MediaAddress);
  transfer_.setFileName(hooks_.outputFolder() + e.Caption);
  currentTransferIndex_ = row;
}

void DownloadQueue::StartNext() {
  const int row = model_.firstWaiting();
  if (row < 0) return;
  // A start now replaces the one pending after a completion; that one would start this
  // transfer's file a second time.
  timer10_->stop();
  state_.DownloadBusy = true;
  progressBarShown_ = false;
  downloadCancelRequested_ = false;
  prepare(row);
  transfer_.start();
}

void DownloadQueue::RestartWaiting() {
  if (model_.count() > 0 && !state_.DownloadBusy) StartNext();
}

bool DownloadQueue::RetryFailed() { return model_.retryFailed(); }

void DownloadQueue::HTTPGetFileProgress(qint64 totalSize, qint64 received) {
  if (!progressBarShown_) {
    // The entry prepared for this transfer: a failed entry before it that was set waiting
    // again meanwhile must not take its bar.
    const int row = currentTransferIndex_;
    if (row < 0 || row >= model_.count()) return;
    model_.showProgressBar(row, totalSize);
    progressBarShown_ = true;
    timer11_->start();
    return;
  }
  if (currentTransferIndex_ >= model_.count()) return;
  const DownloadEntry& e = model_.entry(currentTransferIndex_);
  const qint64 position = e.ProgressPosition < totalSize ? qMin(received, totalSize) : totalSize;
  model_.setProgress(currentTransferIndex_, totalSize, position);
  if (downloadCancelRequested_) {
    transfer_.abort();
    timer12_->start();
  }
}

void DownloadQueue::HTTPGetFileDoneFile(const QString& fileName, qint64 fileSize) {
  Q_UNUSED(fileName);
  Q_UNUSED(fileSize);
  // A cancel that came too late must not delete the finished file, and the notice must not
  // appear after the transfer it belongs to.
  timer11_->stop();
  timer12_->stop();
  progressBarShown_ = false;
  state_.DownloadBusy = false;
  model_.freeProgressBar(currentTransferIndex_);
  model_.setComplete(currentTransferIndex_);
  emit downloadComplete(hooks_.outputFolder() + model_.entry(currentTransferIndex_).Caption);
  setCancelNoticeVisible(false);
  downloadCancelRequested_ = false;
  const int next = model_.firstWaiting();
  if (next < 0) return;
  prepare(next);
  timer10_->start();
}

void DownloadQueue::HTTPGetFileFailed(const QString& reason, bool aborted) {
  // An abort is ours: the cancel clean-up (Timer12) or a removal deals with it.
  if (aborted) return;
  const int row = currentTransferIndex_;
  const bool cancelled = downloadCancelRequested_;
  timer11_->stop();
  timer12_->stop();
  endTransferWithoutFile();
  setCancelNoticeVisible(false);
  // The user cancelled it: the connection's later end is no failure, the entry just waits.
  if (cancelled || row >= model_.count()) return;
  // A failed entry must not hold up the ones after it, nor fail again at every GO.
  const QString caption = model_.entry(row).Caption;
  model_.setFailed(row);
  const int next = model_.firstWaiting();
  if (next >= 0) {
    prepare(next);
    timer10_->start();
  }
  if (hooks_.transferFailed) hooks_.transferFailed(caption, reason);
}

void DownloadQueue::Timer10Timer() {
  timer10_->stop();
  if (hooks_.switchToDownload) hooks_.switchToDownload();
  state_.DownloadBusy = true;
  progressBarShown_ = false;
  downloadCancelRequested_ = false;
  transfer_.start();
}

void DownloadQueue::Timer11Timer() {
  timer11_->stop();
  setCancelNoticeVisible(true);
}

void DownloadQueue::Timer12Timer() {
  timer12_->stop();
  endTransferWithoutFile();
}

// The entry's transfer ends without a partial file. Only the file this transfer created goes:
// a file of the same name that it never opened (an earlier entry's) stays.
void DownloadQueue::endTransferWithoutFile() {
  model_.freeProgressBar(currentTransferIndex_);
  const QString created = transfer_.CreatedFile();
  if (!created.isEmpty()) QFile::remove(created);
  state_.DownloadBusy = false;
  progressBarShown_ = false;
  downloadCancelRequested_ = false;
}

void DownloadQueue::CancelDownload() {
  setCancelNoticeVisible(false);
  downloadCancelRequested_ = true;
}

bool DownloadQueue::MenuEnabled() const { return !state_.DownloadBusy; }

bool DownloadQueue::RemoveURL(int row) {
  if (state_.DownloadBusy || row < 0 || row >= model_.count()) return false;
  timer10_->stop();
  timer11_->stop();
  transfer_.abort();
  model_.remove(row);
  setCancelNoticeVisible(false);
  downloadCancelRequested_ = false;
  return true;
}

bool DownloadQueue::ClearList() {
  if (state_.DownloadBusy) return false;
  timer10_->stop();
  timer11_->stop();
  transfer_.abort();
  model_.clear();
  setCancelNoticeVisible(false);
  downloadCancelRequested_ = false;
  return true;
}

void DownloadQueue::ExitCleanup() {
  timer10_->stop();
  timer11_->stop();
  timer12_->stop();
  transfer_.abort();
}

void DownloadQueue::setCancelNoticeVisible(bool visible) {
  if (cancelNoticeVisible_ == visible) return;
  cancelNoticeVisible_ = visible;
  emit cancelNoticeVisibleChanged(visible);
}

}  // namespace download
