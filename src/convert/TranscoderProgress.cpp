#include "convert/TranscoderProgress.h"

#include <QList>

namespace convert {

void ProgressReport::feed(const QByteArray& bytes) {
  pending_ += bytes;
  for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
    line(pending_.left(end).trimmed());
    pending_.remove(0, end + 1);
  }
}

void ProgressReport::line(const QByteArray& line) {
  const qsizetype eq = line.indexOf('=');
  if (eq <= 0) return;
  const QByteArray key = line.left(eq);
  const QByteArray value = line.mid(eq + 1);
  if (key == "progress") {
    if (value == "end") ended_ = true;
    return;
  }
  // Both keys count in microseconds ("out_time_ms" is misnamed by the tool); "N/A" before the
  // first frame.
  if (key != "out_time_us" && key != "out_time_ms") return;
  bool ok = false;
  const qint64 us = value.toLongLong(&ok);
  // The bar never goes back: a time that does (a stream with odd timestamps, a hostile tool) is
  // not followed.
  if (ok && us >= 0) positionMs_ = qMax(positionMs_, us / 1000);
}

QString ProgressText(int percent, qint64 leftMs) {
  const QString done = QString::number(percent) + QLatin1Char('%');
  if (leftMs < 0) return done;
  const qint64 s = (leftMs + 500) / 1000;
  const QString left =
      s >= 3600 ? QStringLiteral("%1:%2:%3")
                      .arg(s / 3600)
                      .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                      .arg(s % 60, 2, 10, QLatin1Char('0'))
                : QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
  return done + QStringLiteral(" \u00b7 ") + left + QStringLiteral(" left");
}

}  // namespace convert
