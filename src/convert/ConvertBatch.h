#pragma once
// The Convert panel without its widgets: the convert list, the batch that converts its pending
// entries one after the other into the chosen format, and the conversion monitor that watches
// each transcoder run.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "convert/TranscoderProgress.h"
#include "shell/WindowState.h"
#include "shell/Workspace.h"

namespace convert {

class TAdvancedTimer;

inline constexpr const char* kPending = "Pending";
inline constexpr const char* kConversionComplete = "Conversion Complete";
inline constexpr const char* kBadFileHeader =
    "Cannot process this file! Bad file header! Please use different file.";

struct ConvertEntry {
  QString path;           // full path of the source
  QString status;         // kPending or kConversionComplete
  QString output;         // the converted file, once complete
  int duration = 0;       // probed whole seconds + 1
  qint64 durationMs = 0;  // the probed duration; 0 when unknown
  // The progress bar over the "Progress" cell, while the entry is converted.
  bool hasProgress = false;
  qint64 progressMax = 0;
  qint64 progressPos = 0;
  // Over the bar while the transcoder reports its position: "42% · 0:13 left"; empty when the
  // bar follows the expected size.
  QString progressText;
};

// Where one conversion writes: the transcoder's output (watched) and the file the user gets.
struct OutputPaths {
  QString watched;
  QString final;
};

// Output paths of `source` converted to format `formatIndex` in `outputFolder` (ending with
// "/"): base name + extension. AAC is written under a private hidden ".m4a" name beside it
// ("." + base + ".aac.m4a") and renamed afterwards, so that an earlier M4A conversion of the
// same file is left alone. A source that would be overwritten by its own conversion gets the
// output name base + "_converted".
OutputPaths OutputPathsFor(const QString& source, const QString& outputFolder, int formatIndex);

// Claims `path` for a transcoder run by creating it empty; when a file of that name exists
// already, claims the first free name with "-1", "-2", ... before its extension instead.
// Returns the claimed path (empty when none could be created).
QString ClaimIntermediate(const QString& path);

// How long a running transcoder may leave its output missing or not growing before the
// conversion counts as failed.
inline constexpr qint64 kStallLimitMs = 60 * 1000;

class ConvertBatch : public QObject {
  Q_OBJECT
 public:
  using MessageSink = std::function<void(const QString&)>;
  using Clock = std::function<qint64()>;  // monotonic milliseconds

  ConvertBatch(shell::WindowState& state, shell::Workspace& workspace, QObject* parent = nullptr);
  ~ConvertBatch() override;

  // Message boxes (one OK button) go here.
  void setMessageSink(MessageSink sink) { message_ = std::move(sink); }
  // Tick intervals of the monitor (500 ms) and of the cleanup timer Timer9 (1000 ms).
  void setMonitorInterval(int ms) { monitorInterval_ = ms; }
  void setCleanupInterval(int ms);
  // The clock that measures how long the output has not grown (tests drive it by hand).
  void setClock(Clock clock) { clock_ = std::move(clock); }

  void setFormatIndex(int index);
  int formatIndex() const { return formatIndex_; }

  const QList<ConvertEntry>& entries() const { return entries_; }

  // "Add File" with the chosen path: probes it and appends a pending entry, or shows why not.
  bool AddFile(const QString& path);
  // Files dropped on the main window; acts only in the Convert mode.
  void DropFiles(const QStringList& paths);
  // "Remove File" on the selected row (refused while a batch runs).
  void RemoveFile(int row);

  // The Convert step of GO: starts the first pending entry, or ends the batch.
  void go();
  // The program is closing: ends the transcoder and removes the hidden intermediate of a
  // running AAC conversion, and files a failed run was still deleting.
  void ExitCleanup();

  // Enabled state of the panel's controls.
  bool formatBoxEnabled() const { return formatBoxEnabled_; }
  bool addFileEnabled() const { return addFileEnabled_; }
  bool removeFileEnabled() const { return removeFileEnabled_; }

  // The running conversion (tests drive its ticks through fire()).
  TAdvancedTimer* monitor() const { return monitor_; }
  int currentIndex() const { return currentIndex_; }
  const OutputPaths& currentOutput() const { return output_; }
  int PollCount() const { return pollCount_; }
  // What the running transcoder reported of its position.
  const ProgressReport& progress() const { return progress_; }

  // The monitor tick and the cleanup tick after a failure.
  void MyTimerEventHandlerConversion(TAdvancedTimer* timer);
  void Timer9Timer();
  bool cleanupPending() const { return cleanupTimer_.isActive(); }

 signals:
  void entriesChanged();  // rows appended or removed
  void entryChanged(int row);
  // One entry was converted into `output`.
  void converted(const QString& output);
  void controlsChanged();
  // ConversionBusy went back to false (batch over, or unlocked after a failure).
  void idle();

 private:
  void showMessage(const QString& text);
  bool transcoderEnded() const;
  void failConversion(const QStringList& toDelete);
  void completeConversion(TAdvancedTimer* timer);
  void readProgress();
  // The bar from the reported position; false when there is none to follow.
  bool showPosition(ConvertEntry& entry);
  void releaseMonitor();
  void setControls(bool formatBox, bool addFile, bool removeFile);
  void setIdle();

  shell::WindowState& state_;
  shell::Workspace& workspace_;
  MessageSink message_;
  QList<ConvertEntry> entries_;
  int formatIndex_ = 0;
  bool formatBoxEnabled_ = true;
  bool addFileEnabled_ = true;
  bool removeFileEnabled_ = true;

  // The running conversion.
  int currentIndex_ = -1;
  OutputPaths output_;
  QPointer<QProcess> transcoder_;
  TAdvancedTimer* monitor_ = nullptr;
  int monitorInterval_ = 500;
  int pollCount_ = 0;
  Clock clock_;
  qint64 seenSize_ = -1;  // output size at its last growth; -1 before it appeared
  qint64 grewAt_ = 0;     // clock_ at the start or at the last growth
  qint64 startedAt_ = 0;  // clock_ when the transcoder started
  ProgressReport progress_;

  // Timer9: deletes the failed output, then unlocks the panel.
  QTimer cleanupTimer_;
  QStringList cleanupPaths_;
};

}  // namespace convert
