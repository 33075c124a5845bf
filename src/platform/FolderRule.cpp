/*
 * Decides whether a folder must be refused, working on cleaned absolute paths. The checks run from
 * text to file system: malformed names, then the user's home, then the system trees, then write
 * permission. The user's facts come in as a parameter, so the rule can be run for a made-up home
 * and permission test.
 */
#include "platform/FolderRule.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>

namespace platform {
namespace {

// The added "/" keeps "/usr" from matching "/usrdata". `root` must not end in "/": for "/" the
// prefix would be "//", which no clean path has.
bool isAtOrUnder(const QString& path, const QString& root) {
  return path == root || path.startsWith(root + "/");
}

bool inSystemTree(const QString& path) {
  if (path == "/") return true;
  static const QStringList trees = {"/usr",    "/bin", "/sbin", "/lib", "/lib32", "/lib64",
                                    "/libx32", "/etc", "/boot", "/dev", "/proc",  "/sys"};
  for (const QString& t : trees)
    if (isAtOrUnder(path, t)) return true;
  // Removable media are mounted below /run/media, so "/run/media/disk" passes while "/run/lock" is
  // refused.
  if (isAtOrUnder(path, "/run")) return !isAtOrUnder(path, "/run/media");
  if (isAtOrUnder(path, "/var")) return !isAtOrUnder(path, "/var/home");
  return false;
}

// The folder itself when it exists, else its nearest existing parent.
QString nearestExisting(QString path) {
  while (!QFileInfo(path).isDir() && path != "/") path = QFileInfo(path).path();
  return path;
}

// `path` with the symbolic links of its existing part resolved.
QString resolved(const QString& path) {
  const QString existing = nearestExisting(path);
  const QString canonical = QFileInfo(existing).canonicalFilePath();
  if (canonical.isEmpty()) return path;
  // If /data/link leads to /etc, "/data/link/new" becomes "/etc" + "/new"; the part that does not
  // exist yet is kept as written.
  return QDir::cleanPath(canonical + path.mid(existing.size()));
}

}  // namespace

FolderFacts CurrentUserFolderFacts() {
  return {QDir::homePath(), [](const QString& folder) {
            // Creating an entry in a folder takes both write and search permission.
            return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
          }};
}

bool IsSystemFolder(const QString& folder, const FolderFacts& facts) {
  // A line break would split the value over two lines of a settings file.
  if (folder.contains('\n') || folder.contains('\r')) return true;
  const QString clean = QDir::cleanPath(folder);
  if (clean.isEmpty() || !clean.startsWith('/')) return true;
  const QString home = QDir::cleanPath(facts.home);
  // Both guards matter: an empty home would make every absolute path match, and a home of "/"
  // would let "/" itself through.
  if (!facts.home.isEmpty() && home != "/" && isAtOrUnder(clean, home)) return false;
  // Checked as written and with links resolved, so a link elsewhere that leads into a system tree
  // is refused too.
  if (inSystemTree(clean) || inSystemTree(resolved(clean))) return true;
  return facts.canWrite && !facts.canWrite(nearestExisting(clean));
}

bool IsSystemFolder(const QString& folder) {
  return IsSystemFolder(folder, CurrentUserFolderFacts());
}

}  // namespace platform
