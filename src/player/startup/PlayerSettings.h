#pragma once
// reelplayer.ini in DataFolder: one section per setting, each value under key "Value".
// Every write reaches the disk at once; a write returns false when the file cannot be written
// (the window then reports "Unable to write to <path>").
#include <QString>

namespace startup {

class PlayerSettings {
 public:
  explicit PlayerSettings(QString iniPath);
  // reelplayer.ini in `dataFolder` (ending with "/").
  static PlayerSettings InFolder(const QString& dataFolder);

  const QString& path() const { return path_; }

  QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
  bool WriteString(const QString& section, const QString& key, const QString& value);
  // Non-numeric or missing values give `fallback`.
  int ReadInteger(const QString& section, const QString& key, int fallback) const;
  bool WriteInteger(const QString& section, const QString& key, int value);

  int Volume() const;  // [Volume] Value, 1000 when missing
  bool SetVolume(int position);
  int Position() const;  // [Position] Value, 0 when missing; -1 = no selection
  bool SetPosition(int index);
  bool ShowSubtitles() const;  // [ShowSubtitles] Value, any integer but 0 is true; false missing
  bool SetShowSubtitles(bool on);  // writes "1" or "0"

 private:
  QString path_;
};

}  // namespace startup
