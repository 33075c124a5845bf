#pragma once
// A profile (INI) file: "[Section]" lines, then "key=value" lines; names compare without regard
// to case. Each write rewrites the file at once.
#include <QString>

namespace platform {

QString ReadProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& fallback);
// False when the file cannot be written, or when `value` holds a line break (it would not read
// back). A key found in any copy of its section is replaced where it stands; a new key goes to
// the end of the section's first copy; ReadProfileString finds it there.
bool WriteProfileString(const QString& path, const QString& section, const QString& key,
                        const QString& value);

}  // namespace platform
