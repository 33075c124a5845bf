/*
 * Keeps the entries and the selected index consistent and reports changes by signal. Methods that
 * change both update them before the first signal, so a listener that reads the selection during
 * entriesChanged gets the new index. The selection is either -1 or a valid index.
 */
#include "player/playlist/Playlist.h"

#include "player/playlist/LinearRandom.h"

namespace playlist {

Playlist::Playlist(QObject* parent) : QObject(parent) {}

void Playlist::select(int index) {
  const int next = (index >= 0 && index < entries_.size()) ? index : -1;
  if (next == selected_) return;
  selected_ = next;
  emit selectionChanged(selected_);
}

void Playlist::append(const QString& path) {
  entries_ << path;
  emit entriesChanged();
}

void Playlist::appendAll(const QStringList& paths) {
  if (paths.isEmpty()) return;
  entries_ << paths;
  emit entriesChanged();
}

void Playlist::setEntries(const QStringList& paths) {
  entries_ = paths;
  selected_ = -1;
  emit entriesChanged();
  emit selectionChanged(selected_);
}

// The selection follows its entry: with 3 selected, removing 1 gives 2, and removing 3 gives -1.
void Playlist::removeAt(int index) {
  if (index < 0 || index >= entries_.size()) return;
  entries_.removeAt(index);
  int next = selected_;
  if (selected_ == index)
    next = -1;
  else if (selected_ > index)
    --next;
  selected_ = next;
  emit entriesChanged();
  // Sent even when the index is the same, since a view that rebuilt its rows has to mark the
  // selection again.
  emit selectionChanged(selected_);
}

void Playlist::clear() { setEntries({}); }

void Playlist::move(int from, int to) {
  const int n = entries_.size();
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
  // Insert before the target, then delete the original, whose index moved up by one when it lay
  // behind the target.
  entries_.insert(to, entries_[from]);
  // With A B C D, moving 3 to 1 gives A D B C (index 4 deleted); moving 0 to 2 gives B A C D
  // (index 0 deleted).
  entries_.removeAt(from > to ? from + 1 : from);
  // The moved entry becomes the selected one; moving forward, the deletion before it shifts it to
  // `to` - 1.
  selected_ = from > to ? to : to - 1;
  emit entriesChanged();
  emit selectionChanged(selected_);
}

void Playlist::shuffle(LinearRandom& random) {
  QStringList work = entries_;
  const int n = work.size();
  for (int i = 0; i < n; ++i) {
    const int r = random.Draw(n);
    if (r != i) work.swapItemsAt(i, r);
  }
  setEntries(work);
}

int Playlist::indexOfExact(const QString& path) const {
  for (int i = 0; i < entries_.size(); ++i)
    if (entries_[i] == path) return i;
  return -1;
}

int Playlist::indexContaining(const QString& text) const {
  const QString needle = text.toLower();
  for (int i = 0; i < entries_.size(); ++i)
    if (entries_[i].toLower().contains(needle)) return i;
  return -1;
}

}  // namespace playlist
