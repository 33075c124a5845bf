#include "platform/ProfileFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace platform {
namespace {

constexpr QChar kByteOrderMark(0xFEFF);

// The file's lines. Byte-order marks before the first line are dropped, however many there are,
// so that the first header counts as one whether the file was written here or elsewhere.
QStringList readLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(f.readAll());
  while (text.startsWith(kByteOrderMark)) text.remove(0, 1);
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

// Where a key stands: the line that holds it (the first one in the file, whichever copy of the
// section it is in), else the line after which it belongs (the end of the section's first copy).
// Reading and writing both go through here, so a written value is the one read back.
struct Place {
  int keyLine = -1;
  int lastSectionLine = -1;  // -1: the section is absent
  QString value;
};

Place locate(const QStringList& lines, const QString& section, const QString& key) {
  Place place;
  QString current, k, v;
  bool inSection = false, firstCopy = false;  // in the section; in its first copy
  for (int i = 0; i < lines.size(); ++i) {
    if (isSection(lines[i], &current)) {
      inSection = same(current, section);
      firstCopy = inSection && place.lastSectionLine < 0;
      if (firstCopy) place.lastSectionLine = i;
      continue;
    }
    if (!inSection) continue;
    if (firstCopy && !lines[i].trimmed().isEmpty()) place.lastSectionLine = i;
    if (splitKey(lines[i], &k, &v) && same(k, key)) {
      place.keyLine = i;
      place.value = v;
      return place;
    }
  }
  return place;
}

}  // namespace

QString ReadProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& fallback) {
  const Place place = locate(readLines(path), section, key);
  return place.keyLine >= 0 ? place.value : fallback;
}

bool WriteProfileString(const QString& path, const QString& section, const QString& key,
                        const QString& value) {
  // A line break would end the entry early and start a line of its own.
  if (value.contains('\n') || value.contains('\r')) return false;
  QStringList lines = readLines(path);
  const QString entry = key + "=" + value;
  const Place place = locate(lines, section, key);
  if (place.keyLine >= 0) {
    lines[place.keyLine] = entry;
  } else if (place.lastSectionLine >= 0) {
    lines.insert(place.lastSectionLine + 1, entry);
  } else {
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
    lines << "[" + section + "]" << entry;
  }
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write((lines.join('\n') + '\n').toUtf8());
  return f.commit();
}

}  // namespace platform
