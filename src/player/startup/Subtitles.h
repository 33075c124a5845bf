#pragma once
// The subtitle switch. SubDisabled.reg and SubEnabled.reg are written into DataFolder at window
// creation and removed at shutdown. Ticking the box imports SubEnabled.reg, unticking imports
// SubDisabled.reg: the import stores the file's "LoadLevel" where the subtitle filter keeps its
// settings. At each load the window asks SubAutoForLoad() for mpv's "sub-auto" option.
#include <QByteArray>
#include <QString>

namespace startup {

inline constexpr const char* kSubDisabledFile = "SubDisabled.reg";
inline constexpr const char* kSubEnabledFile = "SubEnabled.reg";
inline constexpr const char* kFilterKey = "Software\\Gabest\\VSFilter";

// Exact bytes of the two files (UTF-16LE with BOM, CR LF).
QByteArray SubDisabledReg();
QByteArray SubEnabledReg();

// Window creation: writes both files into `dataFolder` (replacing). False on failure.
bool WriteSubtitleFiles(const QString& dataFolder);
// Shutdown: removes both.
void RemoveSubtitleFiles(const QString& dataFolder);

// The filter's stored settings: an INI file with one section per key below kFilterKey
// ($XDG_CONFIG_HOME/Gabest/VSFilter.ini by default).
QString FilterSettingsPath();

// Reads "LoadLevel" from a .reg file; -1 when absent or unreadable.
int ReadLoadLevel(const QByteArray& regFileBytes);
// Silent import: stores the file's LoadLevel as General/LoadLevel. False when nothing imported
// (the caller does not look at it).
bool ImportRegFile(const QString& regPath, const QString& settingsPath = FilterSettingsPath());
// Stored LoadLevel; -1 when never imported.
int StoredLoadLevel(const QString& settingsPath = FilterSettingsPath());
// mpv's sub-auto value for LoadLevel: 0 -> "exact" (a same-named subtitle beside the video),
// anything else or never imported -> "no".
QString SubAutoForLoadLevel(int loadLevel);
QString SubAutoForLoad(const QString& settingsPath = FilterSettingsPath());

// CheckBox2fffffffffClick: imports the file for `ticked` from `dataFolder` and stores
// ShowSubtitles in reelplayer.ini there. False when the settings file could not be written.
bool SubtitleToggle(bool ticked, const QString& dataFolder,
                    const QString& settingsPath = FilterSettingsPath());

}  // namespace startup
