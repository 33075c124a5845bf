#pragma once
// What follows a whole transfer when the entry asked for more: the sound taken out as M4A (AAC
// by stream copy, any other codec converted) with title and uploader as tags and the thumbnail
// as cover art; and the subtitles fetched and converted to SubRip beside the output, the first
// language as "<name>.srt", the others as "<name>.<lang>.srt". Every output is written under a
// hidden work name and renamed once whole. A missing cover or subtitle is no failure.
#include <QFile>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

#include "download/transfer/ExtractorJob.h"

namespace download {

// The transcoder's arguments for the sound of `input` into an M4A `output`: copied when it is
// already AAC, else encoded as AAC; `cover` (may be empty) as attached picture.
QStringList SoundOnlyArguments(const QString& input, const QString& cover, bool copyAac,
                               const SoundTags& tags, const QString& output);
// The transcoder's arguments for a subtitle file into SubRip.
QStringList SubRipArguments(const QString& input, const QString& output);
// Where the subtitle of `index` in the list goes beside `target`.
QString SubtitleFile(const QString& target, int index, const QString& language);

class EntryFinish : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kMaxCoverBytes = 10 * 1024 * 1024;
  static constexpr qint64 kMaxSubtitleBytes = 8 * 1024 * 1024;

  explicit EntryFinish(QObject* parent = nullptr);
  ~EntryFinish() override;

  // `input`: the whole transfer (a work file, or `target` itself once it is in place).
  // `finished` follows, never from inside start().
  void start(const ExtractorJob& job, const QString& input, const QString& target);
  // Ends a running finish without a report; its work files go (the input stays).
  void stop();
  bool isRunning() const { return running_; }
  void setReadTimeout(int ms) { readTimeoutMs_ = ms; }

 signals:
  void finished(bool ok, const QString& reason);

 private:
  using Done = std::function<void(bool ok, const QByteArray& output)>;
  void fetch(const QString& address, const QString& file, qint64 limit, Done done);
  void runTool(const QString& program, const QStringList& args, Done done);
  void probeSound();
  void extractSound(bool copyAac);
  void placeInput();
  void nextSubtitle();
  void end(bool ok, const QString& reason);
  QString workFile(const QString& name) const;

  QNetworkAccessManager network_;
  QPointer<QNetworkReply> reply_;
  QPointer<QFile> fetchFile_;
  QPointer<QProcess> process_;
  ExtractorJob job_;
  QString input_;
  QString target_;
  QString cover_;
  QList<SubtitleSource> subtitles_;
  int subtitleIndex_ = 0;
  int written_ = 0;  // subtitles in place
  QStringList workFiles_;
  int readTimeoutMs_ = 30000;
  bool running_ = false;
  quint64 serial_ = 0;
};

}  // namespace download
