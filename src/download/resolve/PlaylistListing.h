#pragma once
// A playlist as the extractor lists it (--flat-playlist): each entry's address (a page, or the
// media file itself for pages the generic reader takes apart) and title, without every entry
// being resolved.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace download {

struct PlaylistItem {
  QString Address;  // http or https
  QString Title;    // raw, as listed; may be empty
  int Index = 0;    // its place among the playlist's entries, from 0
};

struct PlaylistInfo {
  bool Ok = false;
  QString Title;  // raw
  QList<PlaylistItem> Items;
  QString Reason;  // why there is no listing
};

// Reads a playlist's JSON document. Entries without a web address are left out.
PlaylistInfo ParsePlaylistListing(const QByteArray& output);
PlaylistInfo ParsePlaylistListing(const QJsonObject& document);

}  // namespace download
