#pragma once
// Folders and files as the programs see them. Folder texts end with the platform separator.
#include <QString>
#include <QtGlobal>

namespace platform {

enum class SpecialFolderKind { MyDocuments, AppData };

// Path of a per-user special folder, without a trailing separator.
QString SpecialFolder(SpecialFolderKind kind);

// The user's private work folder, ending with "/": "Reelkeep/work" under $XDG_CACHE_HOME (else
// ~/.cache), on disk; when that cannot be had, "reelkeep-<uid>" under the system temporary folder.
// Made with mode 0700. A name that is taken by anything but the user's own folder is not used; a
// fresh private folder is made instead. Empty only when no folder can be made at all.
QString TempFolder();

// Makes `folder` (one level) with mode 0700 when missing; true when it is now a real folder (not a
// link) owned by the user and private to them.
bool UsePrivateFolder(const QString& folder);

// The per-user cache folder (files that may be deleted at any time), without a trailing separator.
QString CacheFolder();

// A name that is the same for every path naming one file (links and "..") where the file or
// its folder exists; tells whether a tool would write over its own input.
QString SameFileKey(const QString& path);

// Replaces every doubled separator by a single one ("a//b/" -> "a/b/").
QString CollapseSeparators(QString path);

// `folder` + "/" with doubled separators collapsed.
QString FolderWithSeparator(const QString& folder);

// Linux has no short names: the path itself when it exists, empty otherwise.
QString ShortPath(const QString& path);

// Size in bytes of the file at `path`; 0 when nothing is found.
qint64 FileSizeOf(const QString& path);

// Names the platform gives its own Windows and program-files folders; none on Linux.
QString WindowsFolder();
QString ProgramFilesFolder();

}  // namespace platform
