#pragma once
// Starting the media tools: without waiting, or waiting while the window only repaints; the
// duration probe; opening the output folder.
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace convert {

// Size in bytes of the file at `path`; 0 when there is none.
qint64 FileSizeOf(const QString& path);

// Starts `exe` with `args` (an argument vector, never through a shell) in the folder of `exe`
// and returns at once. Null when the process could not be started; nothing is shown then.
QPointer<QProcess> ShellExec(const QString& exe, const QStringList& args);
// Like ShellExec, but the tool's standard output is kept for the caller to read.
QPointer<QProcess> ShellExecReading(const QString& exe, const QStringList& args);

// Starts `exe` like ShellExec and returns when it has ended. Meanwhile a local event loop runs
// that repaints the window but takes no user input (it stays queued until the wait is over), and
// the program's own timers are held (platform::HoldTimers): their work runs after the wait.
// `output`, when given, receives what the tool wrote to its standard output; `succeeded`, whether
// the tool ended by itself with exit status 0 (a tool that stops part-way leaves a file that looks
// fine by its size). False when the process could not be started.
bool ShellExecWait(const QString& exe, const QStringList& args, QByteArray* output = nullptr,
                   bool* succeeded = nullptr);

// True while a ShellExecWait runs.
bool IsWaitingForTool();

struct ProbeResult {
  enum Status { Ok, Unreadable, NotATime };
  Status status = Unreadable;
  int seconds = 0;          // whole seconds of the duration plus 1
  qint64 milliseconds = 0;  // the duration itself
  QString errorMessage;     // for NotATime: "'<text>' is not a valid time"
  bool ok() const { return status == Ok; }
};

// Reads the first line of the media-information tool's general duration ("HH:MM:SS.mmm") for
// `mediaPath`. No line: Unreadable. A first line that is no time of day (24 hours or more
// included): NotATime.
ProbeResult ProbeDuration(const QString& infoExe, const QString& mediaPath);

// The first-line rule of ProbeDuration on the tool's output.
ProbeResult ParseDurationOutput(const QByteArray& output);

// Opens `folder` in the desktop's file manager without waiting. The opener can be replaced
// (tests); by default it starts xdg-open.
bool ShowOutputFolder(const QString& folder);
void SetFolderOpener(std::function<bool(const QString&)> opener);

}  // namespace convert
