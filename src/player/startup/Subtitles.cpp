/*
 * Generates two registry-format texts that differ mainly in their load level, stores them as
 * files, and carries the level of the imported one into an INI file. A toggle runs from
 * SubtitleToggle through ImportRegFile and ReadLoadLevel to that INI file; a later load reads it
 * back through StoredLoadLevel and maps it to an mpv option. The INI file is the only link between
 * the two paths, as no load level is held in memory. WriteSubtitleFiles has to run before a
 * toggle, since an import without its file changes nothing.
 */
#include "player/startup/Subtitles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include "platform/ProfileFile.h"
#include "player/startup/PlayerSettings.h"

namespace startup {
namespace {

// Pads to eight hex digits, so 1000 becomes "dword:000003e8".
QString dword(quint32 v) { return QString("dword:%1").arg(v, 8, 16, QChar('0')); }

QString regFileText(bool enabled) {
  const QString k = QString("HKEY_CURRENT_USER\\") + kFilterKey;
  QStringList l;
  l << "Windows Registry Editor Version 5.00"
    << "";
  l << "[" + k + "]"
    << "";
  l << "[" + k + "\\DefTextPathes]"
    << "\"Hint\"=\"The first three are fixed, but you can add more up to ten entries.\""
    << "\"Path0\"=\".\""
    << "\"Path1\"=\"c:\\\\subtitles\""
    << "\"Path2\"=\".\\\\subtitles\""
    << "";
  // "LoadLevel" is the one value that ReadLoadLevel later picks out of this text: 0 when enabled,
  // 2 when disabled.
  l << "[" + k + "\\General]"
    << "\"DoPreBuffering\"=" + dword(0) << "\"EnableZPIcon\"=" + dword(0)
    << "\"Extpic\"=" + dword(0) << "\"InstantUpdate\"=" + dword(1)
    << "\"LoadLevel\"=" + dword(enabled ? 0 : 2) << "\"SeenDivxWarning\"=" + dword(0)
    << "\"VMRZoomEnabled\"=" + dword(0) << "\"Hide\"=" + dword(0) << "\"FlipPicture\"=" + dword(0)
    << "\"FlipSubtitles\"=" + dword(0) << "\"ShowOSDStats\"=" + dword(0)
    << "\"SaveFullPath\"=" + dword(0)
    << "\"Color Formats\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d"
    << "\"ForceRGB\"=" + dword(0);
  // These lines belong to the General key, so they have to be added before the next bracketed
  // header opens another section.
  if (!enabled)
    l << "\"ExtLoad\"=" + dword(1) << "\"WebLoad\"=" + dword(0) << "\"EmbLoad\"=" + dword(1);
  l << "";
  l << "[" + k + "\\PreferedLanguages]"
    << "";
  l << "[" + k + "\\Text]"
    << "\"OverridePlacement\"=" + dword(0) << "\"XPerc\"=" + dword(50) << "\"YPerc\"=" + dword(90)
    << "\"Style\"=\"20,20,20,20,2,0,2.000000,3.000000,0x00ff00,0x00ffff,0x000000,0x000000,"
       "0x00,0x00,0x00,0x80,238,Arial,24.000000,100.000000,100.000000,0.000000,700,0,0,0,0,"
       "0.000000,0.000000,0.000000,0\""
    << "";
  l << "[" + k + "\\Timing]"
    << "\"Subtitle Delay\"=" + dword(0) << "\"Subtitle Speedmul\"=" + dword(1000)
    << "\"Subtitle Speeddiv\"=" + dword(1000) << "\"MediaFPSEnabled\"=" + dword(0)
    << (enabled ? "\"MediaFPS\"=hex:5f,03,1c,32,da,f9,37,40"
                : "\"MediaFPS\"=hex:9f,e4,8b,f6,dd,f9,37,40")
    << "";
  l << "[" + k + "\\VobSub]"
    << "\"Buffer\"=" + dword(1) << "\"OnlyShowForcedSubs\"=" + dword(0)
    << "\"Polygonize\"=" + dword(0) << "";
  // join() puts CR LF between lines only, so the last line gets its own here.
  return l.join("\r\n") + "\r\n";
}

QByteArray utf16le(const QString& text) {
  QByteArray out("\xff\xfe", 2);
  for (const QChar c : text) {
    // Shifting and masking put the low byte first on any host: "A" (0x0041) goes out as 41 00.
    // Surrogate pairs pass through as two units.
    const char16_t u = c.unicode();
    out.append(static_cast<char>(u & 0xff));
    out.append(static_cast<char>(u >> 8));
  }
  return out;
}

QString decodeRegFile(const QByteArray& bytes) {
  // Bytes without the UTF-16LE mark are taken as UTF-8, so a file re-saved as plain text can still
  // be read.
  if (bytes.startsWith("\xff\xfe")) {
    QString out;
    // Starts behind the two-byte mark; an odd byte at the end is dropped. The unsigned casts stop
    // a byte such as 0xe9 from sign-extending over the high half.
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
      out += QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
  }
  return QString::fromUtf8(bytes);
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
  // QSaveFile replaces the target only in commit(), so a failed or short write leaves an earlier
  // file as it was.
  QSaveFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

}  // namespace

QByteArray SubDisabledReg() { return utf16le(regFileText(false)); }
QByteArray SubEnabledReg() { return utf16le(regFileText(true)); }

bool WriteSubtitleFiles(const QString& dataFolder) {
  // Both writes run before the results are combined, so a failure of the first does not skip the
  // second.
  const bool disabled = writeBytes(dataFolder + kSubDisabledFile, SubDisabledReg());
  const bool enabled = writeBytes(dataFolder + kSubEnabledFile, SubEnabledReg());
  return disabled && enabled;
}

void RemoveSubtitleFiles(const QString& dataFolder) {
  QFile::remove(dataFolder + kSubEnabledFile);
  QFile::remove(dataFolder + kSubDisabledFile);
}

QString FilterSettingsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         "/Gabest/VSFilter.ini";
}

int ReadLoadLevel(const QByteArray& regFileBytes) {
  static const QRegularExpression value("^\"LoadLevel\"\\s*=\\s*dword:([0-9a-fA-F]{1,8})\\s*$",
                                        QRegularExpression::CaseInsensitiveOption);
  bool inGeneral = false;
  const QString text = decodeRegFile(regFileBytes);
  // "\r\n" stands first in the pattern so that one CR LF counts as one break.
  for (QString line : text.split(QRegularExpression("\r\n|\r|\n"))) {
    line = line.trimmed();
    if (line.startsWith('[')) {
      // Each header switches the flag on or off, so a "LoadLevel" under another key is passed
      // over.
      inGeneral = line.compare(QString("[HKEY_CURRENT_USER\\") + kFilterKey + "\\General]",
                               Qt::CaseInsensitive) == 0;
      continue;
    }
    if (!inGeneral) continue;
    const auto m = value.match(line);
    if (m.hasMatch()) {
      bool ok = false;
      const uint v = m.captured(1).toUInt(&ok, 16);
      // Eight digits can exceed an int: 80000000 would turn negative and look like the failure
      // result. Such a value is skipped and the scan goes on.
      if (ok && v <= 0x7fffffffu) return static_cast<int>(v);
    }
  }
  return -1;
}

bool ImportRegFile(const QString& regPath, const QString& settingsPath) {
  QFile f(regPath);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const int level = ReadLoadLevel(f.readAll());
  if (level < 0) return false;
  // Creating a file does not create its directory, so the folder and its missing parents are made
  // first.
  QDir().mkpath(QFileInfo(settingsPath).absolutePath());
  return platform::WriteProfileString(settingsPath, "General", "LoadLevel", QString::number(level));
}

int StoredLoadLevel(const QString& settingsPath) {
  bool ok = false;
  // toInt() also gives 0 on failure, and 0 is a real level here; only `ok` tells the two apart.
  const int v =
      platform::ReadProfileString(settingsPath, "General", "LoadLevel", QString()).toInt(&ok);
  return ok ? v : -1;
}

QString SubAutoForLoadLevel(int loadLevel) { return loadLevel == 0 ? "exact" : "no"; }

QString SubAutoForLoad(const QString& settingsPath) {
  return SubAutoForLoadLevel(StoredLoadLevel(settingsPath));
}

bool SubtitleToggle(bool ticked, const QString& dataFolder, const QString& settingsPath) {
  // The import result is dropped, so the return value speaks for ShowSubtitles alone. Ticking
  // stores level 0 and the next load gets "exact"; unticking stores 2 and gives "no".
  ImportRegFile(dataFolder + (ticked ? kSubEnabledFile : kSubDisabledFile), settingsPath);
  return PlayerSettings::InFolder(dataFolder).SetShowSubtitles(ticked);
}

}  // namespace startup
