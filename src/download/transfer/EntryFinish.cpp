/*
 * Turns a completed transfer into its final outputs as a chain of asynchronous steps, with one
 * request or one external program at a time. start() queues the first step: a sound-only job goes
 * through an optional cover, a codec probe and the extraction, another job just has its input
 * moved into place. Both then loop over the chosen subtitles until end() reports. Steps pass their
 * continuation to fetch() or runTool() as a callback. Files made on the way are listed in
 * workFiles_, which stop() and end() delete, and serial_ tells a queued start whether it is still
 * current.
 */
#include "download/transfer/EntryFinish.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <filesystem>

#include "download/resolve/ResolverClient.h"
#include "download/transfer/StreamJoin.h"
#include "platform/Folders.h"
#include "platform/Processes.h"
#include "platform/Tools.h"

namespace download {
namespace {

// An existing `to` is replaced, which QFile::rename() would refuse. `reason` may be null and is
// written only on failure.
bool renameOver(const QString& from, const QString& to, QString* reason) {
  std::error_code error;
  std::filesystem::rename(QFile::encodeName(from).toStdString(),
                          QFile::encodeName(to).toStdString(), error);
  if (error && reason)
    *reason = "Cannot write the file (" + QString::fromStdString(error.message()) + ").";
  return !error;
}

// split() gives at least one element even for empty output, so last() is valid here.
QString lastLine(const QByteArray& output) {
  const QByteArrayList lines = output.trimmed().split('\n');
  return QString::fromUtf8(lines.last().trimmed()).left(300);
}

}  // namespace

QStringList SoundOnlyArguments(const QString& input, const QString& cover, bool copyAac,
                               const SoundTags& tags, const QString& output) {
  // "file:" keeps a name that looks like a protocol or an option from being read as one.
  QStringList args = {"-hide_banner", "-nostdin", "-y", "-i", "file:" + input};
  if (!cover.isEmpty())
    args << "-i"
         << "file:" + cover;
  // Input 0 is the media and input 1, when given, the cover: the order of the "-i" options above
  // fixes the numbers in these maps.
  args << "-map"
       << "0:a:0";
  if (!cover.isEmpty())
    args << "-map"
         << "1:v:0"
         << "-c:v"
         << "mjpeg"
         << "-disposition:v:0"
         << "attached_pic";
  if (copyAac)
    args << "-c:a"
         << "copy";
  else
    args << "-c:a"
         << "aac"
         << "-b:a"
         << "192k";
  // Stops the input's own global tags from being carried over; the title and artist set below are
  // added on their own.
  args << "-map_metadata"
       << "-1";
  if (!tags.Title.isEmpty())
    args << "-metadata"
         << "title=" + tags.Title;
  if (!tags.Uploader.isEmpty())
    args << "-metadata"
         << "artist=" + tags.Uploader;
  // faststart moves the index to the front, so playback can begin before the whole file is read.
  // The format is named outright because the output is a work name.
  args << "-movflags"
       << "+faststart"
       << "-f"
       << "mp4"
       << "file:" + output;
  return args;
}

QStringList SubRipArguments(const QString& input, const QString& output) {
  return {"-hide_banner", "-nostdin", "-y",  "-i", "file:" + input, "-map",
          "0:s:0",        "-c:s",     "srt", "-f", "srt",           "file:" + output};
}

// For "/a/film.x.mp4" and language "de", index 0 gives "/a/film.x.srt" and index 1
// "/a/film.x.de.srt", as completeBaseName() drops only the last suffix.
QString SubtitleFile(const QString& target, int index, const QString& language) {
  const QFileInfo info(target);
  const QString base = info.path() + "/" + info.completeBaseName();
  return index == 0 ? base + ".srt" : base + "." + language + ".srt";
}

EntryFinish::EntryFinish(QObject* parent) : QObject(parent) {}

EntryFinish::~EntryFinish() { stop(); }

// The first start() of a new object reaches serial 2, since stop() and start() each add one; in
// process 410 its cover is then "finish-410-2-cover".
QString EntryFinish::workFile(const QString& name) const {
  return platform::TempFolder() +
         QString("finish-%1-%2-%3").arg(QCoreApplication::applicationPid()).arg(serial_).arg(name);
}

void EntryFinish::start(const ExtractorJob& job, const QString& input, const QString& target) {
  // Has to come before the new state is set: it deletes the files listed by the earlier run and
  // clears running_.
  stop();
  ++serial_;
  job_ = job;
  input_ = input;
  target_ = target;
  cover_.clear();
  subtitles_ = ChooseSubtitles(job.Info, job.SubtitleLanguages);
  subtitleIndex_ = 0;
  written_ = 0;
  running_ = true;
  const quint64 serial = serial_;
  // Queued because an input already in place with no subtitles would otherwise run straight
  // through to end() and emit `finished` inside start().
  QMetaObject::invokeMethod(
      this,
      [this, serial] {
        // A stop() or a newer start() has changed serial_ in the meantime, so this call is
        // outdated.
        if (serial != serial_ || !running_) return;
        if (!job_.SoundOnly) {
          placeInput();
          return;
        }
        const SoundTags tags = SoundTagsOf(job_.Info);
        if (tags.Thumbnail.isEmpty()) {
          probeSound();
          return;
        }
        const QString cover = workFile("cover");
        fetch(tags.Thumbnail, cover, kMaxCoverBytes, [this, cover](bool ok, const QByteArray&) {
          // Set only on success; after a failed fetch cover_ stays empty and the sound is
          // extracted without a picture.
          if (ok) cover_ = cover;
          probeSound();
        });
      },
      Qt::QueuedConnection);
}

// Which codec the sound has: AAC is copied as it is.
void EntryFinish::probeSound() {
  const QString probe = platform::LocateTool(platform::kProbeTool);
  runTool(probe,
          {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name", "-of",
           "csv=p=0", "file:" + input_},
          [this](bool ok, const QByteArray& output) {
            // The probe prints one bare codec name per line; the first counts, so "aac" leads to a
            // copy and "opus" to a conversion.
            const QString codec = QString::fromUtf8(output).trimmed().section('\n', 0, 0);
            if (!ok || codec.isEmpty()) {
              end(false, "The file has no sound.");
              return;
            }
            extractSound(codec == "aac");
          });
}

// Works under a work name, so target_ is replaced only after the program ended well and left a
// file that is not empty.
void EntryFinish::extractSound(bool copyAac) {
  const QString joined = WorkFile(target_, "joined");
  workFiles_ << joined;
  runTool(platform::LocateTool(platform::kCoreTool),
          SoundOnlyArguments(input_, cover_, copyAac, SoundTagsOf(job_.Info), joined),
          [this, joined](bool ok, const QByteArray& output) {
            if (!ok || QFileInfo(joined).size() <= 0) {
              end(false, "The sound could not be taken out: " + lastLine(output));
              return;
            }
            QString reason;
            if (!renameOver(joined, target_, &reason)) {
              end(false, reason);
              return;
            }
            // The input goes only after the rename succeeded. When it is target_ itself, that path
            // now holds the result and must stay.
            if (input_ != target_) QFile::remove(input_);
            nextSubtitle();
          });
}

void EntryFinish::placeInput() {
  QString reason;
  if (input_ != target_ && !renameOver(input_, target_, &reason)) {
    end(false, reason);
    return;
  }
  nextSubtitle();
}

// Handles one subtitle per call and is called again from the callbacks, so they run one after
// another. The index moves on before the fetch, which lets a failed one be skipped.
void EntryFinish::nextSubtitle() {
  if (subtitleIndex_ >= subtitles_.size()) {
    end(true, {});
    return;
  }
  const SubtitleSource s = subtitles_.at(subtitleIndex_++);
  static const QRegularExpression plainExtension("^[a-z0-9]{1,5}$");
  // The extension comes from the job's data and becomes part of a file name, so something like
  // "../x" is replaced by "vtt".
  const QString source =
      workFile("subtitle." + (plainExtension.match(s.Extension).hasMatch() ? s.Extension : "vtt"));
  fetch(s.Address, source, kMaxSubtitleBytes, [this, s, source](bool ok, const QByteArray&) {
    if (!ok) {
      qWarning() << "subtitle" << s.Language << "could not be fetched";
      nextSubtitle();
      return;
    }
    // written_ counts files in place, not attempts: if the first language fails, the second gets
    // the plain ".srt" name.
    const QString srt = SubtitleFile(target_, written_, s.Language);
    const QString temporary = WorkFile(srt, "part");
    workFiles_ << temporary;
    runTool(
        platform::LocateTool(platform::kCoreTool), SubRipArguments(source, temporary),
        [this, s, source, srt, temporary](bool converted, const QByteArray& output) {
          QFile::remove(source);
          if (converted && QFileInfo(temporary).size() > 0 && renameOver(temporary, srt, nullptr)) {
            ++written_;
          } else {
            QFile::remove(temporary);
            qWarning() << "subtitle" << s.Language << "not converted:" << lastLine(output);
          }
          nextSubtitle();
        });
  });
}

void EntryFinish::fetch(const QString& address, const QString& file, qint64 limit, Done done) {
  // Listed before it is opened, so a partly written file is also deleted at the end.
  workFiles_ << file;
  auto* out = new QFile(file, this);
  fetchFile_ = out;
  if (platform::TempFolder().isEmpty() || !out->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    delete out;
    // Queued, so `done` runs after fetch() has returned, and a row of failures does not nest call
    // within call.
    QMetaObject::invokeMethod(
        this, [done] { done(false, {}); }, Qt::QueuedConnection);
    return;
  }
  QNetworkRequest request{QUrl(address)};
  request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kBrowserAgent));
  request.setTransferTimeout(readTimeoutMs_);
  reply_ = network_.get(request);
  auto tooBig = std::make_shared<bool>(false);
  connect(reply_, &QNetworkReply::readyRead, this, [this, out, limit, tooBig] {
    if (!reply_) return;
    const QByteArray bytes = reply_->readAll();
    // With 8388600 bytes written and the 8388608 of a subtitle allowed, 8 more still fit and 9
    // abort the request.
    if (out->size() + bytes.size() > limit) {
      *tooBig = true;
      reply_->abort();
      return;
    }
    out->write(bytes);
  });
  connect(reply_, &QNetworkReply::finished, this, [this, out, done, tooBig] {
    QNetworkReply* reply = reply_;
    // Cleared before done(), which may begin the next fetch and set reply_ anew.
    reply_ = nullptr;
    if (!reply) return;
    if (!*tooBig) out->write(reply->readAll());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // flush() is part of the verdict, since buffered bytes can still fail to reach the disk. An
    // empty body counts as a failure.
    const bool ok = !*tooBig && reply->error() == QNetworkReply::NoError && status >= 200 &&
                    status < 300 && out->flush() && out->size() > 0;
    out->close();
    out->deleteLater();
    reply->deleteLater();
    done(ok, {});
  });
}

