#pragma once
// Child processes of this program. Every tool is started with an argument vector (never through a
// shell) and tracked, so that ending "our" transcoder never touches other programs' processes.
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>

namespace platform {

class ProcessTracker : public QObject {
  Q_OBJECT
 public:
  static ProcessTracker& instance();

  // Starts `program` with `args` in `workDir` (the current folder when empty), output discarded
  // unless `captureOutput`. Returns null when the process cannot be started. The process deletes
  // itself some time after it finished: hold it in a QPointer. With `ownGroup` it leads a process
  // group of its own, so that EndProcessGroup() ends its children with it.
  QPointer<QProcess> start(const QString& program, const QStringList& args,
                           const QString& workDir = {}, bool captureOutput = false,
                           bool ownGroup = false);

  // Ends every running process started here whose executable is `path`. Returns true when at
  // least one was ended.
  bool KillProcessByName(const QString& path);

  // Processes started here that still run.
  int runningCount() const;

 private:
  QList<QPointer<QProcess>> running_;
};

// Ends (SIGKILL) every process of the group that `process`, started with `ownGroup`, leads.
void EndProcessGroup(QProcess* process);

// Shorthand for ProcessTracker::instance().KillProcessByName(path).
bool KillProcessByName(const QString& path);

}  // namespace platform
