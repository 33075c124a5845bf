#pragma once
// Fake installers: small /bin/sh scripts under the installers' names that append what they got
// (program path, working folder, arguments, environment probe, standard input) to a log file.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace fakeinstaller {

// Writes `script` to `path`; executable unless told otherwise.
inline bool writeFile(const QString& path, const QByteArray& script, bool executable = true) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.write(script);
  f.close();
  QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
  if (executable) p |= QFile::ExeOwner;
  return f.setPermissions(p);
}

// A script that records its run into `logPath` under `tag`, prints "out <tag>" and
// "err <tag>" on its standard output and error, lingers briefly so that a launcher which does
// not wait would let the next run start before "end <tag>", and exits with `exitCode`.
inline QByteArray recordingScript(const QString& logPath, const QString& tag, int exitCode) {
  QByteArray s = "#!/bin/sh\n";
  s += "log='" + logPath.toLocal8Bit() + "'\n";
  s += "tag='" + tag.toLocal8Bit() + "'\n";
  s += R"sh(echo "start $tag" >> "$log"
printf 'program=%s\n' "$0" >> "$log"
printf 'cwd=%s\n' "$(pwd -P)" >> "$log"
for a in "$@"; do printf 'arg=%s\n' "$a" >> "$log"; done
printf 'env=%s\n' "$RK_CSETUP_PROBE" >> "$log"
if IFS= read -r line; then printf 'stdin=%s\n' "$line" >> "$log"; else echo 'stdin=eof' >> "$log"; fi
echo "out $tag"
echo "err $tag" >&2
sleep 0.2
echo "end $tag" >> "$log"
)sh";
  s += "exit " + QByteArray::number(exitCode) + "\n";
  return s;
}

// The log lines recordingScript() writes for one run started by the launcher from `workFolder`
// (canonical), with the environment probe `probe`.
inline QStringList expectedRecord(const QString& tag, const QString& workFolder,
                                  const QString& answerFile, const QString& probe) {
  return {"start " + tag,      "program=" + workFolder + "/" + tag + ".exe",
          "cwd=" + workFolder, "arg=/verysilent",
          "arg=/norestart",    "arg=/LoadInf=./" + answerFile,
          "env=" + probe,      "stdin=eof",
          "end " + tag};
}

inline QStringList readLog(const QString& logPath) {
  QFile f(logPath);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace fakeinstaller