void EntryFinish::runTool(const QString& program, const QStringList& args, Done done) {
  // An empty program name and a failed start both leave process_ null and take the same queued
  // failure path.
  process_ = program.isEmpty()
                 ? nullptr
                 : platform::ProcessTracker::instance().start(program, args, {}, true);
  if (!process_) {
    QMetaObject::invokeMethod(
        this, [done] { done(false, "The transcoder could not be started."); },
        Qt::QueuedConnection);
    return;
  }
  auto output = std::make_shared<QByteArray>();
  QProcess* p = process_;
  auto collect = [p, output] {
    *output += p->readAllStandardOutput() + p->readAllStandardError();
    // Past 64 KiB only the last 16 KiB stay, which bounds memory and keeps the end that lastLine()
    // reads.
    if (output->size() > 64 * 1024) *output = output->right(16 * 1024);
  };
  connect(p, &QProcess::readyReadStandardOutput, this, collect);
  connect(p, &QProcess::readyReadStandardError, this, collect);
  connect(p, &QProcess::finished, this,
          [this, p, output, done](int code, QProcess::ExitStatus status) {
            *output += p->readAllStandardOutput() + p->readAllStandardError();
            // Cleared before `done`, which may start the next program and set process_ again.
            process_ = nullptr;
            // A tool that stopped half-way can leave a file that looks fine by size.
            done(status == QProcess::NormalExit && code == 0, *output);
          });
}

void EntryFinish::stop() {
  ++serial_;
  if (reply_) {
    // Disconnected before abort(), because that emits finished and the handler would carry the
    // chain on.
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
    reply_ = nullptr;
  }
  // Closes the file before it is removed below; the QPointer is null if the file object has
  // already gone.
  delete fetchFile_;
  if (process_) {
    process_->disconnect(this);
    process_->kill();
    // Gives the program up to three seconds to let go of its files before they are deleted.
    process_->waitForFinished(3000);
    process_ = nullptr;
  }
  for (const QString& file : workFiles_) QFile::remove(file);
  workFiles_.clear();
  running_ = false;
}

void EntryFinish::end(bool ok, const QString& reason) {
  if (!running_) return;
  for (const QString& file : workFiles_) QFile::remove(file);
  workFiles_.clear();
  running_ = false;
  // Emitted last, with the state already reset, so a slot may call start() again from here.
  emit finished(ok, reason);
}

}  // namespace download
