/*
 * Gives typed access to an ini file of which the object holds just the path. Named settings go
 * through the integer or string helpers, which end in the platform profile functions. No value is
 * kept here, so a read after a write goes back to the file layer.
 */
#include "player/startup/PlayerSettings.h"

#include "platform/ProfileFile.h"

namespace startup {

PlayerSettings::PlayerSettings(QString iniPath) : path_(std::move(iniPath)) {}

// No separator is added, so the folder must bring its own: "/x/" gives "/x/reelplayer.ini".
PlayerSettings PlayerSettings::InFolder(const QString& dataFolder) {
  return PlayerSettings(dataFolder + "reelplayer.ini");
}

QString PlayerSettings::ReadString(const QString& section, const QString& key,
                                   const QString& fallback) const {
  return platform::ReadProfileString(path_, section, key, fallback);
}

bool PlayerSettings::WriteString(const QString& section, const QString& key, const QString& value) {
  return platform::WriteProfileString(path_, section, key, value);
}

int PlayerSettings::ReadInteger(const QString& section, const QString& key, int fallback) const {
  bool ok = false;
  // The empty default makes a missing key fail the conversion just as bad text does: "12" gives
  // 12, while "12a" or a number too big for int gives `fallback`.
  const int v = ReadString(section, key, QString()).toInt(&ok);
  return ok ? v : fallback;
}

bool PlayerSettings::WriteInteger(const QString& section, const QString& key, int value) {
  return WriteString(section, key, QString::number(value));
}

int PlayerSettings::Volume() const { return ReadInteger("Volume", "Value", 1000); }
bool PlayerSettings::SetVolume(int position) { return WriteInteger("Volume", "Value", position); }
int PlayerSettings::Position() const { return ReadInteger("Position", "Value", 0); }
bool PlayerSettings::SetPosition(int index) { return WriteInteger("Position", "Value", index); }
bool PlayerSettings::ShowSubtitles() const { return ReadInteger("ShowSubtitles", "Value", 0) != 0; }
bool PlayerSettings::SetShowSubtitles(bool on) {
  return WriteString("ShowSubtitles", "Value", on ? "1" : "0");
}

}  // namespace startup
