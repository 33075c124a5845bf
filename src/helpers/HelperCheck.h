#pragma once
// The offer to update the extractor, at most once per run: at the first GO that resolves an
// address when the extractor is missing or older than 60 days, or after a resolution in which
// the extractor ended with an error of its own. [Helpers] AutoCheck=0 turns the offer off.
#include <QDate>
#include <QString>
#include <functional>

#include "helpers/HelperUpdater.h"
#include "helpers/HelperVersions.h"
#include "shell/Prompts.h"

namespace helpers {

QString OutOfDateQuestion(const QString& version);
QString MissingQuestion();
// [Helpers] AutoCheck: on unless "0".
bool AutoCheckEnabled(const QString& iniPath);

struct CheckHooks {
  std::function<QString()> iniPath;
  // Runs the update (with its progress dialog); `runtimeFound`: a suitable runtime is there.
  std::function<UpdateOutcome(bool runtimeFound)> update;
  std::function<QDate()> today;  // null: the current date
  int versionTimeoutMs = 10000;
};

class HelperCheck {
 public:
  HelperCheck(shell::Prompts& prompts, CheckHooks hooks);

  // Before the first resolution of a run. True when a helper was installed.
  bool BeforeFirstResolution();
  // After a resolution that failed because the extractor reported an error. True when a helper
  // was installed (the GO is worth trying again).
  bool AfterExtractorError();

  bool Asked() const { return asked_; }

 private:
  bool enabled();
  bool offer(const QString& question, bool runtimeFound);

  shell::Prompts& prompts_;
  CheckHooks hooks_;
  bool looked_ = false;
  bool asked_ = false;
};

}  // namespace helpers
