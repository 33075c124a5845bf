#pragma once
// Makes the player the default application for its 17 media types, the desktop's way: the player
// set as default for each type in $XDG_CONFIG_HOME/mimeapps.list. An installed player names the
// desktop entry it was installed with; a player run from elsewhere (a build folder) first writes
// its own entry to $XDG_DATA_HOME/applications (Exec runs the quoted program with the file, Icon
// is our icon) and refreshes the desktop database.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace startup {

inline constexpr const char* kAssociateQuestion = "Are you sure?";
inline constexpr const char* kAssociateFinished =
    "Finished! RKPlayer is now you default media player for your avi, mp3, wav, flv, mp4, mpeg, "
    "mpg, wmv, wma, 3gp, vob, mov, mkv, rmvb, aac, rm && m4a file types. Enjoy!";
inline constexpr const char* kDesktopFileName = "reelkeep-rkplayer.desktop";
// The desktop entry installed with the player, in <prefix>/share/applications.
inline constexpr const char* kInstalledDesktopFileName = "org.reelkeep.RKPlayer.desktop";

// The extensions in registration order, without the dot.
QStringList AssociatedExtensions();
// The MIME type a file with extension `ext` (no dot) has on this desktop.
QString MimeTypeForExtension(const QString& ext);

// The Exec line's program part: `program` quoted and escaped for a desktop entry.
QString DesktopExecValue(const QString& program);

// The installed desktop entry of `program` when it runs from an installed prefix
// (<prefix>/bin/rkplayer beside <prefix>/share/applications/<entry>) whose data folder the
// desktop searches (XDG_DATA_HOME or XDG_DATA_DIRS); empty otherwise.
QString InstalledDesktopEntry(const QString& program);

// The player's icon (SVG), also usable as its window icon.
QByteArray PlayerIconSvg();
// Where AssociateWithFiles puts the icon: $XDG_DATA_HOME/icons/hicolor/scalable/apps/.
QString PlayerIconPath();

struct AssociationOptions {
  QString program;  // full path of the running player
  // Icon file path or theme name; empty: PlayerIconSvg() written to PlayerIconPath().
  QString icon;
  QString applications;  // empty: $XDG_DATA_HOME/applications
  QString mimeappsList;  // empty: $XDG_CONFIG_HOME/mimeapps.list
  // update-desktop-database or a stand-in; empty: looked up on PATH, skipped when not found.
  QString updateTool;
};

struct AssociationResult {
  bool ok = false;
  QString error;        // what failed, for the error box
  int registered = 0;   // extensions registered before a failure (all 17 when ok)
  QString desktopFile;  // the entry the types now point at: installed or per-user
};

// RegisterFileType for every extension in order; stops at the first failure. The per-user entry
// and icon are written only when InstalledDesktopEntry(options.program) is empty.
AssociationResult AssociateWithFiles(const AssociationOptions& options);

}  // namespace startup
