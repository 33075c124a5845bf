#include "codecsetup/CodecsSetup.h"

#include <filesystem>
#include <system_error>

#include "codecsetup/InstallerRuns.h"
#include "codecsetup/LaunchAndWait.h"

namespace codecsetup {

int FormCreate() {
  std::error_code error;
  std::string workFolder = std::filesystem::current_path(error).string();
  // Without a known name, "." still means the folder the launcher was started in.
  if (error || workFolder.empty()) workFolder = ".";

  // The result of each start is not needed: the second installer runs whatever the first did.
  for (const InstallerRun& run : InstallerRuns(workFolder))
    LaunchAndWait(run.program, run.arguments, run.mode);
  return 0;
}

}  // namespace codecsetup
