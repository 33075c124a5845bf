#include "platform/Processes.h"

#include <signal.h>
#include <unistd.h>

#include <QFileInfo>

namespace platform {

ProcessTracker& ProcessTracker::instance() {
  static ProcessTracker tracker;
  return tracker;
}

QPointer<QProcess> ProcessTracker::start(const QString& program, const QStringList& args,
                                         const QString& workDir, bool captureOutput,
                                         bool ownGroup) {
  if (program.isEmpty()) return nullptr;
  auto* p = new QProcess(this);
  p->setProgram(program);
  p->setArguments(args);
  if (!workDir.isEmpty()) p->setWorkingDirectory(workDir);
  if (!captureOutput) {
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
  }
  p->setStandardInputFile(QProcess::nullDevice());
  if (ownGroup) p->setChildProcessModifier([] { ::setpgid(0, 0); });
  p->start();
  if (!p->waitForStarted(5000)) {
    delete p;
    return nullptr;
  }
  running_.append(p);
  connect(p, &QProcess::finished, this, [this, p] {
    running_.removeAll(p);
    p->deleteLater();
  });
  return p;
}

bool ProcessTracker::KillProcessByName(const QString& path) {
  const QString target = QFileInfo(path).absoluteFilePath();
  bool killed = false;
  // Each ended process leaves running_ (finished is emitted inside waitForFinished): walk a copy.
  const QList<QPointer<QProcess>> snapshot = running_;
  for (const QPointer<QProcess>& p : snapshot) {
    if (!p || p->state() == QProcess::NotRunning) continue;
    if (QFileInfo(p->program()).absoluteFilePath() != target) continue;
    p->kill();
    killed = p->waitForFinished(3000) || killed;
  }
  return killed;
}

int ProcessTracker::runningCount() const {
  int n = 0;
  for (const QPointer<QProcess>& p : running_)
    if (p && p->state() != QProcess::NotRunning) ++n;
  return n;
}

void EndProcessGroup(QProcess* process) {
  if (!process || process->state() == QProcess::NotRunning) return;
  // While the leader is not reaped its number cannot name another group.
  const qint64 pid = process->processId();
  if (pid > 1) ::kill(-pid_t(pid), SIGKILL);
  process->kill();
}

bool KillProcessByName(const QString& path) {
  return ProcessTracker::instance().KillProcessByName(path);
}

}  // namespace platform
