/*
 * Resolves the page addresses of list entries in the background and feeds the results to the
 * download queue. pump() walks the list and starts resolutions up to a limit; resolved() takes
 * each answer and passes it to listed() for a playlist, accept() for a found video or drop() for a
 * failure. Changes of the list lead back to pump() through schedulePump(). Entries are followed by
 * Id, because rows can shift while a resolution or a prompt is open. CancelAll() holds back new
 * starts until Add() or Resume().
 */
#include "download/ResolveScheduler.h"

#include <QDir>
#include <QFileInfo>

#include "download/DownloadFlow.h"
#include "download/resolve/ResolverReply.h"

namespace download {

QString PlaylistQuestion(int count, const QString& title) {
  return QString("This address holds %1 videos (%2). Add all of them to the download list?")
      .arg(count)
      .arg(title);
}

QString PlaylistFolder(const QString& rawTitle) {
  QString name = FitTitle(CleanTitle(rawTitle), {});
  // Neither "." nor ".." nor a hidden folder.
  while (name.startsWith('.')) name.remove(0, 1);
  // A cleaned name of "..Mix" gives "Mix/", while "..." leaves nothing and the entries go straight
  // into the output folder.
  name = name.trimmed();
  return name.isEmpty() ? QString() : name + "/";
}

ResolveScheduler::ResolveScheduler(DownloadQueue& queue, ResolverChoice& resolver,
                                   shell::Prompts& prompts, std::function<QString()> outputFolder,
                                   QObject* parent)
    : QObject(parent),
      queue_(queue),
      model_(queue.model()),
      resolver_(resolver),
      prompts_(prompts),
      outputFolder_(std::move(outputFolder)) {
  // A removed entry stops its resolution; any change of the list may let the next one start.
  connect(&model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last && row < model_.count(); ++row)
              stop(model_.entry(row).Id);
          });
  connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    // keys() returns a copy, so stop() can erase from jobs_ during the loop.
    for (const quint64 id : jobs_.keys()) stop(id);
  });
  connect(&model_, &QAbstractItemModel::rowsInserted, this, &ResolveScheduler::schedulePump);
  connect(&model_, &QAbstractItemModel::rowsRemoved, this, &ResolveScheduler::schedulePump);
  connect(&model_, &QAbstractItemModel::modelReset, this, &ResolveScheduler::schedulePump);
  connect(&model_, &QAbstractItemModel::dataChanged, this, &ResolveScheduler::schedulePump);
}

ResolveScheduler::~ResolveScheduler() {
  // Whoever listens may be going too.
  blockSignals(true);
  for (const quint64 id : jobs_.keys()) stop(id);
}

void ResolveScheduler::Add(const QString& pageAddress) {
  held_ = false;
  DownloadEntry e;
  e.Caption = pageAddress;
  e.SubItem = QString::fromUtf8(kResolvingText);
  e.PageAddress = pageAddress;
  e.ResolveState = DownloadEntry::Resolve::Waits;
  e.Id = ++nextId_;
  model_.appendEntry(e);
  pump();
}

void ResolveScheduler::Resume() {
  held_ = false;
  schedulePump();
}

void ResolveScheduler::CancelAll() {
  // Set before the loop, since setting entries back to unresolved could otherwise let a pump start
  // them again.
  held_ = true;
  for (const quint64 id : jobs_.keys()) {
    stop(id);
    const int row = model_.rowOfId(id);
    if (row < 0) continue;
    model_.setUnresolved(row);
  }
}

// Merges a burst of list changes into one pump, and runs it from the event loop so that it does
// not start resolutions in the middle of a model's change signal.
void ResolveScheduler::schedulePump() {
  if (pumpQueued_) return;
  pumpQueued_ = true;
  QMetaObject::invokeMethod(this, &ResolveScheduler::pump, Qt::QueuedConnection);
}

