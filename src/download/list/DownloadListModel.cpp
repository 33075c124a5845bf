/*
 * Holds the download list as a two-column table model whose row order is the order of the queue.
 * Each setter ignores a row out of range, changes one entry and reports the row through changed(),
 * so views follow without asking. An entry passes from waiting through resolving to resolved, then
 * shows a progress bar while it transfers and ends complete or failed; retryFailed() sends failed
 * ones back. Rows shift when entries come and go, so lasting references go by id and rowOfId().
 */
#include "download/list/DownloadListModel.h"

#include <QCoreApplication>

#include "shell/TextFormats.h"

namespace download {
namespace {

// Unique among the entries of this program run, and apart from another run's leftovers.
QString nextWorkTag() {
  // Process id and running count in base 36: the first entry of process 1000 gets "rs-1", the 36th
  // "rs-10".
  static quint64 count = 0;
  return QString::number(QCoreApplication::applicationPid(), 36) + "-" +
         QString::number(++count, 36);
}

}  // namespace

int DownloadListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(entries_.size());
}

int DownloadListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant DownloadListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= entries_.size()) return {};
  const DownloadEntry& e = entries_.at(index.row());
  const bool progressCell = index.column() == 1;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      // The bar's text stands in for the address while the entry transfers.
      if (progressCell && e.ProgressBarShown) return e.ProgressText;
      return progressCell ? e.SubItem : e.Caption;
    case Qt::ToolTipRole:
      return shell::PlainToolTip(progressCell ? e.MediaAddress : e.Caption);
    case ProgressShownRole:
      return progressCell && e.ProgressBarShown;
    case ProgressMaximumRole:
      return e.ProgressMax;
    case ProgressPositionRole:
      return e.ProgressPosition;
    default:
      return {};
  }
}

QVariant DownloadListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == 0 ? QStringLiteral("Video Name") : QStringLiteral("Progress");
}

// An unresolved entry blocks those behind it: with rows complete, failed, resolving, resolved the
// answer is -1, not 3, so nothing overtakes.
int DownloadListModel::firstWaiting() const {
  for (int i = 0; i < entries_.size(); ++i) {
    const DownloadEntry& e = entries_.at(i);
    if (e.complete() || e.Failed) continue;
    return e.resolved() ? i : -1;
  }
  return -1;
}

void DownloadListModel::append(const QString& caption, const QString& mediaAddress,
                               const QString& audioAddress, const QString& pageAddress,
                               qint64 audioSizeHint) {
  const int row = int(entries_.size());
  beginInsertRows({}, row, row);
  // ResolveState starts as Done, so an entry added here can transfer at once.
  DownloadEntry e;
  e.Caption = caption;
  e.SubItem = mediaAddress;
  e.MediaAddress = mediaAddress;
  e.AudioAddress = audioAddress;
  e.PageAddress = pageAddress;
  e.AudioSizeHint = audioSizeHint;
  e.WorkTag = nextWorkTag();
  entries_.push_back(e);
  endInsertRows();
}

void DownloadListModel::appendEntry(const DownloadEntry& entry) {
  insertEntries(int(entries_.size()), {entry});
}

void DownloadListModel::insertEntries(int row, const QVector<DownloadEntry>& entries) {
  if (row < 0 || row > entries_.size() || entries.isEmpty()) return;
  // The last row is inclusive: three entries at row 2 are announced as 2 to 4. An empty list would
  // give a last row before the first, hence the check above.
  beginInsertRows({}, row, row + int(entries.size()) - 1);
  for (int i = 0; i < entries.size(); ++i) entries_.insert(row + i, entries.at(i));
  endInsertRows();
}

void DownloadListModel::setResolving(int row) {
  if (row < 0 || row >= entries_.size()) return;
  entries_[row].ResolveState = DownloadEntry::Resolve::Runs;
  entries_[row].SubItem = QString::fromUtf8(kResolvingText);
  changed(row);
}

void DownloadListModel::setUnresolved(int row) {
  if (row < 0 || row >= entries_.size()) return;
  entries_[row].ResolveState = DownloadEntry::Resolve::Waits;
  entries_[row].SubItem = entries_[row].PageAddress;
  changed(row);
}

