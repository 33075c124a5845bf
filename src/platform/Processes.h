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
  // itself some time after it finished: hold it in a QPointer.
  QPointer<QProcess> start(const QString& program, const QStringList& args,
                           const QString& workDir = {}, bool captureOutput = false);
  // Like start(), output captured, the process leading a process group of its own, so that
  // KillGroup() also ends the children it starts.
  QPointer<QProcess> startGroup(const QString& program, const QStringList& args);

  // `program`'s standard output fed into `reader`'s standard input, both in `workDir`, each
  // leading a process group of its own; the error output of both captured, the reader's
  // standard output discarded. Both start or neither does.
  struct Pipe {
    QPointer<QProcess> writer;
    QPointer<QProcess> reader;
  };
  Pipe startPipe(const QString& program, const QStringList& args, const QString& reader,
                 const QStringList& readerArgs, const QString& workDir);

  // Ends `process` and every process of its group (a process from startGroup()).
  static void KillGroup(QProcess* process);

  // Ends every running process started here whose executable is `path`. Returns true when at
  // least one was ended.
  bool KillProcessByName(const QString& path);

  // Processes started here that still run.
  int runningCount() const;

 private:
  QPointer<QProcess> launch(const QString& program, const QStringList& args, const QString& workDir,
                            bool captureOutput, bool ownGroup);
  void track(QProcess* p);
  QList<QPointer<QProcess>> running_;
};

// Shorthand for ProcessTracker::instance().KillProcessByName(path).
bool KillProcessByName(const QString& path);

}  // namespace platform
