#include "shell/Settings.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include "platform/SecretStore.h"

namespace shell {
namespace {

QStringList readLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(f.readAll());
  text.replace("\r\n", "\n");
  QStringList lines = text.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

bool isSection(const QString& line, QString* name) {
  const QString t = line.trimmed();
  if (t.size() < 2 || !t.startsWith('[') || !t.endsWith(']')) return false;
  *name = t.mid(1, t.size() - 2).trimmed();
  return true;
}

// Splits "key=value"; false for lines without "=".
bool splitKey(const QString& line, QString* key, QString* value) {
  const int eq = line.indexOf('=');
  if (eq < 0) return false;
  *key = line.left(eq).trimmed();
  *value = line.mid(eq + 1).trimmed();
  return true;
}

}  // namespace

Settings::Settings(QString iniPath) : path_(std::move(iniPath)) {}

QString Settings::ReadString(const QString& section, const QString& key,
                             const QString& fallback) const {
  QString current, k, v;
  bool inSection = false;
  for (const QString& line : readLines(path_)) {
    if (isSection(line, &current)) {
      inSection = current.compare(section, Qt::CaseInsensitive) == 0;
      continue;
    }
    if (inSection && splitKey(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) return v;
  }
  return fallback;
}

void Settings::WriteString(const QString& section, const QString& key, const QString& value) {
  QStringList lines = readLines(path_);
  const QString entry = key + "=" + value;
  QString current, k, v;
  int sectionLine = -1, lastInSection = -1;
  for (int i = 0; i < lines.size(); ++i) {
    if (isSection(lines[i], &current)) {
      if (sectionLine >= 0) break;  // left our section without finding the key
      if (current.compare(section, Qt::CaseInsensitive) == 0) sectionLine = lastInSection = i;
      continue;
    }
    if (sectionLine < 0) continue;
    if (!lines[i].trimmed().isEmpty()) lastInSection = i;
    if (splitKey(lines[i], &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
      lines[i] = entry;
      sectionLine = -2;  // written
      break;
    }
  }
  if (sectionLine >= 0) {
    lines.insert(lastInSection + 1, entry);
  } else if (sectionLine == -1) {
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
    lines << "[" + section + "]" << entry;
  }
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) return;  // profile writes fail silently
  f.write((lines.join("\r\n") + "\r\n").toUtf8());
  f.commit();
}

int Settings::ReadInteger(const QString& section, const QString& key, int fallback) const {
  bool ok = false;
  const int v = ReadString(section, key, QString()).toInt(&ok);
  return ok ? v : fallback;
}

void Settings::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

QString Settings::OutputFolder(const QString& fallback) const {
  return ReadString("OutputFolder", "Value", fallback);
}
void Settings::SetOutputFolder(const QString& folder) {
  WriteString("OutputFolder", "Value", folder);
}
int Settings::Volume() const { return ReadInteger("Volume", "Value", 100); }
void Settings::SetVolume(int volume) { WriteInteger("Volume", "Value", volume); }
QString Settings::UserName() const { return ReadString("YouTubeAccount", "UserName", QString()); }
void Settings::SetUserName(const QString& name) { WriteString("YouTubeAccount", "UserName", name); }
QString Settings::Password() const {
  return platform::UnprotectSecret(ReadString("YouTubeAccount", "Password", QString()));
}
void Settings::SetPassword(const QString& password) {
  WriteString("YouTubeAccount", "Password",
              password.isEmpty() ? QString() : platform::ProtectSecret(password));
}

}  // namespace shell
