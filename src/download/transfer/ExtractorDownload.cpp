/*
 * Runs one transfer through an external extractor program and turns its process events into
 * progress, doneFile or failed signals. start() resets the state and obtains the command; launch()
 * writes the document to a file and starts either one process or two joined by a pipe.
 * takeOutput() reads the progress while they run, and the exit handlers lead to finishFile() or to
 * a failure. serial_ lets a late callback notice that its start is no longer current. end() stops
 * the processes, cleans the disk and clears running_, so it comes before each closing signal.
 */
#include "download/transfer/ExtractorDownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <filesystem>

#include "download/transfer/StreamJoin.h"
#include "helpers/HelperLookup.h"
#include "platform/Folders.h"
#include "platform/Processes.h"
#include "platform/Tools.h"

namespace download {
namespace {

constexpr int kPrepareTimeoutMs = 30000;

// "NA", negative numbers and anything from 1e15 up give 0, which stands for unknown. Reading a
// double accepts a fraction, so "1234.5" becomes 1234, and the upper bound keeps the cast within
// qint64.
qint64 numberOf(const QByteArray& field) {
  bool ok = false;
  const double value = field.toDouble(&ok);
  return ok && value > 0 && value < 1e15 ? qint64(value) : 0;
}

}  // namespace

// "rk-progress 500 NA 2000.7 downloading" gives received 500 and total 2000, the estimate filling
// in for the size. "rk-progress 900 NA NA finished" gives total 900, as a whole stream is as large
// as what arrived.
ExtractorProgress ParseExtractorProgress(const QByteArray& line) {
  ExtractorProgress p;
  const QByteArrayList fields = line.trimmed().split(' ');
  if (fields.size() != 5 || fields[0] != "rk-progress") return p;
  p.ok = true;
  p.received = numberOf(fields[1]);
  p.total = numberOf(fields[2]);
  if (p.total <= 0) p.total = numberOf(fields[3]);
  p.finished = fields[4] == "finished";
  if (p.finished && p.total <= 0) p.total = p.received;
  return p;
}

namespace {

// Every download run: no configuration or cache of the user's, a missing segment fails it, one
// progress line per report; the JSON in hand written to `output`.
QStringList downloadRun(const QString& infoFile, const QString& output) {
  // takeOutput() splits at line feeds and so depends on "--newline"; without it the progress would
  // be redrawn with carriage returns.
  return {"--ignore-config",
          "--no-cache-dir",
          "--no-warnings",
          "--no-mtime",
          "--no-part",
          "--abort-on-unavailable-fragment",
          "--newline",
          "--progress-template",
          QString::fromLatin1(kProgressTemplate),
          "--load-info-json",
          infoFile,
          "-o",
          output};
}

// Adds `bytes` to a program's error output kept for its reason, only the end of a long one.
void keepErrors(QByteArray& kept, const QByteArray& bytes) {
  kept += bytes;
  if (kept.size() > 64 * 1024) kept = kept.right(16 * 1024);
}

// The extractor's own explanation: the last line that names an error; empty: none.
QString extractorSaid(const QByteArray& errors) {
  QString said;
  for (const QByteArray& line : errors.trimmed().split('\n'))
    if (line.startsWith("ERROR:")) said = QString::fromUtf8(line.mid(6).trimmed()).left(300);
  return said;
}

}  // namespace

// The fixed stem "media" is what finishFile() looks for later; the extension is left to the
// extractor.
QStringList ExtractorDownloadArguments(const QString& infoFile, const QString& workFolder,
                                       const QString& transcoder, bool video) {
  QStringList args = downloadRun(infoFile, workFolder + "/media.%(ext)s");
  if (!transcoder.isEmpty()) args << "--ffmpeg-location" << transcoder;
  // Two streams are joined, and other containers remuxed, into MP4 by stream copy.
  if (video)
    args << "--merge-output-format"
         << "mp4"
         << "--remux-video"
         << "mp4";
  return args;
}

// Unreadable JSON gives an empty object and thus false, which leads to the plain route. A missing
// "vcodec" counts as picture; only "none" rules it out.
bool PipedToTranscoder(const QByteArray& info) {
  const QJsonObject o = QJsonDocument::fromJson(info).object();
  return !o.contains("requested_formats") && o.value("protocol").toString() == "m3u8_native" &&
         o.value("vcodec").toString() != "none";
}

// "-" sends the media to standard output. MPEG-TS suits a pipe because it can be read front to
// back without seeking.
QStringList PipedDownloadArguments(const QString& infoFile) {
  QStringList args = downloadRun(infoFile, "-");
  args << "--hls-use-mpegts";
  return args;
}

// "-map 0" selects all streams, so the kinds MP4 may not take are dropped again: data, subtitles
// and streams of unknown type.
QStringList PipeRemuxArguments(const QString& output) {
  // The MP4 muxer adds the AAC bitstream filter itself where the sound needs it.
  return {"-nostdin", "-v",  "error", "-y", "-f",   "mpegts", "-i",  "pipe:0",          "-map",
          "0",        "-dn", "-sn",   "-c", "copy", "-f",     "mp4", "-ignore_unknown", output};
}

ExtractorDownload::ExtractorDownload(QObject* parent) : QObject(parent) {}

ExtractorDownload::~ExtractorDownload() {
  ++serial_;
  end();
}

QString ExtractorDownload::WorkFolder(const QString& target, const QString& tag) {
  return WorkFile(target, "segments", tag);
}

void ExtractorDownload::start(const QByteArray& info, const QString& target, bool video,
                              const QString& program, const QStringList& leadingArguments) {
  // Must run before target_ changes, since it removes the work folder derived from the old one.
  end();
  info_ = info;
  target_ = target;
  video_ = video;
  running_ = true;
  aborted_ = false;
  pending_.clear();
  errors_.clear();
  remuxErrors_.clear();
  piped_ = extractorEnded_ = extractorOk_ = remuxEnded_ = remuxOk_ = remuxFailedFirst_ = false;
  doneStreams_ = lastReceived_ = lastTotal_ = 0;
  // Callbacks below keep this copy and compare it when they run; a stop() or another start() in
  // between makes them do nothing.
  const quint64 serial = ++serial_;
  if (!program.isEmpty()) {
    QMetaObject::invokeMethod(
        this,
        [this, serial, program, leadingArguments] {
          if (serial == serial_) launch(program, leadingArguments);
        },
        Qt::QueuedConnection);
    return;
  }
  helpers::PrepareExtractorCommand(this, kPrepareTimeoutMs,
                                   [this, serial](const helpers::ExtractorCommand& c) {
                                     if (serial == serial_) launch(c.Program, c.LeadingArguments);
                                   });
}

// running_ stays true until the queued call, whose end() also removes a folder or document already
// made. An abort() in between raises serial_ and reports in its place, so one failure goes out,
// not two.
void ExtractorDownload::failLater(const QString& reason) {
  const quint64 serial = serial_;
  QMetaObject::invokeMethod(
      this,
      [this, serial, reason] {
        if (serial != serial_ || !running_) return;
        end();
        emit failed(reason, false);
      },
      Qt::QueuedConnection);
}

void ExtractorDownload::launch(const QString& program, const QStringList& leadingArguments) {
  if (!running_) return;
  if (program.isEmpty()) {
    failLater("No extractor program is installed.");
    return;
  }
  const QString folder = WorkFolder(target_, tag_);
  // Leftovers must go first, because finishFile() would take an old "media.mp4" for the new
  // result.
  QDir(folder).removeRecursively();
  if (!QDir().mkpath(folder)) {
    failLater("Cannot write into the output folder.");
    return;
  }
  // The document may name request headers: it stays in the private work folder.
  QTemporaryFile file(platform::TempFolder() + "extractor-info-XXXXXX.json");
  // The file object dies when launch() returns, while the extractor still has to read the file;
  // end() deletes it through infoFile_.
  file.setAutoRemove(false);
  if (platform::TempFolder().isEmpty() || !file.open() || file.write(info_) != info_.size() ||
      !file.flush()) {
    file.remove();
    failLater("Cannot write the work file.");
    return;
  }
  infoFile_ = file.fileName();
  file.close();
  const QString transcoder = platform::LocateTool(platform::kCoreTool);
  // The pipe needs a transcoder. If none is found, the extractor runs alone with its usual
  // arguments.
  if (video_ && !transcoder.isEmpty() && PipedToTranscoder(info_)) {
    const platform::ProcessTracker::Pipe pipe = platform::ProcessTracker::instance().startPipe(
        program, leadingArguments + PipedDownloadArguments(infoFile_), transcoder,
        PipeRemuxArguments(folder + "/media.mp4"), folder);
    if (!pipe.writer) {
      failLater("The extractor program could not be started.");
      return;
    }
    piped_ = true;
    process_ = pipe.writer;
    remux_ = pipe.reader;
    // The progress lines come on the error output, among the messages.
    connect(process_, &QProcess::readyReadStandardError, this, [this] {
      const QByteArray bytes = process_->readAllStandardError();
      keepErrors(errors_, bytes);
      takeOutput(bytes);
    });
    connect(remux_, &QProcess::readyReadStandardError, this,
            [this] { keepErrors(remuxErrors_, remux_->readAllStandardError()); });
    connect(process_, &QProcess::finished, this, &ExtractorDownload::processEnded);
    connect(remux_, &QProcess::finished, this, &ExtractorDownload::remuxEnded);
    return;
  }
  // Without the pipe, progress comes on standard output and messages on the error output, so the
  // two handlers below stay apart.
  process_ = platform::ProcessTracker::instance().startGroup(
      program,
      leadingArguments + ExtractorDownloadArguments(infoFile_, folder, transcoder, video_));
  if (!process_) {
    failLater("The extractor program could not be started.");
    return;
  }
  connect(process_, &QProcess::readyReadStandardOutput, this,
          [this] { takeOutput(process_->readAllStandardOutput()); });
  connect(process_, &QProcess::readyReadStandardError, this,
          [this] { keepErrors(errors_, process_->readAllStandardError()); });
  connect(process_, &QProcess::finished, this, &ExtractorDownload::processEnded);
}

// Output arrives cut at arbitrary points; what follows the last newline waits in pending_ for the
// rest of its line.
void ExtractorDownload::takeOutput(const QByteArray& bytes) {
  pending_ += bytes;
  qsizetype newline;
  while ((newline = pending_.indexOf('\n')) >= 0) {
    const QByteArray line = pending_.left(newline);
    pending_.remove(0, newline + 1);
    const ExtractorProgress p = ParseExtractorProgress(line);
    if (!p.ok) continue;
    // A second stream (the sound after the picture) counts on from the first one's size.
    if (p.received < lastReceived_ && lastReceived_ > 0 && !p.finished) {
      // Covers a stream that never sent its "finished" line. After 800 of 1000 bytes, a report of
      // 10 books 1000 as done, and the overall count becomes 1010.
      doneStreams_ += lastTotal_ > 0 ? lastTotal_ : lastReceived_;
    }
    lastReceived_ = p.received;
    lastTotal_ = p.total;
    const qint64 received = doneStreams_ + p.received;
    // An estimate can be lower than what has already come, so the total is raised to the received
    // count; an unknown total stays 0.
    const qint64 total = p.total > 0 ? doneStreams_ + qMax(p.total, p.received) : 0;
    // Books the stream now and zeroes the last values, so the lower count of the next stream does
    // not add it a second time.
    if (p.finished) {
      doneStreams_ += p.total;
      lastReceived_ = lastTotal_ = 0;
    }
    emit progress(total, received);
  }
  // That much text without a newline is no progress line; dropping it keeps the buffer bounded.
  if (pending_.size() > 64 * 1024) pending_.clear();
}

void ExtractorDownload::processEnded(int code, QProcess::ExitStatus status) {
  // The last output may still be unread at exit, so it is fetched before the pointer is cleared.
  if (process_) {
    const QByteArray err = process_->readAllStandardError();
    errors_ += err;
    if (piped_)
      takeOutput(err);
    else
      takeOutput(process_->readAllStandardOutput());
  }
  process_ = nullptr;
  if (!running_) return;
  if (piped_) {
    extractorEnded_ = true;
    extractorOk_ = status == QProcess::NormalExit && code == 0;
    // A failed transfer leaves nothing worth writing; a whole one waits for the last bytes.
    if (!extractorOk_) platform::ProcessTracker::KillGroup(remux_);
    // Whichever process ends second calls pipeEnded(); a transcoder that no longer exists counts
    // as ended.
    if (remuxEnded_ || !remux_) pipeEnded();
    return;
  }
  // Tested before the exit status, because a process killed by abort() would otherwise be reported
  // as a failed download.
  if (aborted_) {
    end();
    emit failed(QString(), true);
    return;
  }
  if (status != QProcess::NormalExit || code != 0) {
    const QString said = extractorSaid(errors_);
    end();
    // The exit code is shown only when the extractor gave no "ERROR:" line.
    emit failed(said.isEmpty()
                    ? QString("The extractor's download failed (exit code %1).").arg(code)
                    : "The extractor's download failed: " + said,
                false);
    return;
  }
  finishFile();
}

void ExtractorDownload::remuxEnded(int code, QProcess::ExitStatus status) {
  if (remux_) remuxErrors_ += remux_->readAllStandardError();
  remux_ = nullptr;
  if (!running_) return;
  remuxEnded_ = true;
  remuxOk_ = status == QProcess::NormalExit && code == 0;
  // Nothing more can be written: the transfer stops too, and the transcoder's is the reason.
  if (!remuxOk_ && !extractorEnded_) {
    // Noted before the kill: the extractor then ends as failed too, and without this flag its
    // status would hide the transcoder's as the cause.
    remuxFailedFirst_ = true;
    platform::ProcessTracker::KillGroup(process_);
  }
  if (extractorEnded_ || !process_) pipeEnded();
}

void ExtractorDownload::pipeEnded() {
  // An abort comes before both results, since it kills both processes and so makes them look
  // failed.
  if (aborted_) {
    end();
    emit failed(QString(), true);
    return;
  }
  if (!extractorOk_ || !remuxOk_) {
    const QString said = extractorSaid(errors_);
    QString reason;
    // The transcoder is blamed if it stopped first or the extractor succeeded. When processEnded()
    // killed it after a failed transfer, the flag is unset and the extractor's message is used
    // instead.
    if (!remuxOk_ && (remuxFailedFirst_ || extractorOk_))
      reason = "The stream could not be written as MP4: " +
               QString::fromUtf8(remuxErrors_.trimmed().split('\n').last()).left(300);
    else if (!said.isEmpty())
      reason = "The extractor's download failed: " + said;
    else
      reason = "The extractor's download failed.";
    end();
    emit failed(reason, false);
    return;
  }
  finishFile();
}

void ExtractorDownload::finishFile() {
  // The one result: "media.<ext>", without the fragments and temporary files beside it.
  static const QRegularExpression result("^media\\.[A-Za-z0-9]{1,8}$");
  QString found;
  // Names with a further dot, such as "media.f137.mp4", do not match the pattern, and an empty
  // file is passed over.
  for (const QFileInfo& f : QDir(WorkFolder(target_, tag_)).entryInfoList(QDir::Files))
    if (result.match(f.fileName()).hasMatch() && f.size() > 0) found = f.filePath();
  const QString part = WorkFile(target_, "part", tag_);
  std::error_code error;
  // Moved out before end(), which deletes the work folder with everything in it.
  if (!found.isEmpty())
    std::filesystem::rename(QFile::encodeName(found).toStdString(),
                            QFile::encodeName(part).toStdString(), error);
  end();
  if (found.isEmpty() || error) {
    emit failed(found.isEmpty()
                    ? QString("The extractor's download left no file.")
                    : "Cannot write the file (" + QString::fromStdString(error.message()) + ").",
                false);
    return;
  }
  // The receiver gets the "part" name, not target_; the file has not been given its final name
  // here.
  emit doneFile(part, QFileInfo(part).size());
}

void ExtractorDownload::abort() {
  // A second abort() is ignored, so it cannot queue or cause another report.
  if (!running_ || aborted_) return;
  aborted_ = true;
  if (process_ || remux_) {
    platform::ProcessTracker::KillGroup(process_);
    platform::ProcessTracker::KillGroup(remux_);
    return;  // reported once the process has ended
  }
  // Still preparing: nothing runs.
  ++serial_;
  // The raised serial makes a command that is still being prepared arrive in vain. Queuing keeps
  // `failed` from being emitted inside abort().
  QMetaObject::invokeMethod(
      this,
      [this] {
        end();
        emit failed(QString(), true);
      },
      Qt::QueuedConnection);
}

// Stops at once without a report: the process group ends, the work files go.
void ExtractorDownload::end() {
  // Each process is disconnected before it is killed, so its exit handler does not report an
  // ending made here. The wait of up to three seconds lets it release the folder before that is
  // removed.
  for (QPointer<QProcess>* p : {&process_, &remux_}) {
    if (!*p) continue;
    (*p)->disconnect(this);
    platform::ProcessTracker::KillGroup(*p);
    (*p)->waitForFinished(3000);
    *p = nullptr;
  }
  if (!infoFile_.isEmpty()) QFile::remove(infoFile_);
  infoFile_.clear();
  // target_ is empty until the first start(), and then there is no folder to remove.
  if (!target_.isEmpty()) QDir(WorkFolder(target_, tag_)).removeRecursively();
  running_ = false;
}

}  // namespace download
