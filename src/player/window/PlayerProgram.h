#pragma once
// The player's windows wired together in their start-up order: the main window (its creation
// steps), the playlist window, then the first show and the shutdown. main() adds the single
// instance check in front.
#include <QString>
#include <QStringList>
#include <memory>

#include "player/startup/PlayerSettings.h"

namespace playlist {
class PlaylistController;
class TfrmPlaylist;
}  // namespace playlist

namespace player {

class TfrmPlova;

// Names the application, once the QApplication exists. It gets no display name: the window
// system would add one to every window title, and the titles read exactly as the player sets
// them.
void SetUpApplication();

class PlayerProgram {
 public:
  // `params`: the command-line parameters (absolute paths); `dataFolder` ends with "/".
  PlayerProgram(const QStringList& params, const QString& dataFolder);
  ~PlayerProgram();

  TfrmPlova& window() { return *window_; }
  playlist::PlaylistController& playlist() { return *playlist_; }
  playlist::TfrmPlaylist& playlistWindow() { return *playlistWindow_; }
  const QString& dataFolder() const { return dataFolder_; }

  // Shows the main window (its first show reads the volume and the subtitle choice).
  void show();
  // FormCloseQuery: saves the volume, the playlist position and default.txt, removes the
  // subtitle files. False (the window stays open) when a write failed; the failure is shown.
  bool CloseQuery();

 private:
  QString dataFolder_;
  startup::PlayerSettings settings_;
  std::unique_ptr<TfrmPlova> window_;
  std::unique_ptr<playlist::PlaylistController> playlist_;
  std::unique_ptr<playlist::TfrmPlaylist> playlistWindow_;
};

}  // namespace player
