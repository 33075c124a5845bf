#pragma once
// Version texts of the helper programs: the extractor's date versions (YYYY.MM.DD[.N]) and the
// JavaScript runtimes' "deno 2.5.6 (...)" and "v20.11.0" answers to --version.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVersionNumber>

namespace helpers {

// The extractor's version from its --version output; null when the output is not a date version.
QVersionNumber ParseExtractorVersion(const QByteArray& output);
// The version as the extractor writes it: "2023.03.04", "2025.11.12.1".
QString ExtractorVersionText(const QVersionNumber& version);
// The date an extractor version names; invalid for a null version.
QDate ExtractorDate(const QVersionNumber& version);

// An extractor more than this many days older than today is out of date: the offer at GO asks
// to update it, and an update does not install it.
inline constexpr int kExtractorMaxAgeDays = 60;
bool IsOutOfDate(const QVersionNumber& extractorVersion, const QDate& today);

// The first extractor version that knows --js-runtimes.
QVersionNumber FirstVersionWithRuntimeOption();

// "deno 2.5.6 (stable, ...)" -> 2.5.6; null when the text is not a deno version.
QVersionNumber ParseDenoVersion(const QByteArray& output);
// "v20.11.0" -> 20.11.0; null when the text is not a node version.
QVersionNumber ParseNodeVersion(const QByteArray& output);

// Whether a runtime of this kind and version can run the extractor's scripts.
bool IsSuitableRuntime(const QString& kind, const QVersionNumber& version);

}  // namespace helpers
