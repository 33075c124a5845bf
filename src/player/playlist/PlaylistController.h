#pragma once
// Playlist logic of the player: start-up from default.txt, the list commands of the playlist
// window, and NextItem / PreviousItem / SelectCurrent for the main window.
//
// Wiring (player window):
//   playlist::PlaylistController playlist(host, startup::DataFolder());
//   playlist.Create(settings.Position());          // after the main window, before first show
//   Next button / PgUp / end of file -> playlist.NextItem();
//   Previous button / PgDown        -> playlist.PreviousItem();
//   EzRgnBtn6Click                  -> playlist.SelectCurrent(); then show TfrmPlaylist
//   end-of-file rule                -> playlist.IsEmpty(), playlist.LastEntry()
//   shutdown                        -> settings.SetPosition(playlist.SelectedIndex());
//                                      playlist.SaveDefault();
#include <QString>
#include <QStringList>
#include <functional>

#include "player/playlist/Playlist.h"

namespace playlist {

class PlayerHost;

class PlaylistController {
 public:
  using FileExists = std::function<bool(const QString&)>;

  // `dataFolder` ends with "/"; default.txt lives there.
  PlaylistController(PlayerHost& host, QString dataFolder);

  Playlist& model() { return model_; }
  const Playlist& model() const { return model_; }
  PlayerHost& host() { return host_; }

  // Tests replace the existence check of files.
  void setFileExists(FileExists exists) { exists_ = std::move(exists); }

  // Creation of the playlist window: reads default.txt (no filtering), selects `savedPosition`
  // (beyond the end: the first entry; -1: none) and sets CurrentMedia. Nothing is played.
  void Create(int savedPosition);

  // Main-window navigation.
  void NextItem();
  void PreviousItem();
  void SelectCurrent();

  // End-of-file rule helpers.
  bool IsEmpty() const { return model_.isEmpty(); }
  QString LastEntry() const { return model_.isEmpty() ? QString() : model_.entries().last(); }
  int SelectedIndex() const { return model_.selectedIndex(); }

  // Playlist window commands.
  // Supported extensions only, no existence test; what exists must be a regular file.
  void AddDropped(const QStringList& paths);
  void RemoveSelected();  // Delete key / "Remove File"
  void ClearList();
  void Shuffle();       // with LinearRandom::Process()
  void PlaySelected();  // double-click / Enter
  // Load List: clears, then keeps lines naming existing files with supported extensions.
  // False when the file cannot be read (the list then stays empty).
  bool LoadList(const QString& path);
  enum class SaveResult { Saved, Refused, Failed };
  SaveResult SaveList(const QString& path) const;

  // Shutdown: writes default.txt (an empty file for an empty list). False on a write failure.
  bool SaveDefault() const;
  QString DefaultListPath() const;

 private:
  bool exists(const QString& path) const;
  void startEntry(int index);

  PlayerHost& host_;
  QString dataFolder_;
  Playlist model_;
  FileExists exists_;
};

}  // namespace playlist
