#include "platform/ProfileFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace platform {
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

bool splitKey(const QString& line, QString* key, QString* value) {
  const int eq = line.indexOf('=');
  if (eq < 0) return false;
  *key = line.left(eq).trimmed();
  *value = line.mid(eq + 1).trimmed();
  return true;
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

QString ReadProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& fallback) {
  QString current, k, v;
  bool inSection = false;
  for (const QString& line : readLines(path)) {
    if (isSection(line, &current)) {
      inSection = same(current, section);
      continue;
    }
    if (inSection && splitKey(line, &k, &v) && same(k, key)) return v;
  }
  return fallback;
}

bool WriteProfileString(const QString& path, const QString& section, const QString& key,
                        const QString& value) {
  QStringList lines = readLines(path);
  const QString entry = key + "=" + value;
  QString current, k, v;
  int sectionLine = -1, lastInSection = -1;
  bool written = false;
  for (int i = 0; i < lines.size() && !written; ++i) {
    if (isSection(lines[i], &current)) {
      if (sectionLine >= 0) break;  // left our section without finding the key
      if (same(current, section)) sectionLine = lastInSection = i;
      continue;
    }
    if (sectionLine < 0) continue;
    if (!lines[i].trimmed().isEmpty()) lastInSection = i;
    if (splitKey(lines[i], &k, &v) && same(k, key)) {
      lines[i] = entry;
      written = true;
    }
  }
  if (!written) {
    if (sectionLine >= 0) {
      lines.insert(lastInSection + 1, entry);
    } else {
      if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
      lines << "[" + section + "]" << entry;
    }
  }
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write((lines.join("\r\n") + "\r\n").toUtf8());
  return f.commit();
}

}  // namespace platform
