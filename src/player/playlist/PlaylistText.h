#pragma once
// Playlist text files (default.txt and the files of Load List / Save List): UTF-8 without a
// byte-order mark, one full path per line, every line ending with CR LF; an empty list is an
// empty file. Reading accepts CR LF, CR or LF, and a final break makes no extra entry.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace playlist {

QStringList ParsePlaylistText(const QByteArray& bytes);
QByteArray PlaylistTextBytes(const QStringList& entries);

// Reads `path`; false (and no entries) when it cannot be opened.
bool ReadPlaylistFile(const QString& path, QStringList* entries);
// Writes (replaces) `path`; false when it cannot be written.
bool WritePlaylistFile(const QString& path, const QStringList& entries);

// True when the lower-cased extension of `path` (".mp4") is one of `extensions`.
bool HasSupportedExtension(const QString& path, const QStringList& extensions);

}  // namespace playlist
