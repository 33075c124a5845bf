/*
 * Connects the playlist model with the player window. Navigation does not keep a position of its
 * own: it looks the host's CurrentMedia up in the model, asks the host to open the neighbour, and
 * then marks the current entry. List commands change the model, whose signals inform the view.
 * Create has to run before navigation can find entries from default.txt.
 */
#include "player/playlist/PlaylistController.h"

#include <QFileInfo>

#include "player/playlist/LinearRandom.h"
#include "player/playlist/PlayerHost.h"
#include "player/playlist/PlaylistText.h"
#include "player/playlist/SaveListRule.h"

namespace playlist {

PlaylistController::PlaylistController(PlayerHost& host, QString dataFolder)
    : host_(host), dataFolder_(std::move(dataFolder)) {}

// A check set by setFileExists replaces the disk test entirely, including the test for an empty
// path.
bool PlaylistController::exists(const QString& path) const {
  if (exists_) return exists_(path);
  return !path.isEmpty() && QFileInfo(path).isFile();
}

QString PlaylistController::DefaultListPath() const { return dataFolder_ + "default.txt"; }

void PlaylistController::Create(int savedPosition) {
  QStringList entries;
  if (QFileInfo::exists(DefaultListPath()) && ReadPlaylistFile(DefaultListPath(), &entries)) {
    model_.appendAll(entries);
    if (!model_.isEmpty()) host_.SetCurrentMedia(model_.at(0));
  }
  // With three entries, a saved position of 7 selects entry 0, while -1 selects none. For an empty
  // list, select() turns any position into -1.
  if (savedPosition >= model_.count() && !model_.isEmpty())
    model_.select(0);
  else
    model_.select(savedPosition);
  if (model_.selectedIndex() >= 0)
    host_.SetCurrentMedia(model_.at(model_.selectedIndex()));
  else if (!model_.isEmpty())
    host_.SetCurrentMedia(model_.at(0));
}

void PlaylistController::startEntry(int index) {
  const QString path = model_.at(index);
  if (!exists(path)) return;  // the entry after it is not tried
  host_.OpenAndPlay(path, false);
}

void PlaylistController::NextItem() {
  if (model_.isEmpty()) return;
  const int i = model_.indexOfExact(host_.CurrentMedia());
  // The list is not empty here, so an unknown CurrentMedia (-1) cannot be taken for the last
  // entry.
  if (i == model_.count() - 1) {
    host_.LeaveFullScreenIfMaximized();
    host_.Stop();
    return;
  }
  // When CurrentMedia is not in the list, nothing is started and only the selection is refreshed.
  if (i >= 0) startEntry(i + 1);
  SelectCurrent();
}

void PlaylistController::PreviousItem() {
  if (model_.isEmpty()) return;
  const int i = model_.indexOfExact(host_.CurrentMedia());
  // On the first entry nothing happens; playback goes on and does not wrap to the end.
  if (i == 0) return;
  if (i > 0) startEntry(i - 1);
  SelectCurrent();
}

void PlaylistController::SelectCurrent() {
  const QString current = host_.CurrentMedia();
  if (current.isEmpty() || model_.isEmpty()) return;
  // A looser match than the exact one used for navigation: case is ignored and an entry need only
  // contain the text. Without a match the old selection stays.
  const int i = model_.indexContaining(current);
  if (i >= 0) model_.select(i);
}

void PlaylistController::AddDropped(const QStringList& paths) {
  const QStringList extensions = host_.SupportedExtensions();
  QStringList accepted;
  for (const QString& p : paths) {
    // Only files: a folder, pipe or device named like a clip is passed over. Paths of any
    // length are taken; the file system sets the limits.
    const QFileInfo info(p);
    // A path that does not exist passes on its extension alone; PlaySelected and startEntry test
    // for the file when it is to be played.
    if (HasSupportedExtension(p, extensions) && (!info.exists() || info.isFile())) accepted << p;
  }
  model_.appendAll(accepted);
}

void PlaylistController::RemoveSelected() {
  if (model_.selectedIndex() >= 0) model_.removeAt(model_.selectedIndex());
}

void PlaylistController::ClearList() { model_.clear(); }

void PlaylistController::Shuffle() { model_.shuffle(LinearRandom::Process()); }

void PlaylistController::PlaySelected() {
  const int i = model_.selectedIndex();
  if (model_.isEmpty() || i < 0 || !exists(model_.at(i))) return;
  host_.PlayFromPlaylist(model_.at(i));
}

bool PlaylistController::LoadList(const QString& path) {
  // Cleared before reading, so a file that cannot be read still leaves the list empty.
  model_.clear();
  QStringList lines;
  if (!ReadPlaylistFile(path, &lines)) return false;
  const QStringList extensions = host_.SupportedExtensions();
  QStringList accepted;
  for (const QString& line : lines)
    if (exists(line) && HasSupportedExtension(line, extensions)) accepted << line;
  model_.appendAll(accepted);
  return true;
}

PlaylistController::SaveResult PlaylistController::SaveList(const QString& path) const {
  // The folder rule comes first, so nothing is written to a refused folder.
  if (IsRefusedListPath(path)) return SaveResult::Refused;
  return WritePlaylistFile(path, model_.entries()) ? SaveResult::Saved : SaveResult::Failed;
}

bool PlaylistController::SaveDefault() const {
  return WritePlaylistFile(DefaultListPath(), model_.entries());
}

}  // namespace playlist