void ResolveScheduler::pump() {
  pumpQueued_ = false;
  if (held_) return;
  const int current = queue_.Busy() ? queue_.CurrentTransferIndex() : -1;
  // Playlist entries are resolved only when few others are ahead. If kReadyAhead were 2, five
  // waiting playlist entries with no transfer running would have rows 0 and 1 started, kMaxRunning
  // permitting, and rows 2 to 4 left waiting. An entry without ResolveWhenNear starts whatever the
  // count, but still adds to it.
  int ahead = 0;  // entries ready or being made ready before this one
  for (int row = 0; row < model_.count() && jobs_.size() < kMaxRunning; ++row) {
    const DownloadEntry& e = model_.entry(row);
    if (e.complete() || e.Failed || row == current) continue;
    if (e.ResolveState != DownloadEntry::Resolve::Waits) {
      ++ahead;
      continue;
    }
    if (e.ResolveWhenNear && ahead >= kReadyAhead) continue;
    start(row);
    ++ahead;
  }
}

void ResolveScheduler::start(int row) {
  const quint64 id = model_.entry(row).Id;
  const QString address = model_.entry(row).PageAddress;
  model_.setResolving(row);
  jobs_[id].resolution =
      resolver_.ResolveInBackground(address, [this, id](const Resolution& r) { resolved(id, r); });
  emit runningChanged(Running());
}

void ResolveScheduler::resolved(quint64 id, const Resolution& r) {
  jobs_.remove(id);
  emit runningChanged(Running());
  const int row = model_.rowOfId(id);
  if (row < 0) {
    // The entry has gone, but its job's place is free for another one.
    schedulePump();
    return;
  }
  const DownloadEntry& e = model_.entry(row);
  // An entry that came from a playlist is not expanded into a list again.
  if (r.PlaylistCount > 1 && r.Playlist.Ok && !e.ResolveWhenNear) {
    listed(id, r);
    return;
  }
  if (!r.Found) {
    QString message = r.Message;
    if (message.isEmpty()) {
      message = QString::fromLatin1(kCannotFindUrl);
      if (!r.ExtractorReason.isEmpty()) message += " " + r.ExtractorReason;
    }
    const QString reason = r.ExtractorReason.isEmpty() ? r.Reason : r.ExtractorReason;
    // retried_ allows this once for each Id: a second extractor error falls through to drop(), so
    // the entry cannot go round for ever.
    if (r.ExtractorError && !retried_.contains(id) && afterExtractorError_) {
      // An updated extractor is worth one more try; the entry keeps "Resolving…" meanwhile.
      retried_.insert(id);
      afterExtractorError_([this, id, message, reason](bool retry) {
        // The answer may come after the list has changed, so the row is looked up afresh.
        const int at = model_.rowOfId(id);
        if (at < 0) return;
        if (!retry) {
          drop(id, message, reason);
          return;
        }
        model_.state(at).ResolveState = DownloadEntry::Resolve::Waits;
        schedulePump();
      });
      return;
    }
    drop(id, message, reason);
    return;
  }
  accept(id, r);
}

void ResolveScheduler::listed(quint64 id, const Resolution& first) {
  const PlaylistInfo& info = first.Playlist;
  // With fewer than two items no question is asked and the answer counts as No.
  const bool all = info.Items.size() >= 2 &&
                   prompts_.Confirm(PlaylistQuestion(int(info.Items.size()), info.Title));
  const int row = model_.rowOfId(id);  // the question may have let others change the list
  if (row < 0) return;
  if (!all) {
    // No: the video the address names, or the first.
    if (first.Found) {
      accept(id, first);
      return;
    }
    // Only listed so far: its own page is resolved as a GO's entry is.
    model_.state(row).PageAddress = info.Items.first().Address;
    model_.setUnresolved(row);
    schedulePump();
    return;
  }
  const QString folder = PlaylistFolder(info.Title);
  QVector<DownloadEntry> entries;
  for (const PlaylistItem& item : info.Items) {
    DownloadEntry e;
    const QString title = CleanTitle(item.Title);
    // Folder "Mix/" and title "Song" show as "Mix/Song"; a title that cleans to nothing shows the
    // address instead.
    e.Caption = folder + (title.isEmpty() ? item.Address : title);
    e.SubItem = item.Address;
    e.PageAddress = item.Address;
    e.ResolveState = DownloadEntry::Resolve::Waits;
    e.ResolveWhenNear = true;
    e.ListedTitle = item.Title;
    e.Folder = folder;
    e.PlaylistId = id;
    e.Id = ++nextId_;
    entries.append(e);
  }
  // The entries take the row of the address they replace, so the playlist keeps its place in the
  // list.
  model_.remove(row);
  model_.insertEntries(row, entries);
  // The first video was resolved a moment ago: it need not be again.
  if (first.Found && info.Items.first().Index == 0) accept(entries.first().Id, first);
}

