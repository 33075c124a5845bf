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
    : QObject(parent),
      pageAddress_(std::move(pageAddress)),
      timeoutMs_(timeoutMs),
      process_(timeoutMs) {
  connect(&process_, &ExtractorProcess::ended, this, &PlaylistListing::ended);
}

void PlaylistListing::start() {
  helpers::PrepareExtractorCommand(this, timeoutMs_, [this](const helpers::ExtractorCommand& c) {
    process_.start(c.Program, c.LeadingArguments + PlaylistListingArguments(pageAddress_));
  });
}

void PlaylistListing::ended(const ExtractorOutcome& o) {
  PlaylistInfo info;
  if (!o.Started) {
    info.Reason = "The extractor program could not be started.";
  } else if (o.TimedOut) {
    info.Reason =
        QString("The extractor gave no listing within %1 seconds.").arg(timeoutMs_ / 1000.0);
  } else if (o.Overflow) {
    info.Reason = "The extractor's listing is too long.";
  } else if (!o.Succeeded) {
    info.Reason = o.Said.isEmpty() ? QString("The extractor failed (exit code %1).").arg(o.ExitCode)
                                   : "The extractor failed: " + o.Said;
  } else {
    info = ParsePlaylistListing(o.Output);
  }
  emit finished(info);
}

}  // namespace download
