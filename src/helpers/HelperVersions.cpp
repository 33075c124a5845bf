/*
 * Turns what the helper programs print for --version into QVersionNumber values and judges them by
 * age or by a minimum. Extractor versions are dates, so ExtractorDate serves both to validate a
 * parsed version and to measure its age. Runtime versions are compared with a lowest accepted
 * version for their kind. Text that does not match becomes a null version, and both judgements
 * answer false for it.
 */
#include "helpers/HelperVersions.h"

#include <QRegularExpression>

namespace helpers {

QVersionNumber ParseExtractorVersion(const QByteArray& output) {
  static const QRegularExpression pattern(R"(^(\d{4})\.(\d{2})\.(\d{2})(?:\.(\d+))?$)");
  const QString first = QString::fromUtf8(output).trimmed().section('\n', 0, 0).trimmed();
  const QRegularExpressionMatch m = pattern.match(first);
  if (!m.hasMatch()) return {};
  const QVersionNumber v = QVersionNumber::fromString(first);
  // The pattern checks digits only, so "2025.13.40" gets this far; QDate refuses it and the result
  // is null.
  return ExtractorDate(v).isValid() ? v : QVersionNumber();
}

QString ExtractorVersionText(const QVersionNumber& version) {
  if (version.segmentCount() < 3) return version.toString();
  // QVersionNumber keeps numbers, not text: "2023.03.04" is held as 2023, 3, 4, and the padding
  // brings the zeros back.
  QString text = QString("%1.%2.%3")
                     .arg(version.segmentAt(0), 4, 10, QChar('0'))
                     .arg(version.segmentAt(1), 2, 10, QChar('0'))
                     .arg(version.segmentAt(2), 2, 10, QChar('0'));
  for (qsizetype i = 3; i < version.segmentCount(); ++i)
    text += '.' + QString::number(version.segmentAt(i));
  return text;
}

QDate ExtractorDate(const QVersionNumber& version) {
  if (version.segmentCount() < 3) return {};
  return QDate(version.segmentAt(0), version.segmentAt(1), version.segmentAt(2));
}

bool IsOutOfDate(const QVersionNumber& extractorVersion, const QDate& today) {
  const QDate built = ExtractorDate(extractorVersion);
  // Exactly 60 days is still accepted: a version of 2025.01.01 is out of date from 2025-03-03, day
  // 61. A null version gives false here, so callers must test for null themselves.
  return built.isValid() && built.daysTo(today) > kExtractorMaxAgeDays;
}

QVersionNumber FirstVersionWithRuntimeOption() { return QVersionNumber(2025, 11, 12); }

QVersionNumber ParseDenoVersion(const QByteArray& output) {
  static const QRegularExpression pattern(R"(^deno (\d+\.\d+\.\d+)\b)");
  const QRegularExpressionMatch m = pattern.match(QString::fromUtf8(output).trimmed());
  return m.hasMatch() ? QVersionNumber::fromString(m.captured(1)) : QVersionNumber();
}

QVersionNumber ParseNodeVersion(const QByteArray& output) {
  static const QRegularExpression pattern(R"(^v(\d+\.\d+\.\d+)\s*$)");
  const QRegularExpressionMatch m =
      pattern.match(QString::fromUtf8(output).trimmed().section('\n', 0, 0));
  return m.hasMatch() ? QVersionNumber::fromString(m.captured(1)) : QVersionNumber();
}

bool IsSuitableRuntime(const QString& kind, const QVersionNumber& version) {
  if (version.isNull()) return false;
  if (kind == "deno") return version >= QVersionNumber(2, 3);
  if (kind == "node") return version >= QVersionNumber(20);
  return false;
}

}  // namespace helpers
