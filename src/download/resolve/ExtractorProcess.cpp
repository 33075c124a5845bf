/*
 * Runs one child process in a group of its own and collects its output until it ends, runs out of
 * time or writes too much. Both kinds of kill only set a flag first; the handler for the process's
 * end then builds the outcome from flags and buffers, and end() posts it through the event loop.
 */
#include "download/resolve/ExtractorProcess.h"

#include <QMetaObject>

#include "platform/Processes.h"

namespace download {

ExtractorProcess::ExtractorProcess(int timeoutMs, QObject* parent)
    : QObject(parent), timeoutMs_(timeoutMs) {
  timeout_.setSingleShot(true);
  connect(&timeout_, &QTimer::timeout, this, [this] {
    timedOut_ = true;
    platform::ProcessTracker::KillGroup(process_);
  });
}

ExtractorProcess::~ExtractorProcess() {
  if (process_) {
    // Disconnected before the kill, so that no handler runs on an object being destroyed.
    process_->disconnect(this);
    platform::ProcessTracker::KillGroup(process_);
  }
}

void ExtractorProcess::start(const QString& program, const QStringList& arguments) {
  if (!program.isEmpty())
    process_ = platform::ProcessTracker::instance().startGroup(program, arguments);
  if (!process_) {
    // The outcome's defaults, with Started false, report an empty program name or a failed start.
    end({});
    return;
  }
  connect(process_, &QProcess::readyReadStandardOutput, this, [this] {
    output_ += process_->readAllStandardOutput();
    // Output may still arrive after the kill; the flag keeps the group from being killed again for
    // it.
    if (output_.size() > kMaxOutput && !overflow_) {
      overflow_ = true;
      platform::ProcessTracker::KillGroup(process_);
    }
  });
  connect(process_, &QProcess::readyReadStandardError, this, [this] {
    const QByteArray more = process_->readAllStandardError();
    if (errors_.size() < 64 * 1024) errors_ += more;
  });
  connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    output_ += process_->readAllStandardOutput();
    timeout_.stop();
    ExtractorOutcome o;
    o.Started = true;
    o.TimedOut = timedOut_;
    o.Overflow = overflow_;
    o.NormalExit = status == QProcess::NormalExit;
    o.ExitCode = code;
    o.Succeeded = !timedOut_ && !overflow_ && o.NormalExit && code == 0;
    o.Output = output_;
    // Trimmed before the split, since a final line break would make the last piece empty: "a\nb\n"
    // gives "b".
    o.Said = QString::fromUtf8(errors_.trimmed().split('\n').last().trimmed()).left(300);
    end(o);
  });
  if (timeoutMs_ > 0) timeout_.start(timeoutMs_);
}

void ExtractorProcess::end(ExtractorOutcome outcome) {
  if (done_) return;
  done_ = true;
  // Never from inside start(): the caller may not be ready for the answer yet.
  QMetaObject::invokeMethod(
      this, [this, outcome] { emit ended(outcome); }, Qt::QueuedConnection);
}

}  // namespace download
