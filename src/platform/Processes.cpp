#include "platform/Processes.h"

#include <unistd.h>

#include <QFileInfo>
#include <csignal>

namespace platform {

ProcessTracker& ProcessTracker::instance() {
  static ProcessTracker tracker;
  return tracker;
}

QPointer<QProcess> ProcessTracker::start(const QString& program, const QStringList& args,
                                         const QString& workDir, bool captureOutput) {
  return launch(program, args, workDir, captureOutput, false);
}

QPointer<QProcess> ProcessTracker::startGroup(const QString& program, const QStringList& args) {
  return launch(program, args, {}, true, true);
}

void ProcessTracker::KillGroup(QProcess* process) {
  if (!process || process->state() == QProcess::NotRunning) return;
  const qint64 pid = process->processId();
  // The group's id is its leader's pid; a leader that never became one is ended alone.
  if (pid > 0 && ::getpgid(pid_t(pid)) == pid_t(pid)) ::kill(-pid_t(pid), SIGKILL);
  process->kill();
}

QPointer<QProcess> ProcessTracker::launch(const QString& program, const QStringList& args,
                                          const QString& workDir, bool captureOutput,
                                          bool ownGroup) {
  if (program.isEmpty()) return nullptr;
  auto* p = new QProcess(this);
  if (ownGroup) p->setChildProcessModifier([] { ::setpgid(0, 0); });
  p->setProgram(program);
  p->setArguments(args);
  if (!workDir.isEmpty()) p->setWorkingDirectory(workDir);
  if (!captureOutput) {
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
  }
  p->setStandardInputFile(QProcess::nullDevice());
  p->start();
  if (!p->waitForStarted(5000)) {
    delete p;
    return nullptr;
  }
  track(p);
  return p;
}

void ProcessTracker::track(QProcess* p) {
  running_.append(p);
  connect(p, &QProcess::finished, this, [this, p] {
    running_.removeAll(p);
    p->deleteLater();
  });
}

ProcessTracker::Pipe ProcessTracker::startPipe(const QString& program, const QStringList& args,
                                               const QString& reader, const QStringList& readerArgs,
                                               const QString& workDir) {
  if (program.isEmpty() || reader.isEmpty()) return {};
  auto* w = new QProcess(this);
  auto* r = new QProcess(this);
  for (QProcess* p : {w, r}) {
    p->setChildProcessModifier([] { ::setpgid(0, 0); });
    if (!workDir.isEmpty()) p->setWorkingDirectory(workDir);
  }
  w->setProgram(program);
  w->setArguments(args);
  w->setStandardInputFile(QProcess::nullDevice());
  w->setStandardOutputProcess(r);
  r->setProgram(reader);
  r->setArguments(readerArgs);
  r->setStandardOutputFile(QProcess::nullDevice());
  r->start();
  w->start();
  if (!r->waitForStarted(5000) || !w->waitForStarted(5000)) {
    for (QProcess* p : {w, r}) {
      KillGroup(p);
      p->waitForFinished(3000);
    }
    delete w;
    delete r;
    return {};
  }
  track(w);
  track(r);
  return {w, r};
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

bool KillProcessByName(const QString& path) {
  return ProcessTracker::instance().KillProcessByName(path);
}

}  // namespace platform
