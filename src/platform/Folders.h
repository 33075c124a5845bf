#pragma once
// Folders and files as the programs see them. Folder texts end with the platform separator.
#include <QString>
#include <QtGlobal>

namespace platform {

enum class SpecialFolderKind { MyDocuments, AppData };

// Path of a per-user special folder, without a trailing separator.
QString SpecialFolder(SpecialFolderKind kind);

// The system temporary folder, ending with "/".
QString TempFolder();

// The per-user cache folder (files that may be deleted at any time), without a trailing separator.
QString CacheFolder();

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
