#pragma once
// GO with the built-in resolver, in the background: the address goes into the list at once as
// an entry reading "Resolving…", the extractor runs meanwhile, and when it ends the entry takes
// its file name (or its question, or its message). At most two resolutions run at a time, in
// the order of the list; a playlist's entries are resolved only when the queue comes near them,
// as media addresses expire. An entry that is removed stops its resolution.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

#include "download/list/DownloadQueue.h"
#include "download/resolve/BuiltinResolver.h"
#include "download/resolve/ResolverChoice.h"
#include "shell/Prompts.h"

namespace download {

inline constexpr const char* kNotWebAddress =
    "Please paste the address of a video page (it begins with https://).";

// "This address holds N videos (TITLE). Add all of them to the download list?"
QString PlaylistQuestion(int count, const QString& title);
// The subfolder a playlist's files go into: its cleaned title and "/"; empty when nothing of
// the title can name a folder.
QString PlaylistFolder(const QString& rawTitle);

class ResolveScheduler : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxRunning = 2;
  // Entries resolved ahead of the transfer: the next one is ready when the current one ends.
  static constexpr int kReadyAhead = 2;

  ResolveScheduler(DownloadQueue& queue, ResolverChoice& resolver, shell::Prompts& prompts,
                   std::function<QString()> outputFolder, QObject* parent = nullptr);
  ~ResolveScheduler() override;

  // Asked when a resolution failed after the extractor's own error; it answers later, true: try
  // once more (an updated extractor was installed).
  using AfterError = std::function<void(std::function<void(bool retry)> answer)>;
  void setAfterExtractorError(AfterError hook) { afterExtractorError_ = std::move(hook); }

  // GO: a new entry for `pageAddress` at the end of the list.
  void Add(const QString& pageAddress);
  // Stops every resolution; their entries wait, as a cancelled transfer's does, until the next
  // GO.
  void CancelAll();
  // GO with an empty address box: waiting entries are resolved again.
  void Resume();
  int Running() const { return int(jobs_.size()); }

 signals:
  void runningChanged(int running);

 private:
  struct Job {
    QPointer<QObject> resolution;
  };
  void schedulePump();
  void pump();
  void start(int row);
  void resolved(quint64 id, const Resolution& r);
  // A playlist: the question, then its entries in place of the GO's one.
  void listed(quint64 id, const Resolution& first);
  void accept(quint64 id, const Resolution& r);
  // The entry's resolution came to nothing: a GO's entry goes, a playlist's is marked failed.
  void drop(quint64 id, const QString& message, const QString& reason);
  void stop(quint64 id);
  void startQueue();

  DownloadQueue& queue_;
  DownloadListModel& model_;
  ResolverChoice& resolver_;
  shell::Prompts& prompts_;
  std::function<QString()> outputFolder_;
  AfterError afterExtractorError_;
  QHash<quint64, Job> jobs_;
  quint64 nextId_ = 0;
  QSet<quint64> retried_;  // tried once more after an extractor update
  bool pumpQueued_ = false;
  bool held_ = false;  // after a cancel, nothing starts before the next GO
};

}  // namespace download
