/*
 * Builds the private folder tree that tests run in and offers small file helpers on top of it. All
 * paths hang off one temporary folder that root() creates on first use and that is removed when
 * the process ends. isolateEnvironment() creates the subfolders first and then points the
 * environment variables at them, so nothing looks up a folder that is not there yet.
 */
#include "support/RkTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace rktest {
namespace {
QTemporaryDir* root() {
  // The system's temp path is read here once, before TMPDIR is redirected into this very folder.
  static QTemporaryDir dir(QDir::tempPath() + "/rktest-XXXXXX");
  return &dir;
}
}  // namespace

QString isolateEnvironment() {
  const QString home = root()->path() + "/home";
  const QString runtime = root()->path() + "/runtime";
  const QString tmp = root()->path() + "/tmp";
  for (const QString& d : {home, home + "/Documents", home + "/.local/share", home + "/.config",
                           home + "/.cache", runtime, tmp})
    QDir().mkpath(d);
  // The XDG rules want the runtime folder open to its owner only.
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("HOME", home.toLocal8Bit());
  qputenv("XDG_DATA_HOME", (home + "/.local/share").toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
  qputenv("XDG_CACHE_HOME", (home + "/.cache").toLocal8Bit());
  qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
  qputenv("TMPDIR", tmp.toLocal8Bit());
  // Tests never reach the internet, also not through a proxy someone configured.
  for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"})
    qunsetenv(v);
  qputenv("no_proxy", "*");
  // Nor the developer's keyring or desktop session: no session bus unless a test starts its own.
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  return home;
}

QString homeDir() { return root()->path() + "/home"; }

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString writeScript(const QString& name, const QByteArray& script) {
  const QString dir = root()->path() + "/bin";
  QDir().mkpath(dir);
  const QString path = dir + "/" + name;
  writeProgram(path, script);
  // Widens the owner-only rights that writeProgram() set, so the group can read and run the tool
  // too.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                  QFile::ReadGroup | QFile::ExeGroup);
  return path;
}

bool writeProgram(const QString& path, const QByteArray& content) {
  QFile f(path);
  // A short write counts as failure, not just a failed open.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
    return false;
  // Closed before anyone runs it, since Linux refuses to execute a file that is still open for
  // writing.
  f.close();
  return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace rktest
