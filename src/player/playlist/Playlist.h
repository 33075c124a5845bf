#pragma once
// The playlist's entries (full paths, in play order, duplicates allowed) and the selected entry.
// The playlist window shows it and follows its signals.
#include <QObject>
#include <QStringList>

namespace playlist {

class LinearRandom;

class Playlist : public QObject {
  Q_OBJECT
 public:
  explicit Playlist(QObject* parent = nullptr);

  const QStringList& entries() const { return entries_; }
  int count() const { return entries_.size(); }
  bool isEmpty() const { return entries_.isEmpty(); }
  QString at(int i) const { return entries_.value(i); }

  // -1 when nothing is selected.
  int selectedIndex() const { return selected_; }
  void select(int index);  // out of range: no selection

  void append(const QString& path);
  void appendAll(const QStringList& paths);
  void setEntries(const QStringList& paths);  // replaces all; no selection
  void removeAt(int index);                   // keeps selection sensible
  void clear();

  // Drag and drop: the entry at `from` moves before the entry at `to` (insert a copy at `to`,
  // then delete the original). from == to changes nothing.
  void move(int from, int to);

  // Shuffle1Click: exchange each position i with a draw r in [0, n) when r != i. Selection lost.
  void shuffle(LinearRandom& random);

  // Index of the first entry equal to `path` (case-sensitive), -1 when none.
  int indexOfExact(const QString& path) const;
  // Index of the first entry whose lower-cased text contains lower-cased `text`, -1 when none.
  int indexContaining(const QString& text) const;

 signals:
  void entriesChanged();
  void selectionChanged(int index);

 private:
  QStringList entries_;
  int selected_ = -1;
};

}  // namespace playlist
