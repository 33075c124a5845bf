#include "download/transfer/StreamJoin.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <filesystem>

#include "download/resolve/ResolverReply.h"
#include "platform/Processes.h"
#include "platform/Tools.h"

namespace download {

QString WorkFile(const QString& target, const QString& kind, const QString& tag) {
  const QFileInfo info(target);
  // An output name may already use all the bytes a name can have: the work name is cut to fit,
  // the job's tag kept whole.
  const QString suffix = (tag.isEmpty() ? QString() : "." + tag) + "." + kind;
  return info.path() + "/" + FitTitle("." + info.fileName(), suffix) + suffix;
}

QStringList WorkFiles(const QString& target, const QString& tag) {
  QStringList files;
  for (const char* kind : {"part", "video", "audio", "joined"})
    files << WorkFile(target, kind, tag);
  return files;
}

QStringList JoinArguments(const QString& video, const QString& audio, const QString& output) {
  // "-f mp4": the work file's name says nothing of its format. "file:" keeps a name that
  // looks like a protocol or an option from being read as one.
  return {"-hide_banner",  "-nostdin",  "-y",         "-i",   "file:" + video, "-i",
          "file:" + audio, "-map",      "0:v:0",      "-map", "1:a:0",         "-c",
          "copy",          "-movflags", "+faststart", "-f",   "mp4",           "file:" + output};
}

StreamJoin::StreamJoin(QObject* parent) : QObject(parent) {}

StreamJoin::~StreamJoin() { stop(); }

void StreamJoin::start(const QString& target, const QString& program, const QString& tag) {
  stop();
  target_ = target;
  tag_ = tag;
  output_.clear();
  running_ = true;
  const QString joined = WorkFile(target, "joined", tag);
  QFile::remove(joined);
  const QString exe = program.isEmpty() ? platform::LocateTool(platform::kCoreTool) : program;
  process_ = exe.isEmpty() ? nullptr
                           : platform::ProcessTracker::instance().start(
                                 exe,
                                 JoinArguments(WorkFile(target, "video", tag),
                                               WorkFile(target, "audio", tag), joined),
                                 {}, true);
  if (!process_) {
    QMetaObject::invokeMethod(
        this, [this] { end(false, "The transcoder could not be started."); }, Qt::QueuedConnection);
    return;
  }
  auto collect = [this] {
    output_ += process_->readAllStandardOutput() + process_->readAllStandardError();
    if (output_.size() > 64 * 1024) output_ = output_.right(16 * 1024);
  };
  connect(process_, &QProcess::readyReadStandardOutput, this, collect);
  connect(process_, &QProcess::readyReadStandardError, this, collect);
  connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    output_ += process_->readAllStandardOutput() + process_->readAllStandardError();
    const QString joinedFile = WorkFile(target_, "joined", tag_);
    // A transcoder that stopped half-way can leave a file that looks fine by size: the exit
    // status counts as much as the file.
    if (status != QProcess::NormalExit || code != 0 || QFileInfo(joinedFile).size() <= 0) {
      const QByteArrayList lines = output_.trimmed().split('\n');
      const QString said = QString::fromUtf8(lines.last().trimmed()).left(300);
      end(false, said.isEmpty() ? QString("The transcoder failed (exit code %1).").arg(code)
                                : "The transcoder failed: " + said);
      return;
    }
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(joinedFile).toStdString(),
                            QFile::encodeName(target_).toStdString(), error);
    if (error) {
      end(false, "Cannot write the file (" + QString::fromStdString(error.message()) + ").");
      return;
    }
    end(true, {});
  });
}

void StreamJoin::stop() {
  if (process_) {
    process_->disconnect(this);
    process_->kill();
    process_ = nullptr;
  }
  if (running_) QFile::remove(WorkFile(target_, "joined", tag_));
  running_ = false;
}

void StreamJoin::end(bool ok, const QString& reason) {
  if (!running_) return;
  running_ = false;
  if (process_) process_->disconnect(this);
  process_ = nullptr;
  if (!ok) QFile::remove(WorkFile(target_, "joined", tag_));
  emit finished(ok, reason);
}

}  // namespace download
