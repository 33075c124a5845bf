#pragma once
// Joins a picture-only and a sound-only stream file into one MP4 with the transcoder, by stream
// copy (nothing is encoded again). Writes a hidden work file beside the output and renames it
// over the output only once the transcoder ended well and left a file.
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace download {

// Hidden work files beside the output "<folder>/<name>": a single stream while it transfers
// ("part"), the two streams of a joined video ("video", "audio") and the join's own output
// ("joined"): "<folder>/.<name>.<tag>.<kind>". The `tag` tells apart the jobs of entries
// that share a name (or whose shortened names are the same); empty: "<folder>/.<name>.<kind>".
QString WorkFile(const QString& target, const QString& kind, const QString& tag = {});
// Every work file of one output's job.
QStringList WorkFiles(const QString& target, const QString& tag = {});

// The transcoder's arguments for the join.
QStringList JoinArguments(const QString& video, const QString& audio, const QString& output);

class StreamJoin : public QObject {
  Q_OBJECT
 public:
  explicit StreamJoin(QObject* parent = nullptr);
  ~StreamJoin() override;

  // Starts the join of `target`'s two stream files (of the job `tag`) into `target`; `finished`
  // follows, never from inside start(). `program` empty: the installed transcoder.
  void start(const QString& target, const QString& program = {}, const QString& tag = {});
  // Ends a running join without a report; its work output is removed.
  void stop();
  bool isRunning() const { return running_; }

 signals:
  void finished(bool ok, const QString& reason);

 private:
  void end(bool ok, const QString& reason);

  QPointer<QProcess> process_;
  QString target_;
  QString tag_;
  QByteArray output_;
  bool running_ = false;
};

}  // namespace download
