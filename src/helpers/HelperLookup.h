#pragma once
// Which video extractor and which JavaScript runtime run. The extractor: RK_EXTRACTOR, then
// Reelkeep's own copy in the helpers folder, then yt-dlp on PATH. The runtime: Reelkeep's own
// deno, then deno 2.3 or newer, then node 20 or newer on PATH. Each program's answer to --version
// is kept for the run (read again when the file changed, as after an update, and after a read
// that failed or timed out), without blocking.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVersionNumber>
#include <functional>

namespace helpers {

inline constexpr const char* kExtractorName = "yt-dlp";
inline constexpr const char* kRuntimeName = "deno";

// <per-user data folder>/Reelkeep/helpers, without a trailing separator.
QString HelpersFolder();
QString OwnExtractorPath();
QString OwnRuntimePath();

// The extractor that runs (no version read); empty when there is none.
QString LocateExtractor();
// The extractor an update replaces: Reelkeep's own copy, else the one on PATH.
QString InstalledExtractor();

struct Runtime {
  QString Kind;  // "deno" or "node"; empty: none suitable
  QString Path;
  QVersionNumber Version;
};

struct Helpers {
  QString Extractor;                // empty: none installed
  QVersionNumber ExtractorVersion;  // null when unknown
  Runtime JsRuntime;
};

// The options that tell the extractor which runtime to use; empty for extractors that predate
// the option, and without a runtime.
QStringList RuntimeArguments(const QVersionNumber& extractorVersion, const Runtime& runtime);

struct ExtractorCommand {
  QString Program;  // empty: no extractor
  QStringList LeadingArguments;
};

// Finds the helpers and calls `done` later on `context`'s thread (never from inside). Each
// --version read is bounded by `timeoutMs`.
void FindHelpers(QObject* context, int timeoutMs, std::function<void(const Helpers&)> done);
// FindHelpers() and wait: for the console command, which has no window to hold.
Helpers FindHelpersAndWait(int timeoutMs);

// The extractor program with the runtime option it understands. Its version is read only when
// a runtime is there to name.
void PrepareExtractorCommand(QObject* context, int timeoutMs,
                             std::function<void(const ExtractorCommand&)> done);

// Reads `program --version` (an answer is kept per file and run, a failure is not); `done` gets
// the output, empty on failure.
void ReadVersionOutput(const QString& program, QObject* context, int timeoutMs,
                       std::function<void(const QByteArray&)> done);

}  // namespace helpers
