#pragma once
// `--update-helpers` of reelkeep and reelkeep-resolver: the same verified update as the
// window's, from a terminal or a timer, without a display. Prints its steps and the outcome.
#include <QString>

namespace helpers {

inline constexpr const char* kUpdateHelpersOption = "--update-helpers";

// Whether the command line asks for the update (looked at before any application object).
bool WantsHelperUpdate(int argc, char** argv);

// Runs the update under a QCoreApplication; 0 when it succeeded, 1 otherwise.
int RunUpdateCommand(const QString& programName);

}  // namespace helpers
