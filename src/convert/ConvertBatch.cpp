/*
 * Converts the listed entries one at a time. go() picks the first entry that is not complete,
 * starts the transcoder and a monitor timer, and each monitor tick decides whether to go on, to
 * complete or to fail. Completion calls go() again, which is how the batch advances. Failure hands
 * the output to the cleanup timer, which unlocks the panel once the files are gone. go() refuses
 * to start while ConversionBusy is set or the cleanup timer runs, so completion must clear the
 * flag before calling it.
 */
#include "convert/ConvertBatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <limits>

#include "convert/AdvancedTimer.h"
#include "convert/OutputFormats.h"
#include "convert/PresetTranslation.h"
#include "convert/ToolRunner.h"
#include "platform/Folders.h"
#include "platform/Processes.h"
#include "platform/Timers.h"
#include "shell/TextFormats.h"

namespace convert {

namespace {
qint64 monotonicMs() {
  // Started once, on the first call, so the value has no meaning by itself; the batch uses only
  // differences between two readings.
  static QElapsedTimer started = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return started.elapsed();
}

ConvertEntry pendingEntry(const QString& path, const ProbeResult& probe) {
  ConvertEntry e;
  e.path = QFileInfo(path).absoluteFilePath();
  e.status = QString::fromLatin1(kPending);
  e.duration = probe.seconds;
  e.durationMs = probe.milliseconds;
  return e;
}

}  // namespace

// formatIndex is used on the table unchecked, so callers must pass a valid one; setFormatIndex()
// keeps the batch's own index in range.
OutputPaths OutputPathsFor(const QString& source, const QString& outputFolder, int formatIndex) {
  const OutputFormat& format = OutputFormats()[formatIndex];
  const QString ext = QLatin1String(format.extension);
  const bool aac = formatIndex == kAacFormat;
  // For base "clip" in "/out/", AAC gives "/out/.clip.aac.m4a" as watched and "/out/clip" plus the
  // extension as final. The other formats give the same path twice, and later code compares the
  // two to see whether there is an intermediate file.
  const auto paths = [&](const QString& base) {
    const QString final = outputFolder + base + ext;
    return OutputPaths{
        aac ? outputFolder + QLatin1Char('.') + base + QStringLiteral(".aac.m4a") : final, final};
  };
  const QString base = shell::NamePart(QFileInfo(source).fileName());
  OutputPaths p = paths(base);
  const QString src = platform::SameFileKey(source);
  // Never write over the input.
  if (platform::SameFileKey(p.watched) == src || platform::SameFileKey(p.final) == src)
    p = paths(base + QStringLiteral("_converted"));
  return p;
}

// With "/out/.clip.aac.m4a" taken, the stem is "/out/.clip.aac" and the suffix ".m4a", so the next
// candidate is "/out/.clip.aac-1.m4a". After 1000 taken names it gives up and returns an empty
// path.
QString ClaimIntermediate(const QString& path) {
  const QFileInfo info(path);
  const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  for (int n = 0; n < 1000; ++n) {
    const QString candidate = n == 0 ? path : stem + QLatin1Char('-') + QString::number(n) + suffix;
    // Created here, so no other file of that name is ever written over.
    QFile file(candidate);
    // NewOnly makes the check and the creation one step: opening fails when the name is taken, and
    // the loop goes on to the next number.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return candidate;
    if (!file.exists()) return {};  // the folder refuses new files
  }
  return {};
}

ConvertBatch::ConvertBatch(shell::WindowState& state, shell::Workspace& workspace, QObject* parent)
    : QObject(parent), state_(state), workspace_(workspace), clock_(&monotonicMs) {
  cleanupTimer_.setInterval(1000);
  platform::ConnectHeld(cleanupTimer_, this, [this] { Timer9Timer(); });
}

ConvertBatch::~ConvertBatch() = default;

void ConvertBatch::setCleanupInterval(int ms) { cleanupTimer_.setInterval(ms); }

void ConvertBatch::setFormatIndex(int index) {
  // An index outside the table, such as the -1 of a combo box without a selection, is ignored and
  // the previous format stays.
  if (index >= 0 && index < kFormatCount) formatIndex_ = index;
}

void ConvertBatch::showMessage(const QString& text) {
  if (message_) message_(text);
}

bool ConvertBatch::AddFile(const QString& path) {
  // A folder (even one named like a clip), a pipe or a device is no media file.
  if (!QFileInfo(path).isFile()) {
    showMessage(QString::fromLatin1(kBadFileHeader));
    return false;
  }
  const ProbeResult probe = ProbeDuration(workspace_.InfoExePath, path);
  // NotATime brings its own message from the probe; other probe failures share the bad header
  // text.
  if (probe.status == ProbeResult::NotATime) {
    showMessage(probe.errorMessage);
    return false;
  }
  if (!probe.ok()) {
    showMessage(QString::fromLatin1(kBadFileHeader));
    return false;
  }
  entries_.append(pendingEntry(path, probe));
  emit entriesChanged();
  return true;
}

void ConvertBatch::DropFiles(const QStringList& paths) {
  if (state_.ActiveMode != shell::Mode::Convert) return;
  for (const QString& path : paths) {
    // Files of other types are skipped without a message, and the loop goes on. Entries appended
    // before an unreadable file stay in the list.
    if (!IsConvertibleExtension(path) || !QFileInfo(path).isFile()) continue;
    const ProbeResult probe = ProbeDuration(workspace_.InfoExePath, path);
    if (probe.status == ProbeResult::NotATime) {
      showMessage(probe.errorMessage);
      return;
    }
    if (!probe.ok()) {
      // The files after an unreadable one are not looked at.
      showMessage(QStringLiteral("Cannot process file ") + path +
                  QStringLiteral(" Bad file header! Please use different file."));
      return;
    }
    entries_.append(pendingEntry(path, probe));
    emit entriesChanged();
  }
}

void ConvertBatch::RemoveFile(int row) {
  // Removal is locked while a conversion runs because currentIndex_ must keep pointing at the same
  // row. Adding stays allowed, since new entries go to the end and move no other row.
  if (!removeFileEnabled_ || row < 0 || row >= entries_.size()) return;
  entries_.removeAt(row);
  emit entriesChanged();
}

void ConvertBatch::setControls(bool formatBox, bool addFile, bool removeFile) {
  formatBoxEnabled_ = formatBox;
  addFileEnabled_ = addFile;
  removeFileEnabled_ = removeFile;
  emit controlsChanged();
}

void ConvertBatch::setIdle() {
  state_.ConversionBusy = false;
  emit idle();
}

void ConvertBatch::go() {
  if (state_.ConversionBusy || cleanupTimer_.isActive()) return;
  if (entries_.isEmpty()) {
    formatBoxEnabled_ = true;
    emit controlsChanged();
    setIdle();
    return;
  }
  const OutputFormat& format = OutputFormats()[formatIndex_];
  int index = -1;
  // The search starts at the first row each time. A failed entry keeps its pending status, so the
  // next GO tries it again before the rows below it.
  for (int i = 0; i < entries_.size(); ++i) {
    if (entries_[i].status != QLatin1String(kConversionComplete)) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    setControls(true, true, true);
    setIdle();
    return;
  }

  ConvertEntry& entry = entries_[index];
  currentIndex_ = index;
  output_ = OutputPathsFor(entry.path, workspace_.OutputFolder, formatIndex_);
  if (output_.watched != output_.final) {
    const QString claimed = ClaimIntermediate(output_.watched);
    if (!claimed.isEmpty()) output_.watched = claimed;
  }
  // The expected output size, used for the bar when the transcoder reports no position. A duration
  // of 61 at a rate of 100 gives 61 * 100 * 1024 = 6246400. It travels as text in the monitor's
  // Message.
  const qint64 expected = static_cast<qint64>(entry.duration * format.rate * 1024);
  entry.hasProgress = true;
  entry.progressPos = 0;
  entry.progressMax = 0;
  entry.progressText.clear();
  emit entryChanged(index);

  setControls(false, true, false);
  state_.ConversionBusy = true;

  // Clears the previous run's position, which would otherwise be shown for this entry.
  progress_.reset();
  const QStringList args{QString::fromLatin1(kProgressOption),
                         QString::fromLatin1(kProgressTarget)};
  transcoder_ = ShellExecReading(
      workspace_.CoreExePath,
      args + TranscoderArgs(entry.path, QLatin1String(format.preset), output_.watched));
  if (transcoder_)
    connect(transcoder_, &QProcess::readyReadStandardOutput, this, &ConvertBatch::readProgress);

  monitor_ = new TAdvancedTimer(this);
  // These setters do not start the timer yet, as it has no handler; setOnTimer() does.
  monitor_->setBuddy(output_.watched);
  monitor_->setMessage(QString::number(expected));
  monitor_->setInterval(monitorInterval_);
  monitor_->setOnTimer([this](TAdvancedTimer* t) { MyTimerEventHandlerConversion(t); });
  pollCount_ = 0;
  // Below zero, so that even an empty output file counts as growth when it is first seen.
  seenSize_ = -1;
  grewAt_ = clock_();
  startedAt_ = grewAt_;
  // The end of the transcoder is worth a tick at once rather than up to 500 ms later.
  if (transcoder_) {
    TAdvancedTimer* m = monitor_;
    // With the monitor as context, the queued call is dropped if the monitor is deleted first.
    connect(
        transcoder_, &QProcess::finished, m, [m] { m->fire(); }, Qt::QueuedConnection);
  }
}

// A transcoder that did not start, or whose object is gone, counts as ended; the next tick then
// judges the run by its output size alone.
bool ConvertBatch::transcoderEnded() const {
  return !transcoder_ || transcoder_->state() == QProcess::NotRunning;
}

void ConvertBatch::MyTimerEventHandlerConversion(TAdvancedTimer* timer) {
  // fire() also works on a disabled timer, and a released monitor lives on until its deferred
  // deletion. Both checks keep such late calls from finishing a run twice.
  if (timer != monitor_ || !timer->Enabled()) return;
  // The transcoder's end calls in directly; during a tool wait the next tick, held until its
  // end, looks instead.
  if (IsWaitingForTool()) return;
  if (entries_.isEmpty() || currentIndex_ < 0 || currentIndex_ >= entries_.size()) return;

  const QFileInfo file(timer->Buddy());
  const bool exists = file.exists();
  const qint64 size = exists ? file.size() : 0;

  readProgress();
  if (showPosition(entries_[currentIndex_])) {
    emit entryChanged(currentIndex_);
  } else if (exists) {
    bool ok = false;
    const qint64 expected = timer->Message().toLongLong(&ok);
    ConvertEntry& entry = entries_[currentIndex_];
    // The bar counts in 32 bits: an expected size beyond that shows no progress.
    entry.progressMax = ok && expected <= std::numeric_limits<qint32>::max() ? expected : 0;
    // The test looks at the previous tick's position. With a maximum of 1000, sizes 400, 1200 and
    // 1500 give 400, 1200 and then 1000, where the bar stays; a maximum of 0 keeps it at 0.
    entry.progressPos = entry.progressPos < entry.progressMax ? size : entry.progressMax;
    emit entryChanged(currentIndex_);
  }

  ++pollCount_;
  const qint64 now = clock_();
  // Only a size above the largest one seen restarts the stall clock. If the last growth was at
  // 10000 ms, the first tick at or after 70000 ms fails the run.
  if (exists && size > seenSize_) {
    seenSize_ = size;
    grewAt_ = now;
  }
  // Finished only when the transcoder has ended: a pause in its writing is no end.
  if (transcoderEnded()) {
    if (size > 0)
      completeConversion(timer);
    else
      failConversion({output_.watched});
    return;
  }
  // A slow source may keep the output empty for a while; only a long standstill is a failure.
  if (now - grewAt_ >= kStallLimitMs) failConversion({output_.watched});
}

void ConvertBatch::readProgress() {
  if (transcoder_) progress_.feed(transcoder_->readAllStandardOutput());
}

bool ConvertBatch::showPosition(ConvertEntry& entry) {
  const qint64 position = progress_.positionMs();
  if (position < 0 || entry.durationMs <= 0) return false;
  // The bar reaches its end only when the conversion is judged complete.
  const qint64 max = entry.durationMs;
  const qint64 pos = qMin(position, max - 1);
  const qint64 elapsed = clock_() - startedAt_;
  entry.progressMax = max;
  entry.progressPos = pos;
  // With 15000 of 60000 ms done after 5000 ms, this gives 25 percent and 5000 * 45000 / 15000 =
  // 15000 ms left. At position 0 the remaining time is passed as -1, which also avoids dividing by
  // zero.
  entry.progressText =
      ProgressText(int(pos * 100 / max), pos > 0 ? elapsed * (max - pos) / pos : -1);
  return true;
}

void ConvertBatch::failConversion(const QStringList& toDelete) {
  // Disabled before the message is shown, because a message box runs its own event loop and
  // further ticks would fail the same run again. ConversionBusy stays set until the cleanup is
  // over, so GO is refused meanwhile.
  monitor_->setEnabled(false);
  ConvertEntry& entry = entries_[currentIndex_];
  entry.hasProgress = false;
  emit entryChanged(currentIndex_);
  showMessage(QString::fromLatin1(kBadFileHeader));
  platform::KillProcessByName(workspace_.CoreExePath);
  transcoder_ = nullptr;
  cleanupPaths_ = toDelete;
  cleanupTimer_.start();
  releaseMonitor();
}

void ConvertBatch::Timer9Timer() {
  bool gone = true;
  for (const QString& path : std::as_const(cleanupPaths_)) {
    // The result of remove() is not used, since it is also false for a file that was never there;
    // only whether the path still exists counts.
    QFile::remove(path);
    if (QFileInfo::exists(path)) gone = false;
  }
  if (!gone) return;  // the dying transcoder may still hold it: next tick
  cleanupTimer_.stop();
  cleanupPaths_.clear();
  setControls(true, true, true);
  setIdle();
}

void ConvertBatch::completeConversion(TAdvancedTimer* timer) {
  // Stops the ticks before the indexing tool below is waited for, so this run is not completed a
  // second time.
  timer->setEnabled(false);
  const int index = currentIndex_;
  if (formatIndex_ == kAacFormat && output_.watched != output_.final) {
    // QFile::rename() does not replace an existing file, so an earlier result has to go first.
    QFile::remove(output_.final);
    QFile::rename(output_.watched, output_.final);
  }
  if (formatIndex_ == kFlvFormat)
    ShellExecWait(workspace_.IndexitExePath, {QStringLiteral("-U"), output_.final});

  const qint64 finalSize = FileSizeOf(output_.final);
  if (finalSize <= 0) {
    // Not converted after all: say so and unlock the panel as a failed run does.
    failConversion({output_.watched, output_.final});
    return;
  }

  ConvertEntry& entry = entries_[index];
  entry.progressPos = entry.progressMax;
  entry.progressText.clear();
  entry.hasProgress = false;
  entry.status = QString::fromLatin1(kConversionComplete);
  entry.output = output_.final;
  emit entryChanged(index);
  emit converted(entry.output);
  transcoder_ = nullptr;
  releaseMonitor();
  setControls(true, true, true);
  // Cleared without the idle() signal: go() emits that when no entry is left, so a batch of
  // several files reports its end once.
  state_.ConversionBusy = false;
  go();
}

void ConvertBatch::ExitCleanup() {
  QStringList leftovers = cleanupPaths_;
  // A monitor exists only during a run. Where watched and final are the same path there is no
  // intermediate, and the file is left in place.
  if (monitor_ && output_.watched != output_.final) leftovers << output_.watched;
  // The transcoder is ended before the files are removed, as it may still hold or write them.
  platform::KillProcessByName(workspace_.CoreExePath);
  for (const QString& path : std::as_const(leftovers)) QFile::remove(path);
}

void ConvertBatch::releaseMonitor() {
  // The monitor may be inside its own tick: delete it once that has returned.
  if (monitor_) monitor_->deleteLater();
  monitor_ = nullptr;
}

}  // namespace convert
