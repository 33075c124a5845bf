#pragma once
// The entries of the download list: caption (file name), Progress cell text, media address and
// the progress bar laid over the Progress cell while the entry transfers. The list is the queue.
#include <QAbstractTableModel>
#include <QString>
#include <QVector>

#include "download/transfer/ExtractorJob.h"

namespace download {

inline constexpr const char* kDownloadComplete = "Download Complete";
inline constexpr const char* kDownloadFailed = "Download Failed";
inline constexpr const char* kResolvingText = "Resolving\u2026";

struct DownloadEntry {
  QString Caption;           // file name: VideoTitle + MediaExtension
  QString SubItem;           // the media address, "Download Complete" or "Download Failed"
  QString MediaAddress;      // kept for the tool tip after completion; the picture of two streams
  QString AudioAddress;      // the sound stream when the video comes as two streams, else empty
  QString PageAddress;       // what GO resolved, asked again when the media address expired
  qint64 AudioSizeHint = 0;  // the sound stream's size as the extractor guessed it, 0: unknown
  // Transfer state kept between tries of the entry.
  QString Target;              // the output file, fixed when the entry first transfers
  int Stage = 0;               // 0: the (picture) stream, 1: the sound stream, 2: the join
  qint64 VideoSize = 0;        // the picture stream's size once it is whole
  QByteArray Validators[2];    // continue the stream files of stages 0 and 1
  qint64 Sizes[2] = {-1, -1};  // the stream files' lengths that go with the validators
  QString WorkTag;             // in its work files' names: entries may share a caption
  bool Reresolved = false;     // its page address was resolved again in this try
  QString ProgressText;        // over the bar: "37% · 2.4 MB/s · 0:42 left"
  bool twoStreams() const { return !AudioAddress.isEmpty(); }
  // Its transfer failed: the queue passes it by until the user asks for another try.
  bool Failed = false;
  // What it asks beyond a plain transfer, looked up when it first transfers.
  ExtractorJob Job;
  bool JobKnown = false;
  bool ProgressBarShown = false;
  qint64 ProgressMax = 0;
  qint64 ProgressPosition = 0;
  // Before its media address is known the page address is resolved (ResolveScheduler).
  enum class Resolve { Done, Waits, Runs };
  Resolve ResolveState = Resolve::Done;
  bool ResolveWhenNear = false;  // a playlist's entry: resolved when the queue comes near it
  QString ListedTitle;           // the title the playlist named, raw
  QString Folder;                // the playlist's subfolder of the output folder ("Title/")
  quint64 PlaylistId = 0;        // the entries of one playlist share it; 0: none
  quint64 Id = 0;                // stays with the entry while rows come and go
  bool resolved() const { return ResolveState == Resolve::Done; }
  bool complete() const { return SubItem == QLatin1String(kDownloadComplete); }
  bool waiting() const { return !complete() && !Failed && resolved(); }
};

class DownloadListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Roles {
    ProgressShownRole = Qt::UserRole + 1,
    ProgressMaximumRole,
    ProgressPositionRole,
  };

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  int count() const { return int(entries_.size()); }
  const DownloadEntry& entry(int row) const { return entries_.at(row); }
  // Index of the first entry that is neither complete nor failed, -1 when none or when that
  // entry is not resolved yet (the list keeps the order of the GO presses).
  int firstWaiting() const;

  void append(const QString& caption, const QString& mediaAddress, const QString& audioAddress = {},
              const QString& pageAddress = {}, qint64 audioSizeHint = 0);
  // The transfer state of an entry, for the queue that runs it.
  DownloadEntry& state(int row) { return entries_[row]; }
  void setMediaAddresses(int row, const QString& mediaAddress, const QString& audioAddress);
  // An entry whose page address is still to be resolved, and its resolution's steps.
  void appendEntry(const DownloadEntry& entry);
  void insertEntries(int row, const QVector<DownloadEntry>& entries);
  void setResolving(int row);
  // Its resolution stopped: it waits for one, showing its page address.
  void setUnresolved(int row);
  void setResolved(int row, const QString& caption, const QString& mediaAddress,
                   const QString& audioAddress, qint64 audioSizeHint);
  int rowOfId(quint64 id) const;
  void remove(int row);
  void clear();
  void setComplete(int row);
  void setFailed(int row);
  // Failed entries wait again, showing their media address. False when there were none.
  bool retryFailed();
  void showProgressBar(int row, qint64 maximum);
  void setProgress(int row, qint64 maximum, qint64 position, const QString& text = {});
  void freeProgressBar(int row);

 private:
  void changed(int row);
  QVector<DownloadEntry> entries_;
};

}  // namespace download
