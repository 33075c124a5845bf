/*
 * Builds the launch data for two installers from one work folder: the program path, its argument
 * vector and its window mode. The returned order is the order of the runs.
 */
#include "codecsetup/InstallerRuns.h"

#include <filesystem>

namespace codecsetup {
namespace {
constexpr char kSeparator = std::filesystem::path::preferred_separator;

// Adds a separator only when the folder lacks one, so the root folder does not yield a doubled
// slash.
std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == kSeparator) return folder + name;
  return folder + kSeparator + name;
}
}  // namespace

std::vector<std::string> InstallerArguments(const std::string& program,
                                            const std::string& answerFile) {
  // The answer file is named relative to the working folder, which LaunchAndWait sets to the
  // installer's own folder.
  return {program, "/verysilent", "/norestart",
          std::string("/LoadInf=.") + kSeparator + answerFile};
}

// On Linux "/a/b.exe" gives "/a" and "b.exe" gives ".". For "/b.exe" the separator itself is kept,
// as cutting it would leave an empty folder name.
std::string FolderPart(const std::string& path) {
  const auto cut = path.rfind(kSeparator);
  if (cut == std::string::npos) return ".";
  if (cut == 0) return std::string(1, kSeparator);
  return path.substr(0, cut);
}

std::vector<InstallerRun> InstallerRuns(const std::string& workFolder) {
  const std::string standard = Join(workFolder, "klcodec_standard.exe");
  const std::string alternative = Join(workFolder, "real_alternative.exe");
  return {
      {standard, InstallerArguments(standard, "klcp_standard_unattended.ini"), WindowMode::Hidden},
      {alternative, InstallerArguments(alternative, "real_alternative_unattended.ini"),
       WindowMode::ShownNormally},
  };
}

}  // namespace codecsetup
