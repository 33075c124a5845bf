#pragma once
// reelkeep.ini: a plain profile file ([Section] then key=value lines), read and written key by key;
// every write reaches the disk at once.
#include <QString>

namespace shell {

class Settings {
 public:
  explicit Settings(QString iniPath);

  const QString& path() const { return path_; }

  // Profile-file access: `fallback` when the file, section or key is absent.
  QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
  void WriteString(const QString& section, const QString& key, const QString& value);
  int ReadInteger(const QString& section, const QString& key, int fallback) const;
  void WriteInteger(const QString& section, const QString& key, int value);

  // The program's keys.
  QString OutputFolder(const QString& fallback) const;  // [OutputFolder] Value
  void SetOutputFolder(const QString& folder);
  int Volume() const;  // [Volume] Value, 100 when absent
  void SetVolume(int volume);
  QString UserName() const;  // [YouTubeAccount] UserName
  void SetUserName(const QString& name);
  // [YouTubeAccount] Password, stored protected. A stored value that cannot be opened reads as
  // empty and sets `unreadable`.
  QString Password(bool* unreadable = nullptr) const;
  void SetPassword(const QString& password);

 private:
  QString path_;
};

}  // namespace shell
