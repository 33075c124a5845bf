#pragma once
// A stream served in segments, transferred by the extractor's own downloader from the JSON
// document already in hand (--load-info-json: the page is not read again). The extractor runs in
// a process group of its own inside a hidden work folder beside the output; its progress lines
// become the same reports as a plain transfer's. One HLS stream with picture goes from the
// extractor straight into the transcoder, which writes the MP4 while the segments arrive;
// anything else the extractor joins itself once it has all of it. Once whole, the file is
// renamed to the output's "part" work file and reported done; the work folder goes in every
// case.
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace download {

// The extractor's progress line: "rk-progress <done> <total> <estimate> <status>", "NA" where a
// value is unknown.
inline constexpr const char* kProgressTemplate =
    "download:rk-progress %(progress.downloaded_bytes)s %(progress.total_bytes)s "
    "%(progress.total_bytes_estimate)s %(progress.status)s";

struct ExtractorProgress {
  bool ok = false;  // the line is a progress line
  qint64 received = 0;
  qint64 total = 0;       // the size or the extractor's estimate; 0: unknown
  bool finished = false;  // this stream is whole
};
ExtractorProgress ParseExtractorProgress(const QByteArray& line);

// The extractor's arguments: the JSON file, the output template inside `workFolder`, the
// transcoder for the join (empty: the extractor's own search) and, for a video, an MP4 result.
QStringList ExtractorDownloadArguments(const QString& infoFile, const QString& workFolder,
                                       const QString& transcoder, bool video);

// Whether the video of `info` goes through the pipe: one format (not two streams to join),
// HLS fetched by the extractor's own downloader.
bool PipedToTranscoder(const QByteArray& info);
// The extractor's arguments for the pipe: MPEG-TS written to its standard output, its progress
// lines then on its error output.
QStringList PipedDownloadArguments(const QString& infoFile);
// The transcoder's: MPEG-TS from its standard input into the MP4 `output` by stream copy.
QStringList PipeRemuxArguments(const QString& output);

class ExtractorDownload : public QObject {
  Q_OBJECT
 public:
  explicit ExtractorDownload(QObject* parent = nullptr);
  ~ExtractorDownload() override;  // ends the process group and removes the work folder

  // Starts the transfer of `info` for the output `target`: `program` (with `leadingArguments`)
  // is the extractor, empty: the installed one. A report follows, never from inside start().
  void start(const QByteArray& info, const QString& target, bool video, const QString& program = {},
             const QStringList& leadingArguments = {});
  // Ends the process group; `failed` with `aborted` follows once it has ended.
  void abort();
  // Ends at once without a report; the work folder goes.
  void stop() {
    ++serial_;
    end();
  }
  bool isRunning() const { return running_; }
  // The work folder of an output.
  static QString WorkFolder(const QString& target, const QString& tag = {});
  // The entry's own mark in its work names, so entries of one name never share files.
  void setWorkTag(const QString& tag) { tag_ = tag; }

 signals:
  void progress(qint64 totalSize, qint64 received);
  void doneFile(const QString& fileName, qint64 fileSize);
  void failed(const QString& reason, bool aborted);

 private:
  void launch(const QString& program, const QStringList& leadingArguments);
  void takeOutput(const QByteArray& bytes);
  void processEnded(int code, QProcess::ExitStatus status);
  void remuxEnded(int code, QProcess::ExitStatus status);
  // Both ends of the pipe have ended.
  void pipeEnded();
  void finishFile();
  void end();
  void failLater(const QString& reason);

  QPointer<QProcess> process_;
  QPointer<QProcess> remux_;  // the transcoder reading the pipe
  bool piped_ = false;
  bool extractorEnded_ = false;
  bool extractorOk_ = false;
  bool remuxEnded_ = false;
  bool remuxOk_ = false;
  bool remuxFailedFirst_ = false;  // the transcoder stopped while the extractor still ran
  QByteArray remuxErrors_;
  QByteArray info_;
  QString target_;
  QString infoFile_;
  bool video_ = true;
  bool running_ = false;
  bool aborted_ = false;
  quint64 serial_ = 0;  // a preparation that outlived its start is ignored
  QByteArray pending_;  // an incomplete output line
  QByteArray errors_;
  qint64 doneStreams_ = 0;  // bytes of the streams already whole (picture before sound)
  qint64 lastReceived_ = 0;
  qint64 lastTotal_ = 0;
  QString tag_;
};

}  // namespace download
