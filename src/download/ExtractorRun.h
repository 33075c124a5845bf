#pragma once
// One run of the installed video extractor program for a page address: started with an argument
// vector, bounded in time and output, its single JSON document parsed (never evaluated).
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "download/RequestHeaders.h"

namespace download {

struct ExtractorResult {
  bool Ok = false;
  QString MediaAddress;  // http or https only
  QString Extension;     // as the extractor names it: "mp4", "flv", "webm"...
  QString Title;
  RequestHeaders Headers;  // what the media address needs sent with it
  QString Reason;          // why there is no media address
  bool OwnError = false;   // the extractor ran and ended with an error message of its own
};

// The arguments for one progressive file holding video and audio, MP4 preferred, described as
// one JSON document. "--" ends the options, so the address is never read as one.
QStringList ExtractorArguments(const QString& pageAddress);

// Reads the extractor's JSON document (a playlist gives its first entry).
ExtractorResult ParseExtractorOutput(const QByteArray& output);

// Whether a header named by the extractor may go into a request: a plain token name, a value
// without line breaks, and not one of the headers the transfer itself manages.
bool IsSafeRequestHeader(const QByteArray& name, const QByteArray& value);

class ExtractorRun : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kMaxOutput = 32 * 1024 * 1024;

  ExtractorRun(QString program, QString pageAddress, int timeoutMs, QObject* parent = nullptr);
  ~ExtractorRun() override;

  // Options put before the extractor's own (which runtime it uses).
  void setLeadingArguments(QStringList arguments) { leadingArguments_ = std::move(arguments); }

  // Starts the program; `finished` follows exactly once, never from inside start().
  void start();

 signals:
  void finished(const download::ExtractorResult& result);

 private:
  void finish(ExtractorResult result);

  QString program_;
  QString pageAddress_;
  QStringList leadingArguments_;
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
