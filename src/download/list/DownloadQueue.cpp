#include "download/list/DownloadQueue.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <filesystem>
#include <limits>

namespace download {
namespace {

// Work file of the stream that transfers at `stage`.
QString streamFile(const DownloadEntry& e, int stage) {
  if (!e.twoStreams()) return WorkFile(e.Target, "part", e.WorkTag);
  return WorkFile(e.Target, stage == 1 ? "audio" : "video", e.WorkTag);
}

// A sum of two sizes a server or the extractor named, kept from overflowing.
qint64 sizeSum(qint64 a, qint64 b) {
  a = qMax<qint64>(0, a);
  b = qMax<qint64>(0, b);
  return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

bool expired(int status) { return status == 403 || status == 410; }

}  // namespace

DownloadQueue::DownloadQueue(shell::WindowState& state, HttpGetFile& transfer,
                             platform::TimerFactory timers, QueueHooks hooks, QObject* parent)
    : QObject(parent),
      state_(state),
      transfer_(transfer),
      hooks_(std::move(hooks)),
      model_(this),
      timer10_(timers(kNextStartInterval)),
      playlistNext_(timers(kPlaylistNextInterval)),
      timer11_(timers(kCancelNoticeDelay)),
      timer12_(timers(kCancelCleanupDelay)) {
  clock_.start();
  if (!hooks_.clockMs) hooks_.clockMs = [this] { return clock_.elapsed(); };
  timer10_->setOnTimeout([this] { Timer10Timer(); });
  playlistNext_->setOnTimeout([this] { Timer10Timer(); });
  timer11_->setOnTimeout([this] { Timer11Timer(); });
  timer12_->setOnTimeout([this] { Timer12Timer(); });
  connect(&transfer_, &HttpGetFile::progress, this, &DownloadQueue::HTTPGetFileProgress);
  connect(&transfer_, &HttpGetFile::doneFile, this, &DownloadQueue::HTTPGetFileDoneFile);
  connect(&transfer_, &HttpGetFile::failed, this, &DownloadQueue::HTTPGetFileFailed);
  connect(&transfer_, &HttpGetFile::retrying, this, &DownloadQueue::HTTPGetFileRetrying);
  connect(&join_, &StreamJoin::finished, this, &DownloadQueue::JoinFinished);
  // A stream in segments reports as the transfer component does.
  connect(&extractor_, &ExtractorDownload::progress, this, &DownloadQueue::HTTPGetFileProgress);
  connect(&extractor_, &ExtractorDownload::doneFile, this, &DownloadQueue::HTTPGetFileDoneFile);
  connect(&extractor_, &ExtractorDownload::failed, this, &DownloadQueue::HTTPGetFileFailed);
  connect(&finish_, &EntryFinish::finished, this, &DownloadQueue::FinishEnded);
}

void DownloadQueue::Append(const QString& caption, const QString& mediaAddress,
                           const QString& audioAddress, const QString& pageAddress,
                           qint64 audioSizeHint) {
  model_.append(caption, mediaAddress, audioAddress, pageAddress, audioSizeHint);
}

// Points the transfer at the entry's current stream. An entry that kept work files from an
// earlier try keeps its output file and continues them; otherwise the output folder in force
// now decides.
void DownloadQueue::prepare(int row) {
  DownloadEntry& e = model_.state(row);
  const bool kept = e.Stage > 0 || !e.Validators[0].isEmpty();
  if (e.Target.isEmpty() || !kept) e.Target = hooks_.outputFolder() + e.Caption;
  if (!e.JobKnown && hooks_.extractorJob) e.Job = hooks_.extractorJob(e.MediaAddress);
  e.JobKnown = true;
  const int stage = qMin(e.Stage, 1);
  transfer_.setURL(stage == 1 ? e.AudioAddress : e.MediaAddress);
  transfer_.setFileName(streamFile(e, stage));
  transfer_.setResumeValidator(e.Validators[stage], e.Sizes[stage]);
  currentTransferIndex_ = row;
}

// A new try of the prepared entry.
void DownloadQueue::begin() {
  state_.DownloadBusy = true;
  progressBarShown_ = false;
  downloadCancelRequested_ = false;
  speed_.reset();
  if (currentTransferIndex_ < model_.count()) {
    DownloadEntry& e = model_.state(currentTransferIndex_);
    e.Reresolved = false;
    // A join that failed or was stopped left nothing to join: both streams again.
    if (e.Stage == 2) {
      e.Stage = 0;
      prepare(currentTransferIndex_);
    }
    if (e.Job.Segmented) {
      extractor_.setWorkTag(e.WorkTag);
      extractor_.start(e.Job.Info, e.Target, !e.Job.SoundOnly);
      return;
    }
  }
  transfer_.start();
}

void DownloadQueue::StartNext() {
  const int row = model_.firstWaiting();
  if (row < 0) return;
  // A start now replaces the one pending after a completion; that one would start this
  // transfer's file a second time.
  stopNextStart();
  prepare(row);
  begin();
}

void DownloadQueue::RestartWaiting() {
  if (model_.count() > 0 && !state_.DownloadBusy) StartNext();
}

bool DownloadQueue::RetryFailed() { return model_.retryFailed(); }

void DownloadQueue::HTTPGetFileProgress(qint64 totalSize, qint64 received) {
  const int row = currentTransferIndex_;
  if (row < 0 || row >= model_.count()) return;
  const DownloadEntry& e = model_.entry(row);
  // Two streams make one bar over the sum of their sizes.
  qint64 total = totalSize;
  qint64 done = received;
  if (e.twoStreams() && e.Stage == 0) {
    total = sizeSum(totalSize, e.AudioSizeHint);
  } else if (e.twoStreams()) {
    total = sizeSum(e.VideoSize, totalSize);
    done = sizeSum(e.VideoSize, received);
  }
  speed_.add(hooks_.clockMs(), done);
  if (!progressBarShown_) {
    // The entry prepared for this transfer: a failed entry before it that was set waiting
    // again meanwhile must not take its bar.
    model_.showProgressBar(row, total);
    progressBarShown_ = true;
    timer11_->start();
    return;
  }
  qint64 position = e.ProgressPosition < total ? qBound<qint64>(0, done, total) : total;
  // The bar never moves back: a total larger than guessed (the sound's size was not known) or
  // a file that started over keeps the fraction already shown.
  if (e.ProgressMax > 0 && total > 0 &&
      double(position) / double(total) < double(e.ProgressPosition) / double(e.ProgressMax))
    position =
        qMin(total,
             qint64(std::ceil(double(e.ProgressPosition) / double(e.ProgressMax) * double(total))));
  model_.setProgress(row, total, position,
                     ProgressText(total > 0 ? position : done, total, speed_.bytesPerSecond()));
  if (downloadCancelRequested_) {
    abortTransfer();
    timer12_->start();
  }
}

void DownloadQueue::abortTransfer() {
  transfer_.abort();
  extractor_.abort();
}

void DownloadQueue::HTTPGetFileDoneFile(const QString& fileName, qint64 fileSize) {
  const int row = currentTransferIndex_;
  if (row < 0 || row >= model_.count()) return;
  DownloadEntry& e = model_.state(row);
  if (e.twoStreams() && e.Stage == 0) {
    // The picture is whole: its sound follows at once, under the same bar.
    e.VideoSize = fileSize;
    e.Stage = 1;
    prepare(row);
    transfer_.start();
    return;
  }
  if (e.twoStreams()) {
    e.Stage = 2;
    model_.setProgress(row, qMax<qint64>(1, e.ProgressMax), qMax<qint64>(1, e.ProgressMax),
                       QString::fromUtf8(kJoiningText));
    join_.start(e.Target, hooks_.joinProgram, e.WorkTag);
    return;
  }
  if (e.Job.needsFinishing()) {
    showFinishing(row);
    finish_.start(e.Job, fileName, e.Target);
    return;
  }
  std::error_code error;
  std::filesystem::rename(QFile::encodeName(fileName).toStdString(),
                          QFile::encodeName(e.Target).toStdString(), error);
  if (error) {
    fail("Cannot write the file (" + QString::fromStdString(error.message()) + ").");
    return;
  }
  complete();
}

void DownloadQueue::showFinishing(int row) {
  const qint64 max = qMax<qint64>(1, model_.entry(row).ProgressMax);
  model_.setProgress(row, max, max, QString::fromUtf8(kFinishingText));
}

void DownloadQueue::JoinFinished(bool ok, const QString& reason) {
  const int row = currentTransferIndex_;
  if (row >= model_.count()) return;
  if (!ok) {
    // Nothing of a failed join is worth keeping: the next try fetches both streams anew.
    removeWorkFiles(row);
    DownloadEntry& e = model_.state(row);
    e.Stage = 0;
    e.Validators[0].clear();
    e.Validators[1].clear();
    fail("The video and its sound could not be joined. " + reason);
    return;
  }
  removeWorkFiles(row);
  const DownloadEntry& e = model_.entry(row);
  if (e.Job.needsFinishing()) {
    showFinishing(row);
    finish_.start(e.Job, e.Target, e.Target);
    return;
  }
  complete();
}

void DownloadQueue::FinishEnded(bool ok, const QString& reason) {
  const int row = currentTransferIndex_;
  if (row >= model_.count()) return;
  if (!ok) {
    removeWorkFiles(row);
    fail(reason);
    return;
  }
  complete();
}

void DownloadQueue::complete() {
  // A cancel that came too late must not delete the finished file, and the notice must not
  // appear after the transfer it belongs to.
  timer11_->stop();
  timer12_->stop();
  progressBarShown_ = false;
  state_.DownloadBusy = false;
  if (currentTransferIndex_ < model_.count()) {
    DownloadEntry& e = model_.state(currentTransferIndex_);
    e.Stage = 0;
    e.Validators[0].clear();
    e.Validators[1].clear();
  }
  model_.freeProgressBar(currentTransferIndex_);
  model_.setComplete(currentTransferIndex_);
  emit downloadComplete(model_.entry(currentTransferIndex_).Target);
  setCancelNoticeVisible(false);
  downloadCancelRequested_ = false;
  const int next = model_.firstWaiting();
  if (next < 0) return;
  const int done = currentTransferIndex_;
  prepare(next);
  startNextStart(done, next);
}

void DownloadQueue::HTTPGetFileFailed(const QString& reason, bool aborted) {
  // An abort is ours: the cancel clean-up (Timer12) or a removal deals with it.
  if (aborted) return;
  const int row = currentTransferIndex_;
  if (downloadCancelRequested_ || row >= model_.count()) {
    // The user cancelled it: the connection's later end is no failure, the entry just waits.
    timer11_->stop();
    timer12_->stop();
    endTransferWithoutFile();
    setCancelNoticeVisible(false);
    return;
  }
  DownloadEntry& e = model_.state(row);
  // A media address refused before its first byte has most likely expired: the page address
  // is resolved once more and the transfer goes on from the new address.
  if (!e.Job.Segmented && expired(transfer_.LastStatus()) && !transfer_.LastGotBody() &&
      !e.Reresolved && !e.PageAddress.isEmpty() && hooks_.resolveAgain) {
    e.Reresolved = true;
    e.Validators[qMin(e.Stage, 1)] = transfer_.Validator();
    e.Sizes[qMin(e.Stage, 1)] = transfer_.ValidatedSize();
    const quint64 serial = ++resolveSerial_;
    reresolving_ = true;
    hooks_.resolveAgain(e.PageAddress, [this, row, serial, reason](bool ok, const QString& media,
                                                                   const QString& audio) {
      if (serial != resolveSerial_ || !state_.DownloadBusy || row >= model_.count()) return;
      reresolving_ = false;
      if (!ok || media.isEmpty() || downloadCancelRequested_) {
        if (downloadCancelRequested_)
          endTransferWithoutFile();
        else
          fail(reason);
        return;
      }
      const DownloadEntry& entry = model_.entry(row);
      // The stream already whole stays; a video that lost its second stream starts over.
      if (entry.twoStreams() != !audio.isEmpty()) {
        removeWorkFiles(row);
        model_.state(row).Stage = 0;
        model_.state(row).Validators[0].clear();
        model_.state(row).Validators[1].clear();
      }
      model_.setMediaAddresses(row, media, audio);
      prepare(row);
      transfer_.start();
    });
    return;
  }
  e.Validators[qMin(e.Stage, 1)] = e.Job.Segmented ? QByteArray() : transfer_.Validator();
  e.Sizes[qMin(e.Stage, 1)] = transfer_.ValidatedSize();
  fail(reason);
}

// The entry ends as a failed transfer; its work files stay when they can be continued.
void DownloadQueue::fail(const QString& reason) {
  const int row = currentTransferIndex_;
  timer11_->stop();
  timer12_->stop();
  model_.freeProgressBar(row);
  state_.DownloadBusy = false;
  progressBarShown_ = false;
  downloadCancelRequested_ = false;
  setCancelNoticeVisible(false);
  if (row >= model_.count()) return;
  DownloadEntry& e = model_.state(row);
  const int stage = qMin(e.Stage, 1);
  if (e.Validators[stage].isEmpty()) QFile::remove(streamFile(e, stage));
  // A failed entry must not hold up the ones after it, nor fail again at every GO.
  const QString caption = e.Caption;
  model_.setFailed(row);
  const int next = model_.firstWaiting();
  if (next >= 0) {
    prepare(next);
    startNextStart(row, next);
  }
  if (hooks_.transferFailed) hooks_.transferFailed(caption, reason);
}

// A passing failure before the next try: a cancel the user asked for ends the transfer here
// instead of waiting for a report of the next try.
void DownloadQueue::HTTPGetFileRetrying() {
  if (!downloadCancelRequested_) return;
  abortTransfer();
  timer11_->stop();
  timer12_->stop();
  endTransferWithoutFile();
  setCancelNoticeVisible(false);
}

void DownloadQueue::Timer10Timer() {
  stopNextStart();
  if (hooks_.switchToDownload) hooks_.switchToDownload();
  begin();
}

void DownloadQueue::startNextStart(int done, int next) {
  // One playlist is one request: its videos follow each other without the pause.
  const quint64 playlist = done < model_.count() ? model_.entry(done).PlaylistId : 0;
  const bool same = playlist != 0 && model_.entry(next).PlaylistId == playlist;
  (same ? playlistNext_ : timer10_)->start();
}

void DownloadQueue::stopNextStart() {
  timer10_->stop();
  playlistNext_->stop();
}

void DownloadQueue::Timer11Timer() {
  timer11_->stop();
  setCancelNoticeVisible(true);
}

void DownloadQueue::Timer12Timer() {
  timer12_->stop();
  endTransferWithoutFile();
}

// The entry's transfer ends without a file: its work files go, and a later try starts over.
void DownloadQueue::endTransferWithoutFile() {
  ++resolveSerial_;
  reresolving_ = false;
  join_.stop();
  extractor_.stop();
  finish_.stop();
  model_.freeProgressBar(currentTransferIndex_);
  removeWorkFiles(currentTransferIndex_);
  if (currentTransferIndex_ < model_.count()) {
    DownloadEntry& e = model_.state(currentTransferIndex_);
    e.Stage = 0;
    e.Validators[0].clear();
    e.Validators[1].clear();
  }
  state_.DownloadBusy = false;
  progressBarShown_ = false;
  downloadCancelRequested_ = false;
}

void DownloadQueue::removeWorkFiles(int row) {
  if (row < 0 || row >= model_.count()) return;
  const DownloadEntry& e = model_.entry(row);
  if (e.Target.isEmpty()) return;
  for (const QString& file : WorkFiles(e.Target, e.WorkTag)) QFile::remove(file);
}

void DownloadQueue::CancelDownload() {
  setCancelNoticeVisible(false);
  downloadCancelRequested_ = true;
  // Between tries, or while the page address is resolved again, nothing transfers that could
  // report: the cancel acts at once, and no further request goes out.
  if (state_.DownloadBusy &&
      ((transfer_.retryTimer() && transfer_.retryTimer()->isActive()) || reresolving_)) {
    transfer_.abort();
    timer11_->stop();
    timer12_->stop();
    endTransferWithoutFile();
    return;
  }
  // The join reports no progress: it is stopped at once, cleaned up one tick later.
  if (join_.isRunning() || finish_.isRunning()) {
    join_.stop();
    finish_.stop();
    timer12_->start();
  }
  // The extractor's downloader is ended at once too: a stalled stream gives no report.
  if (extractor_.isRunning()) {
    extractor_.abort();
    timer12_->start();
  }
}

bool DownloadQueue::MenuEnabled() const { return !state_.DownloadBusy; }

bool DownloadQueue::RemoveURL(int row) {
  if (state_.DownloadBusy || row < 0 || row >= model_.count()) return false;
  stopNextStart();
  timer11_->stop();
  abortTransfer();
  removeWorkFiles(row);
  model_.remove(row);
  setCancelNoticeVisible(false);
  downloadCancelRequested_ = false;
  return true;
}

bool DownloadQueue::ClearList() {
  if (state_.DownloadBusy) return false;
  stopNextStart();
  timer11_->stop();
  abortTransfer();
  for (int row = 0; row < model_.count(); ++row) removeWorkFiles(row);
  model_.clear();
  setCancelNoticeVisible(false);
  downloadCancelRequested_ = false;
  return true;
}

void DownloadQueue::ExitCleanup() {
  stopNextStart();
  timer11_->stop();
  timer12_->stop();
  ++resolveSerial_;
  transfer_.abort();
  join_.stop();
  extractor_.stop();
  finish_.stop();
  for (int row = 0; row < model_.count(); ++row) removeWorkFiles(row);
}

void DownloadQueue::setCancelNoticeVisible(bool visible) {
  if (cancelNoticeVisible_ == visible) return;
  cancelNoticeVisible_ = visible;
  emit cancelNoticeVisibleChanged(visible);
}

}  // namespace download
