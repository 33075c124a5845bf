/*
 * Starts the media tools through the process tracker and, where asked, waits for them in a local
 * event loop. Each start goes through startTool, which settles the program path and working
 * folder. ShellExecWait adds the loop, the collected output and the exit result, and ProbeDuration
 * uses it to run the information tool and passes the text to ParseDurationOutput.
 */
#include "convert/ToolRunner.h"

#include <QEventLoop>
#include <QFileInfo>

#include "platform/Desktop.h"
#include "platform/Processes.h"
#include "platform/Timers.h"
#include "platform/Tools.h"
#include "shell/TextFormats.h"

namespace convert {

namespace {
// A depth and not a flag, so that after a nested wait ends IsWaitingForTool still reports the
// outer one.
int waitDepth = 0;

QPointer<QProcess> startTool(const QString& exe, const QStringList& args, bool capture) {
  if (exe.isEmpty()) return nullptr;
  QString program = exe;
  QString workDir = QFileInfo(exe).absolutePath();
  // A bare name has no folder of its own, so it is looked up first and the folder of the program
  // found becomes the working folder.
  if (!exe.contains(QLatin1Char('/'))) {
    program = platform::FindProgram(QString(), exe);
    if (program.isEmpty()) return nullptr;
    workDir = QFileInfo(program).absolutePath();
  }
  return platform::ProcessTracker::instance().start(program, args, workDir, capture);
}
}  // namespace

qint64 FileSizeOf(const QString& path) {
  const QFileInfo fi(path);
  return fi.exists() ? fi.size() : 0;
}

QPointer<QProcess> ShellExec(const QString& exe, const QStringList& args) {
  return startTool(exe, args, false);
}

QPointer<QProcess> ShellExecReading(const QString& exe, const QStringList& args) {
  return startTool(exe, args, true);
}

bool ShellExecWait(const QString& exe, const QStringList& args, QByteArray* output,
                   bool* succeeded) {
  // Set before the start, so the caller also has a definite answer when the tool can't be started.
  // `output` is left untouched in that case.
  if (succeeded) *succeeded = false;
  QPointer<QProcess> p = startTool(exe, args, output != nullptr);
  if (!p) return false;
  // The program's own timers wait too: nothing may change under the operation that waits.
  platform::HoldTimers hold;
  ++waitDepth;
  QEventLoop loop;
  QByteArray collected;
  // Read everything before the tracker lets the process go.
  QObject::connect(p, &QProcess::readyReadStandardOutput, &loop,
                   [&] { collected += p->readAllStandardOutput(); });
  bool exitedOk = false;
  QObject::connect(p, &QProcess::finished, &loop, [&](int code, QProcess::ExitStatus status) {
    exitedOk = status == QProcess::NormalExit && code == 0;
    collected += p->readAllStandardOutput();
    loop.quit();
  });
  // Should the process object go away without reporting its end, this still ends the loop, and
  // `exitedOk` stays false.
  QObject::connect(p, &QObject::destroyed, &loop, &QEventLoop::quit);
  // A process that has already ended would send no further signal to quit the loop, so it is
  // entered only while the process is starting or running.
  if (p && p->state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (p) collected += p->readAllStandardOutput();
  if (succeeded) *succeeded = exitedOk;
  --waitDepth;
  if (output) *output = collected;
  return true;
}

bool IsWaitingForTool() { return waitDepth > 0; }

ProbeResult ParseDurationOutput(const QByteArray& output) {
  ProbeResult r;
  QString text = QString::fromLocal8Bit(output);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  const QString first = text.section(QLatin1Char('\n'), 0, 0);
  // The tool answers an unreadable file with an empty line.
  if (first.trimmed().isEmpty()) return r;
  const auto seconds = shell::SecondsFromClockText(first);
  if (!seconds) {
    r.status = ProbeResult::NotATime;
    r.errorMessage = shell::NotAValidTimeMessage(first);
    return r;
  }
  r.status = ProbeResult::Ok;
  // The added second covers a fraction: "00:01:04.250" gives 65 here and 64250 in `milliseconds`.
  r.seconds = *seconds + 1;
  // The fraction after the seconds, as milliseconds ("04.25" is 250 ms).
  const QString t = first.trimmed();
  const qsizetype dot = t.lastIndexOf(QLatin1Char('.'));
  // Only a dot behind the last colon starts a fraction. Padding and cutting to three digits gives
  // the right scale: "5" becomes "500", "25" becomes "250" and "1234" becomes "123".
  const int fraction = dot > t.lastIndexOf(QLatin1Char(':'))
                           ? (t.mid(dot + 1) + QStringLiteral("00")).left(3).toInt()
                           : 0;
  r.milliseconds = qint64(*seconds) * 1000 + fraction;
  return r;
}

ProbeResult ProbeDuration(const QString& infoExe, const QString& mediaPath) {
  QByteArray out;
  // An absolute path can never be read as an option.
  const QString path = QFileInfo(mediaPath).absoluteFilePath();
  if (!ShellExecWait(infoExe, {QStringLiteral("--Inform=General;%Duration/String3%"), path}, &out))
    return {};
  return ParseDurationOutput(out);
}

bool ShowOutputFolder(const QString& folder) { return platform::OpenFolder(folder); }

void SetFolderOpener(std::function<bool(const QString&)> opener) {
  platform::SetFolderOpener(std::move(opener));
}

}  // namespace convert
