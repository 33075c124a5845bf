/*
 * Decides when the user is asked to install or replace the extractor, and lets the waiting GO
 * continue afterwards. Both callback entries go through look(), which runs one asynchronous
 * lookup, applies a decision to what was found and then calls the callbacks. looked_ limits the
 * check before a resolution to one, asked_ silences further offers, and looking_ makes calls that
 * arrive meanwhile queue in waiting_.
 */
#include "helpers/HelperCheck.h"

#include <QEventLoop>

#include "platform/ProfileFile.h"

namespace helpers {
namespace {

bool waitFor(const std::function<void(HelperCheck::Done)>& start) {
  QEventLoop loop;
  bool result = false;
  bool finished = false;
  start([&](bool installed) {
    result = installed;
    finished = true;
    loop.quit();
  });
  // The callback may already have run inside start(), when nothing is looked up. A quit() before
  // exec() has no effect, so entering the loop then would wait for an answer that has already
  // come.
  if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
  return result;
}

}  // namespace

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
    : prompts_(prompts), hooks_(std::move(hooks)), context_(std::make_unique<QObject>()) {}

HelperCheck::~HelperCheck() = default;

bool HelperCheck::enabled() {
  return !asked_ && AutoCheckEnabled(hooks_.iniPath ? hooks_.iniPath() : QString());
}

void HelperCheck::look(std::function<bool(const Helpers&)> decide, Done done) {
  looking_ = true;
  FindHelpers(context_.get(), hooks_.versionTimeoutMs, [this, decide, done](const Helpers& found) {
    const bool installed = decide(found);
    // Lowered only after decide(), so a call that arrives while the question or the update is open
    // queues up instead of starting a second lookup.
    looking_ = false;
    std::vector<Done> waiting;
    // Emptied before the callbacks run, because one of them may call back into this object. The
    // queued callers get false; only the one that began the lookup learns of an install.
    waiting.swap(waiting_);
    done(installed);
    for (const Done& next : waiting) next(false);
  });
}

void HelperCheck::BeforeFirstResolution(Done done) {
  if (looking_) {
    waiting_.push_back(std::move(done));
    return;
  }
  if (looked_ || !enabled()) {
    looked_ = true;
    done(false);
    return;
  }
  looked_ = true;
  look([this](const Helpers& found) { return offerIfDue(found); }, std::move(done));
}

bool HelperCheck::offerIfDue(const Helpers& found) {
  const bool runtimeFound = !found.JsRuntime.Kind.isEmpty();
  if (found.Extractor.isEmpty()) return offer(MissingQuestion(), runtimeFound);
  const QDate today = hooks_.today ? hooks_.today() : QDate::currentDate();
  // An extractor that does not say its version is treated as current: it may be a build of
  // its own that an update would replace.
  if (IsOutOfDate(found.ExtractorVersion, today))
    return offer(OutOfDateQuestion(ExtractorVersionText(found.ExtractorVersion)), runtimeFound);
  return false;
}

void HelperCheck::AfterExtractorError(Done done) {
  // Set here too, so that a later BeforeFirstResolution() does not look again once an error has
  // been dealt with.
  looked_ = true;
  if (looking_) {
    waiting_.push_back(std::move(done));
    return;
  }
  if (!enabled()) {
    done(false);
    return;
  }
  look(
      [this](const Helpers& found) {
        if (found.Extractor.isEmpty()) return false;
        // Age is not tested here: the error is reason enough to ask, whatever the version. One
        // that cannot be read shows as "?".
        const QString version = found.ExtractorVersion.isNull()
                                    ? QString("?")
                                    : ExtractorVersionText(found.ExtractorVersion);
        return offer(OutOfDateQuestion(version), !found.JsRuntime.Kind.isEmpty());
      },
      std::move(done));
}

bool HelperCheck::BeforeFirstResolution() {
  return waitFor([this](Done done) { BeforeFirstResolution(std::move(done)); });
}

bool HelperCheck::offer(const QString& question, bool runtimeFound) {
  // Set before the question opens, so a declined offer counts as well.
  asked_ = true;
  if (!prompts_.Confirm(question) || !hooks_.update) return false;
  const UpdateOutcome outcome = hooks_.update(runtimeFound);
  // A failure names its step; an extractor found current says so, as the GO is not retried.
  if ((!outcome.Ok && !outcome.Cancelled) || (outcome.Ok && !outcome.Changed))
    prompts_.ShowMessage(outcome.Message);
  return outcome.Ok && outcome.Changed;
}

}  // namespace helpers
