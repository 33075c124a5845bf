#pragma once
// One run of the extractor program whose JSON answer is read whole: its own process group (a
// runtime or ffmpeg it starts ends with it), a time limit, and bounded output.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace download {

struct ExtractorOutcome {
  bool Started = false;
  bool TimedOut = false;
  bool Overflow = false;   // the output passed the limit
  bool Succeeded = false;  // a normal exit with code 0
  bool NormalExit = false;
  int ExitCode = 0;
  QByteArray Output;
  QString Said;  // the last line of its error output, at most 300 characters
};

class ExtractorProcess : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kMaxOutput = 32 * 1024 * 1024;

  explicit ExtractorProcess(int timeoutMs, QObject* parent = nullptr);
  ~ExtractorProcess() override;

  // `ended` follows exactly once, never from inside start().
  void start(const QString& program, const QStringList& arguments);

 signals:
  void ended(const download::ExtractorOutcome& outcome);

 private:
  void end(ExtractorOutcome outcome);

  int timeoutMs_;
  QPointer<QProcess> process_;
  QTimer timeout_;
  QByteArray output_;
  QByteArray errors_;
  bool done_ = false;
  bool timedOut_ = false;
  bool overflow_ = false;
};

}  // namespace download
