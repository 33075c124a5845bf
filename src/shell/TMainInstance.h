#pragma once
// Single-copy guard: the first copy holds a per-user lock and listens on a local socket; a later
// copy asks it to restore and raise its window, then ends.
#include <QLockFile>
#include <QObject>
#include <memory>

class QLocalServer;

namespace shell {

class TMainInstance : public QObject {
  Q_OBJECT
 public:
  // `key` names the lock and the socket inside the user's runtime folder.
  explicit TMainInstance(const QString& key = "reelkeep", QObject* parent = nullptr);
  ~TMainInstance() override;

  // True when this is the only copy (it now holds the lock and listens). False when another copy
  // runs: that copy has been asked to come to the front. Writes no file in the second case.
  bool BecomeFirst();

 signals:
  // A later copy asked this one to restore and raise its window.
  void RaiseRequested();

 private:
  QString lockPath_;
  QString socketPath_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};

}  // namespace shell