void ResolveScheduler::accept(quint64 id, const Resolution& r) {
  int row = model_.rowOfId(id);
  if (row < 0) return;
  const ResolvedVideo v = ResolvedFromValues(r.Values);
  if (IsUnavailableTitle(v.VideoTitle)) {
    drop(id, QString::fromLatin1(kNotAvailable), QString::fromLatin1(kNotAvailable));
    return;
  }
  const DownloadEntry& e = model_.entry(row);
  // A playlist names its entries better than their media files do.
  QString title = CleanTitle(e.ListedTitle);
  if (title.isEmpty()) title = v.VideoTitle;
  // Copied out of e, because the prompt below may let the list change and leave that reference
  // dangling.
  const QString folder = e.Folder;
  // Folder "Mix/", title "Song" and extension ".mp4" give "Mix/Song.mp4", which is both the
  // caption and the path below the output folder.
  const QString caption = folder + FitTitle(title, v.MediaExtension) + v.MediaExtension;
  const QString output = outputFolder_();
  if (QFileInfo::exists(output + caption)) {
    const bool yes = prompts_.Confirm("File with name " + caption + " already exists! Overwrite?");
    row = model_.rowOfId(id);
    if (row < 0) return;
    if (!yes) {
      model_.remove(row);
      startQueue();
      return;
    }
  }
  // The subfolder has to exist before the transfer opens its file in it; mkpath also succeeds when
  // it is already there.
  if (!folder.isEmpty()) QDir().mkpath(output + folder);
  model_.setResolved(row, caption, v.MediaAddress, v.AudioAddress, v.AudioSize);
  startQueue();
}

// Ends an entry that could not be resolved. One from a playlist stays in the list as failed and
// shows the reason; a single address is removed and shows the message.
void ResolveScheduler::drop(quint64 id, const QString& message, const QString& reason) {
  const int row = model_.rowOfId(id);
  if (row < 0) return;
  DownloadEntry& e = model_.state(row);
  if (e.ResolveWhenNear) {
    // One entry of a playlist: marked failed, the queue goes on.
    e.ResolveState = DownloadEntry::Resolve::Waits;
    // pump() passes over the entry while it is marked failed; once that mark is cleared, the Waits
    // state set above lets it be resolved anew.
    const QString caption = e.Caption;
    model_.setFailed(row);
    startQueue();
    // Shown last, so that an open message box does not hold up the next transfer.
    prompts_.ShowMessage(TransferFailedMessage(
        caption, reason.isEmpty() ? QString("Its address could not be resolved.") : reason));
    return;
  }
  model_.remove(row);
  startQueue();
  prompts_.ShowMessage(message);
}

// Does nothing for an Id without a job, so callers may pass any entry's Id. The list entry itself
// is left as it is; CancelAll() resets it separately.
void ResolveScheduler::stop(quint64 id) {
  const auto it = jobs_.find(id);
  if (it == jobs_.end()) return;
  // The job is copied and taken out of jobs_ before the cancel, so anything the cancel sets off no
  // longer finds it there.
  const Job job = it.value();
  jobs_.erase(it);
  BuiltinResolver::cancel(job.resolution);
  emit runningChanged(Running());
}

void ResolveScheduler::startQueue() {
  // Not during the pause after a completion: that start is already prepared.
  if (!queue_.Busy() && !queue_.NextStartPending()) queue_.StartNext();
}

}  // namespace download
