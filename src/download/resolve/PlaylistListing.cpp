/*
 * Turns the extractor's JSON listing into playlist items; the byte overload parses the text and
 * hands the object to the other, and both report failure through Reason with Ok left false.
 */
#include "download/resolve/PlaylistListing.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "download/resolve/PageScan.h"

namespace download {

PlaylistInfo ParsePlaylistListing(const QByteArray& output) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(output.trimmed(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    PlaylistInfo info;
    info.Reason = "The extractor's listing is not a JSON document.";
    return info;
  }
  return ParsePlaylistListing(doc.object());
}

PlaylistInfo ParsePlaylistListing(const QJsonObject& list) {
  PlaylistInfo info;
  if (list.value("_type").toString() != "playlist") {
    info.Reason = "The address is not a playlist.";
    return info;
  }
  info.Title = list.value("title").toString();
  // A missing or non-array "entries" gives an empty array, which ends in the "names no video"
  // reason.
  const QJsonArray entries = list.value("entries").toArray();
  for (int i = 0; i < entries.size(); ++i) {
    const QJsonObject entry = entries.at(i).toObject();
    // A listed entry names its page (or, read from a page of several videos, its media file).
    QString address = WebAddress(entry.value("url").toString());
    if (address.isEmpty()) address = WebAddress(entry.value("webpage_url").toString());
    if (address.isEmpty()) continue;
    // The index counts skipped entries too: if entry 1 of three has no address, the items carry 0
    // and 2.
    info.Items.append({address, entry.value("title").toString(), i});
  }
  // A playlist with no usable entry counts as a failure, though Title is already filled in.
  info.Ok = !info.Items.isEmpty();
  if (!info.Ok) info.Reason = "The playlist names no video.";
  return info;
}

}  // namespace download
