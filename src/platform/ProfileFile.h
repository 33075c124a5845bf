#pragma once
// A profile (INI) file: "[Section]" lines, then "key=value" lines; names compare without regard
// to case. Each write rewrites the file at once.
#include <QString>

namespace platform {

QString ReadProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& fallback);
// False when the file cannot be written.
bool WriteProfileString(const QString& path, const QString& section, const QString& key,
                        const QString& value);

}  // namespace platform
