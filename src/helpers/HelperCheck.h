#pragma once
// The offer to update the extractor, at most once per run: at the first GO that resolves an
// address when the extractor is missing or older than 60 days, or after a resolution in which
// the extractor ended with an error of its own. [Helpers] AutoCheck=0 turns the offer off.
// The helpers are looked up without holding the window: the GO goes on in a callback.
#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "helpers/HelperLookup.h"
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
  // `installed`: a helper was installed, so a GO is worth trying (again).
  using Done = std::function<void(bool installed)>;

  HelperCheck(shell::Prompts& prompts, CheckHooks hooks);
  ~HelperCheck();

  // Before the first resolution of a run. `done` follows the lookup and the offer; it is called
  // at once when nothing is to be looked up. A call while a lookup runs waits for it, in order.
  void BeforeFirstResolution(Done done);
  // After a resolution that failed because the extractor reported an error.
  void AfterExtractorError(Done done);

  // The same, waiting with the window painting but taking no input: for callers that cannot yet
  // go on in a callback.
  bool BeforeFirstResolution();

  bool Asked() const { return asked_; }
  // A lookup is running.
  bool Busy() const { return looking_; }

 private:
  bool enabled();
  void look(std::function<bool(const Helpers&)> decide, Done done);
  bool offer(const QString& question, bool runtimeFound);
  bool offerIfDue(const Helpers& found);

  shell::Prompts& prompts_;
  CheckHooks hooks_;
  std::unique_ptr<QObject> context_;  // receives the lookup's answers; gone with this object
  bool looked_ = false;
  bool asked_ = false;
  bool looking_ = false;
  std::vector<Done> waiting_;  // GOs pressed while a lookup ran
};

}  // namespace helpers
