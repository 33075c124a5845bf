/*
 * Stores and fetches the program's options as text in one profile file, going to the file on every
 * call and keeping nothing in memory but its path. The named accessors each fix a section and key
 * and pass through ReadString and WriteString, integers by way of ReadInteger and WriteInteger.
 * The password is converted on its way in and out.
 */
#include "shell/Settings.h"

#include "platform/ProfileFile.h"
#include "platform/SecretStore.h"

namespace shell {

Settings::Settings(QString iniPath) : path_(std::move(iniPath)) {}

QString Settings::ReadString(const QString& section, const QString& key,
                             const QString& fallback) const {
  return platform::ReadProfileString(path_, section, key, fallback);
}

void Settings::WriteString(const QString& section, const QString& key, const QString& value) {
  platform::WriteProfileString(path_, section, key, value);  // profile writes fail silently
}

// A missing key comes back as an empty string, which toInt rejects just as it rejects "12abc", so
// both give the fallback.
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
QString Settings::Password(bool* unreadable) const {
  bool opened = true;
  const QString clear =
      platform::UnprotectSecret(ReadString("YouTubeAccount", "Password", QString()), &opened);
  // The flag tells a failed opening from a password that is simply empty; callers that don't care
  // pass null.
  if (unreadable) *unreadable = !opened;
  return clear;
}
// An empty password is stored as empty text and does not go through ProtectSecret.
void Settings::SetPassword(const QString& password) {
  WriteString("YouTubeAccount", "Password",
              password.isEmpty() ? QString() : platform::ProtectSecret(password));
}

}  // namespace shell
