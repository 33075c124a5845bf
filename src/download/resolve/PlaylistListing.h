#pragma once
// The quick listing of a playlist address: the extractor run with --flat-playlist, which names
// each entry's address (a page, or the media file itself for pages the generic reader takes
// apart) and title without resolving every entry.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "download/resolve/ExtractorProcess.h"

namespace download {

struct PlaylistItem {
  QString Address;  // http or https
  QString Title;    // raw, as listed; may be empty
};

struct PlaylistInfo {
  bool Ok = false;
  QString Title;  // raw
  QList<PlaylistItem> Items;
  QString Reason;  // why there is no listing
};

// The arguments of the listing; "--" ends the options.
QStringList PlaylistListingArguments(const QString& pageAddress);

// Reads the listing's JSON document. Entries without a web address are left out.
PlaylistInfo ParsePlaylistListing(const QByteArray& output);

class PlaylistListing : public QObject {
  Q_OBJECT
 public:
  PlaylistListing(QString pageAddress, int timeoutMs, QObject* parent = nullptr);

  // Finds the extractor and runs it; `finished` follows exactly once, never from inside start().
  void start();

 signals:
  void finished(const download::PlaylistInfo& info);

 private:
  void ended(const ExtractorOutcome& outcome);

  QString pageAddress_;
  int timeoutMs_;
  ExtractorProcess process_;
};

}  // namespace download
