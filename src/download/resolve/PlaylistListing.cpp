#include "download/resolve/PlaylistListing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

#include "download/resolve/PageScan.h"
#include "helpers/HelperLookup.h"
#include "platform/Processes.h"

namespace download {

QStringList PlaylistListingArguments(const QString& pageAddress) {
  return {"--flat-playlist", "--no-warnings", "--no-progress", "--dump-single-json", "--",
          pageAddress};
}

PlaylistInfo ParsePlaylistListing(const QByteArray& output) {
  PlaylistInfo info;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(output.trimmed(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    info.Reason = "The extractor's listing is not a JSON document.";
    return info;
  }
  const QJsonObject list = doc.object();
  if (list.value("_type").toString() != "playlist") {
    info.Reason = "The address is not a playlist.";
    return info;
  }
  info.Title = list.value("title").toString();
  for (const QJsonValue& value : list.value("entries").toArray()) {
    const QJsonObject entry = value.toObject();
    // A listed entry names its page (or, read from a page of several videos, its media file).
    QString address = WebAddress(entry.value("url").toString());
    if (address.isEmpty()) address = WebAddress(entry.value("webpage_url").toString());
    if (address.isEmpty()) continue;
    info.Items.append({address, entry.value("title").toString()});
  }
  info.Ok = !info.Items.isEmpty();
  if (!info.Ok) info.Reason = "The playlist names no video.";
  return info;
}

PlaylistListing::PlaylistListing(QString pageAddress, int timeoutMs, QObject* parent)
    : QObject(parent), pageAddress_(std::move(pageAddress)), timeoutMs_(timeoutMs) {
  timeout_.setSingleShot(true);
  connect(&timeout_, &QTimer::timeout, this, [this] {
    timedOut_ = true;
    if (process_) process_->kill();
  });
}

PlaylistListing::~PlaylistListing() {
  if (process_) {
    process_->disconnect(this);
    process_->kill();
  }
}

void PlaylistListing::start() {
  helpers::PrepareExtractorCommand(this, timeoutMs_, [this](const helpers::ExtractorCommand& c) {
    run(c.Program, c.LeadingArguments);
  });
}

void PlaylistListing::run(const QString& program, const QStringList& leading) {
  if (!program.isEmpty())
    process_ = platform::ProcessTracker::instance().start(
        program, leading + PlaylistListingArguments(pageAddress_), {}, true);
  if (!process_) {
    PlaylistInfo info;
    info.Reason = "The extractor program could not be started.";
    finish(info);
    return;
  }
  connect(process_, &QProcess::readyReadStandardOutput, this, [this] {
    output_ += process_->readAllStandardOutput();
    if (output_.size() > kMaxOutput && !overflow_) {
      overflow_ = true;
      process_->kill();
    }
  });
  connect(process_, &QProcess::readyReadStandardError, this, [this] {
    const QByteArray more = process_->readAllStandardError();
    if (errors_.size() < 64 * 1024) errors_ += more;
  });
  connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    output_ += process_->readAllStandardOutput();
    timeout_.stop();
    PlaylistInfo info;
    if (timedOut_) {
      info.Reason =
          QString("The extractor gave no listing within %1 seconds.").arg(timeoutMs_ / 1000.0);
    } else if (overflow_) {
      info.Reason = "The extractor's listing is too long.";
    } else if (status != QProcess::NormalExit || code != 0) {
      const QString said = QString::fromUtf8(errors_.trimmed().split('\n').last().trimmed());
      info.Reason = said.isEmpty() ? QString("The extractor failed (exit code %1).").arg(code)
                                   : "The extractor failed: " + said.left(300);
    } else {
      info = ParsePlaylistListing(output_);
    }
    finish(info);
  });
  if (timeoutMs_ > 0) timeout_.start(timeoutMs_);
}

void PlaylistListing::finish(PlaylistInfo info) {
  if (done_) return;
  done_ = true;
  // Never from inside start(): the caller may not be ready for the answer yet.
  QMetaObject::invokeMethod(
      this, [this, info] { emit finished(info); }, Qt::QueuedConnection);
}

}  // namespace download
