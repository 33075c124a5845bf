#pragma once
// Starts one program without a shell and waits until it has ended.
#include <string>
#include <vector>

#include "codecsetup/InstallerRuns.h"

namespace codecsetup {

// Starts `program` with the argument vector `arguments` (arguments[0] included), the caller's
// environment and the program's own folder as working folder, then waits for it to end.
// Standard input is always /dev/null: the run is unattended and must never wait for a reader.
// Hidden: standard output and error go to /dev/null too. ShownNormally: they are the
// launcher's own, so the program's messages appear where the launcher's would.
// Returns false when the program could not be started, true once it has ended (its exit code
// is not looked at).
bool LaunchAndWait(const std::string& program, const std::vector<std::string>& arguments,
                   WindowMode mode);

}  // namespace codecsetup
