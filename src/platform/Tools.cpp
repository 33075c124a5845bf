/*
 * Resolves program names to full paths, with an environment variable or a given folder taking
 * precedence over PATH.
 */
#include "platform/Tools.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

QString LocateTool(const ToolSpec& tool) {
  const QString override = qEnvironmentVariable(tool.envVar);
  if (!override.isEmpty()) {
    QFileInfo fi(override);
    // An override that is set but not an executable file gives an empty result; PATH is not tried
    // in its place.
    return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
  }
  return QStandardPaths::findExecutable(tool.program);
}

QString FindProgram(const QString& folder, const QString& name) {
  QStringList paths;
  if (!folder.isEmpty() && QDir(folder).exists()) paths << QDir::cleanPath(folder);
  QString found = paths.isEmpty() ? QString() : QStandardPaths::findExecutable(name, paths);
  // Also reached when the folder exists but lacks the program.
  if (found.isEmpty()) found = QStandardPaths::findExecutable(name);
  return found;
}

}  // namespace platform
