/*
 * Turns a fixed table of extensions into default-application lines in mimeapps.list.
 * AssociateWithFiles first settles which desktop entry to name: the installed one when
 * InstalledDesktopEntry finds it, otherwise a per-user entry that writeOwnEntry has to write
 * first. It then edits the list in memory with setKey and saves it after each table row, so
 * `registered` counts rows that have reached the disk. A failed write leaves its text in the
 * result and ends the run there.
 */
#include "player/startup/FileAssociations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

// The icon is compiled into this static library; nothing else references it, so load it by hand.
static void initPlayerResources() { Q_INIT_RESOURCE(player); }

namespace startup {
namespace {

// Rows may share a MIME type: mpeg, mpg and vob map to video/mpeg, rm and rmvb to the same
// RealMedia type, so the 17 extensions give 14 types.
struct TypeRow {
  const char* ext;
  const char* mime;
};

// The shared-mime-info types of the extensions, in registration order.
constexpr TypeRow kTypes[] = {
    {"avi", "video/x-msvideo"},  {"mp3", "audio/mpeg"},
    {"wav", "audio/x-wav"},      {"flv", "video/x-flv"},
    {"mp4", "video/mp4"},        {"mpeg", "video/mpeg"},
    {"mpg", "video/mpeg"},       {"wmv", "video/x-ms-wmv"},
    {"wma", "audio/x-ms-wma"},   {"3gp", "video/3gpp"},
    {"vob", "video/mpeg"},       {"mov", "video/quicktime"},
    {"mkv", "video/x-matroska"}, {"rmvb", "application/vnd.rn-realmedia"},
    {"aac", "audio/aac"},        {"rm", "application/vnd.rn-realmedia"},
    {"m4a", "audio/mp4"},
};

// A desktop-entry string value: backslashes and control characters escaped.
QString escapeValue(const QString& s) {
  QString out;
  for (const QChar c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

// QSaveFile writes to a temporary file and replaces the target on commit, so a failed write leaves
// the previous file as it was.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile f(path);
  if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit()) return true;
  *error = QString("Cannot write %1: %2").arg(path, f.errorString());
  return false;
}

// Sets `key` in `section` of a freedesktop key file held as lines.
void setKey(QStringList* lines, const QString& section, const QString& key, const QString& value) {
  const QString header = "[" + section + "]";
  int start = -1;
  // The loop runs to the end, so when a section occurs twice the last one is edited.
  for (int i = 0; i < lines->size(); ++i)
    if (lines->at(i).trimmed() == header) start = i;
  if (start < 0) {
    if (!lines->isEmpty() && !lines->last().trimmed().isEmpty()) *lines << QString();
    *lines << header << key + "=" + value;
    return;
  }
  // Follows the last non-blank line of the section, so a new key lands before the blank lines that
  // separate it from the next header. With the header at 0, a key at 1, a blank at 2 and the next
  // header at 3, the key is inserted at 2.
  int insertAt = start + 1;
  for (int i = start + 1; i < lines->size(); ++i) {
    const QString t = lines->at(i).trimmed();
    if (t.startsWith('[')) break;
    if (!t.isEmpty()) insertAt = i + 1;
    const int eq = t.indexOf('=');
    // The whole old value is replaced, including a list of several programs. Lines without a key
    // before the "=" are passed over.
    if (eq > 0 && t.left(eq).trimmed() == key) {
      (*lines)[i] = key + "=" + value;
      return;
    }
  }
  lines->insert(insertAt, key + "=" + value);
}

}  // namespace

QByteArray PlayerIconSvg() {
  // The same file is installed as the player's theme icon.
  initPlayerResources();
  QFile f(":/player/rkplayer.svg");
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString InstalledDesktopEntry(const QString& program) {
  const QFileInfo info(program);
  if (!info.exists()) return {};
  // The canonical path resolves symbolic links, so a link to the program still leads to its real
  // prefix: /opt/x/bin/rkplayer gives /opt/x/share.
  const QString share = QDir::cleanPath(info.canonicalPath() + "/../share");
  const QString entry = share + "/applications/" + kInstalledDesktopFileName;
  if (!QFileInfo(entry).isFile()) return {};
  // An entry the desktop does not search would have no effect as a default, so it counts as not
  // installed. Comparing canonical paths lets differently spelled or linked folders match.
  for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    if (QFileInfo(dir).canonicalFilePath() == QFileInfo(share).canonicalFilePath()) return entry;
  return {};
}

QString PlayerIconPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         "/icons/hicolor/scalable/apps/reelkeep-rkplayer.svg";
}

QStringList AssociatedExtensions() {
  QStringList out;
  for (const TypeRow& r : kTypes) out << r.ext;
  return out;
}

// Case is ignored, so "MKV" gives video/x-matroska; an extension outside the table gives an empty
// string.
QString MimeTypeForExtension(const QString& ext) {
  for (const TypeRow& r : kTypes)
    if (ext.compare(r.ext, Qt::CaseInsensitive) == 0) return r.mime;
  return {};
}

QString DesktopExecValue(const QString& program) {
  // Inside a quoted Exec argument ", `, $ and \ take a backslash; % is doubled.
  QString quoted = "\"";
  for (const QChar c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      quoted += QString("\\") + c;
    else if (c == '%')
      quoted += "%%";
    else
      quoted += c;
  }
  quoted += "\"";
  // Two layers of escaping apply, quoting first and then the string-value rules. A backslash in
  // the path becomes two in the quoted argument and four in the file; a $ ends up as two
  // backslashes and $.
  return escapeValue(quoted);
}

namespace {

// The per-user desktop entry (and our icon unless one is given) for a player not installed.
bool writeOwnEntry(const AssociationOptions& options, const QString& applications, QString* error) {
  QString icon = options.icon;
  if (icon.isEmpty()) {
    icon = PlayerIconPath();
    QDir().mkpath(QFileInfo(icon).absolutePath());
    // The icon is written before the entry that refers to it, and a failure here leaves no entry
    // behind.
    if (!writeFile(icon, PlayerIconSvg(), error)) return false;
  }

  QStringList mimeTypes;
  // Drops repeated types, which the table has, while keeping their order.
  for (const TypeRow& r : kTypes)
    if (!mimeTypes.contains(r.mime)) mimeTypes << r.mime;
  QString entry;
  entry += "[Desktop Entry]\n";
  entry += "Type=Application\n";
  entry += "Name=Reelkeep Player\n";
  // The %f field code stands outside the quotes, so the launcher replaces it with one file path; a
  // % inside the program path was doubled to keep it literal.
  entry += "Exec=" + DesktopExecValue(options.program) + " %f\n";
  entry += "Icon=" + escapeValue(icon) + "\n";
  entry += "Terminal=false\n";
  entry += "Categories=AudioVideo;Player;\n";
  entry += "MimeType=" + mimeTypes.join(';') + ";\n";
  if (!QDir().mkpath(applications)) {
    *error = QString("Cannot create folder %1").arg(applications);
    return false;
  }
  return writeFile(applications + "/" + kDesktopFileName, entry.toUtf8(), error);
}

}  // namespace

AssociationResult AssociateWithFiles(const AssociationOptions& options) {
  AssociationResult result;
  const QString applications =
      options.applications.isEmpty()
          ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications"
          : options.applications;
  const QString mimeapps =
      options.mimeappsList.isEmpty()
          ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                "/mimeapps.list"
          : options.mimeappsList;
  // Checked before any file is touched, so this refusal leaves neither an icon nor an entry
  // behind.
  if (options.program.contains('\n') || options.program.contains('\r')) {
    result.error = "The program path cannot be used in a desktop entry.";
    return result;
  }

  const bool installed = !InstalledDesktopEntry(options.program).isEmpty();
  result.desktopFile = installed ? kInstalledDesktopFileName : kDesktopFileName;
  // The entry has to exist before the list names it, otherwise the defaults would point at
  // nothing.
  if (!installed && !writeOwnEntry(options, applications, &result.error)) return result;

  QDir().mkpath(QFileInfo(mimeapps).absolutePath());
  QStringList lines;
  {
    QFile f(mimeapps);
    if (f.open(QIODevice::ReadOnly)) {
      lines = QString::fromUtf8(f.readAll()).split('\n');
      // Splitting text that ends in a line break yields an extra empty last item. Removing it
      // keeps the file from gaining a blank line, because a final break is added again on saving.
      if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    }
  }
  for (const TypeRow& r : kTypes) {
    setKey(&lines, "Default Applications", r.mime, result.desktopFile);
    if (!writeFile(mimeapps, (lines.join('\n') + "\n").toUtf8(), &result.error)) return result;
    ++result.registered;
  }

  // The associations are complete here, so the database refresh below cannot turn the result into
  // a failure.
  result.ok = true;
  if (installed) return result;
  // Let menus and file managers see the new entry at once.
  QString tool = options.updateTool;
  if (tool.isEmpty()) tool = QStandardPaths::findExecutable("update-desktop-database");
  if (!tool.isEmpty()) {
    QProcess p;
    p.start(tool, {applications});
    // Blocks the caller for at most 5 seconds to start and 30 to finish; the tool's exit code is
    // not looked at.
    if (p.waitForStarted(5000)) p.waitForFinished(30000);
  }
  return result;
}

}  // namespace startup
