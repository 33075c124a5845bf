#pragma once
// The two unattended installer runs of the codec setup launcher, as plain data: which program
// starts, with which argument vector, in which window mode. No process is started here.
#include <string>
#include <vector>

namespace codecsetup {

// How the started program's window should appear. A Linux program started without a terminal
// has no window to hide or show; LaunchAndWait maps the mode onto the child's standard streams.
enum class WindowMode { Hidden, ShownNormally };

struct InstallerRun {
  std::string program;                 // absolute or work-folder-based path of the installer
  std::vector<std::string> arguments;  // full argument vector, arguments[0] is the program path
  WindowMode mode;
};

// The argument vector an installer receives: its own path, then "/verysilent", "/norestart"
// and "/LoadInf=" followed by the answer file relative to the installer's working folder.
std::vector<std::string> InstallerArguments(const std::string& program,
                                            const std::string& answerFile);

// The folder part of a program path (without the trailing separator); "." for a bare name.
std::string FolderPart(const std::string& path);

// Both runs for work folder W, in the order they must run.
std::vector<InstallerRun> InstallerRuns(const std::string& workFolder);

}  // namespace codecsetup