void DownloadListModel::setResolved(int row, const QString& caption, const QString& mediaAddress,
                                    const QString& audioAddress, qint64 audioSizeHint) {
  if (row < 0 || row >= entries_.size()) return;
  DownloadEntry& e = entries_[row];
  // PageAddress stays, so that it can be asked again once the media address has expired.
  e.ResolveState = DownloadEntry::Resolve::Done;
  e.Caption = caption;
  e.SubItem = mediaAddress;
  e.MediaAddress = mediaAddress;
  e.AudioAddress = audioAddress;
  e.AudioSizeHint = audioSizeHint;
  changed(row);
}

// Entries made by append() keep Id 0, so only an id that was set singles out a row.
int DownloadListModel::rowOfId(quint64 id) const {
  for (int i = 0; i < entries_.size(); ++i)
    if (entries_.at(i).Id == id) return i;
  return -1;
}

void DownloadListModel::setMediaAddresses(int row, const QString& mediaAddress,
                                          const QString& audioAddress) {
  if (row < 0 || row >= entries_.size()) return;
  DownloadEntry& e = entries_[row];
  // Compared before MediaAddress changes: a cell showing the old address follows, while a status
  // text stays.
  if (e.SubItem == e.MediaAddress) e.SubItem = mediaAddress;
  e.MediaAddress = mediaAddress;
  e.AudioAddress = audioAddress;
  changed(row);
}

void DownloadListModel::remove(int row) {
  if (row < 0 || row >= entries_.size()) return;
  beginRemoveRows({}, row, row);
  entries_.remove(row);
  endRemoveRows();
}

void DownloadListModel::clear() {
  beginResetModel();
  entries_.clear();
  endResetModel();
}

void DownloadListModel::setComplete(int row) {
  if (row < 0 || row >= entries_.size()) return;
  // This text is itself the completion mark: complete() compares SubItem with it, so writing
  // another text there makes the entry count as unfinished.
  entries_[row].SubItem = QString::fromLatin1(kDownloadComplete);
  changed(row);
}

void DownloadListModel::setFailed(int row) {
  if (row < 0 || row >= entries_.size()) return;
  entries_[row].SubItem = QString::fromLatin1(kDownloadFailed);
  // The queue goes by this flag, not by the text.
  entries_[row].Failed = true;
  changed(row);
}

bool DownloadListModel::retryFailed() {
  bool any = false;
  for (int row = 0; row < entries_.size(); ++row) {
    DownloadEntry& e = entries_[row];
    if (!e.Failed) continue;
    e.Failed = false;
    // One that failed before its media address was known is resolved again.
    if (e.ResolveState != DownloadEntry::Resolve::Done)
      e.ResolveState = DownloadEntry::Resolve::Waits;
    // Evaluated after the state was set above, so an entry without a media address shows its page
    // address.
    e.SubItem = e.resolved() ? e.MediaAddress : e.PageAddress;
    changed(row);
    any = true;
  }
  return any;
}

void DownloadListModel::showProgressBar(int row, qint64 maximum) {
  if (row < 0 || row >= entries_.size()) return;
  DownloadEntry& e = entries_[row];
  e.ProgressBarShown = true;
  e.ProgressMax = maximum;
  e.ProgressPosition = 0;
  e.ProgressText.clear();
  changed(row);
}

void DownloadListModel::setProgress(int row, qint64 maximum, qint64 position, const QString& text) {
  // A report that comes after freeProgressBar() is dropped and cannot bring the bar back.
  if (row < 0 || row >= entries_.size() || !entries_.at(row).ProgressBarShown) return;
  DownloadEntry& e = entries_[row];
  // Unchanged values send no signal, which spares the views a repaint.
  if (e.ProgressMax == maximum && e.ProgressPosition == position && e.ProgressText == text) return;
  e.ProgressMax = maximum;
  e.ProgressPosition = position;
  e.ProgressText = text;
  changed(row);
}

void DownloadListModel::freeProgressBar(int row) {
  if (row < 0 || row >= entries_.size()) return;
  DownloadEntry& e = entries_[row];
  e.ProgressBarShown = false;
  e.ProgressMax = 0;
  e.ProgressPosition = 0;
  e.ProgressText.clear();
  changed(row);
}

// Covers both cells, since caption and progress may change together.
void DownloadListModel::changed(int row) { emit dataChanged(index(row, 0), index(row, 1)); }

}  // namespace download
