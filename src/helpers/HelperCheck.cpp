#include "helpers/HelperCheck.h"

#include "helpers/HelperLookup.h"
#include "helpers/HelperVersions.h"
#include "platform/ProfileFile.h"

namespace helpers {

QString OutOfDateQuestion(const QString& version) {
  return "The video extractor (yt-dlp " + version +
         ") is out of date. Video sites change often, and an old extractor cannot read them. "
         "Download the current version now?";
}

QString MissingQuestion() {
  return "The video extractor (yt-dlp) is not installed. Download it now?";
}

bool AutoCheckEnabled(const QString& iniPath) {
  if (iniPath.isEmpty()) return true;
  return platform::ReadProfileString(iniPath, "Helpers", "AutoCheck", "1").trimmed() != "0";
}

HelperCheck::HelperCheck(shell::Prompts& prompts, CheckHooks hooks)
    : prompts_(prompts), hooks_(std::move(hooks)) {}

bool HelperCheck::enabled() {
  return !asked_ && AutoCheckEnabled(hooks_.iniPath ? hooks_.iniPath() : QString());
}

bool HelperCheck::BeforeFirstResolution() {
  if (looked_) return false;
  looked_ = true;
  if (!enabled()) return false;
  const Helpers found = FindHelpersAndWait(hooks_.versionTimeoutMs);
  const bool runtimeFound = !found.JsRuntime.Kind.isEmpty();
  if (found.Extractor.isEmpty()) return offer(MissingQuestion(), runtimeFound);
  const QDate built = ExtractorDate(found.ExtractorVersion);
  const QDate today = hooks_.today ? hooks_.today() : QDate::currentDate();
  // An extractor that does not say its version is treated as current: it may be a build of
  // its own that an update would replace.
  if (built.isValid() && built.daysTo(today) > kExtractorMaxAgeDays)
    return offer(OutOfDateQuestion(ExtractorVersionText(found.ExtractorVersion)), runtimeFound);
  return false;
}

bool HelperCheck::AfterExtractorError() {
  looked_ = true;
  if (!enabled()) return false;
  const Helpers found = FindHelpersAndWait(hooks_.versionTimeoutMs);
  if (found.Extractor.isEmpty()) return false;
  const QString version =
      found.ExtractorVersion.isNull() ? QString("?") : ExtractorVersionText(found.ExtractorVersion);
  return offer(OutOfDateQuestion(version), !found.JsRuntime.Kind.isEmpty());
}

bool HelperCheck::offer(const QString& question, bool runtimeFound) {
  asked_ = true;
  if (!prompts_.Confirm(question) || !hooks_.update) return false;
  const UpdateOutcome outcome = hooks_.update(runtimeFound);
  // A failure names its step; an extractor found current says so, as the GO is not retried.
  if ((!outcome.Ok && !outcome.Cancelled) || (outcome.Ok && !outcome.Changed))
    prompts_.ShowMessage(outcome.Message);
  return outcome.Ok && outcome.Changed;
}

}  // namespace helpers
