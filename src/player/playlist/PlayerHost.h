#pragma once
// What the playlist needs from the player window. The window implements it and hands it to
// PlaylistController; tests use a fake.
#include <QString>
#include <QStringList>

namespace playlist {

class PlayerHost {
 public:
  virtual ~PlayerHost() = default;

  // The window's CurrentMedia field.
  virtual QString CurrentMedia() const = 0;
  virtual void SetCurrentMedia(const QString& path) = 0;

  // Stop (EzRgnBtn2Click).
  virtual void Stop() = 0;

  // OpenAndPlay(path, single): Stop, then load and start `path` (zoom rule included).
  virtual void OpenAndPlay(const QString& path, bool single) = 0;

  // A playlist double-click / Enter: Stop, CurrentMedia := path, load and start it with the
  // current volume, playing title, Paused false, Loaded true. Unlike OpenAndPlay the pan-and-scan
  // zoom of the previous file stays in force; SingleFile stays cleared.
  virtual void PlayFromPlaylist(const QString& path) = 0;

  // Next on the last entry: when the window is maximized, show the control bar and caption
  // panel and set it to normal state.
  virtual void LeaveFullScreenIfMaximized() = 0;

  // The 17 accepted extensions, lower case with their dot (".avi", ...).
  virtual QStringList SupportedExtensions() const = 0;
};

}  // namespace playlist
