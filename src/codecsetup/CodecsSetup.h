#pragma once
// The launcher's whole run: both installers from the current folder, one after the other.

namespace codecsetup {

// Starts both installers found in the current folder, each waited for; a missing or failing
// installer does not stop the next one. Returns the launcher's exit code, always 0.
int FormCreate();

}  // namespace codecsetup
