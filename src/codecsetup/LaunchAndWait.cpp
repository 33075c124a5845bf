#include "codecsetup/LaunchAndWait.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace codecsetup {
namespace {

// Owns a posix_spawn_file_actions_t for the length of one start.
class FileActions {
 public:
  FileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~FileActions() {
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }
  void check(int result) { ok_ = ok_ && result == 0; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_ = false;
};

}  // namespace

bool LaunchAndWait(const std::string& program, const std::vector<std::string>& arguments,
                   WindowMode mode) {
  FileActions actions;
  if (!actions.ok()) return false;
  actions.check(
      posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0));
  if (mode == WindowMode::Hidden) {
    for (int fd : {STDOUT_FILENO, STDERR_FILENO})
      actions.check(posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/null", O_WRONLY, 0));
  }
  // The installer gets no other descriptor of the launcher.
  actions.check(posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1));
  actions.check(posix_spawn_file_actions_addchdir_np(actions.get(), FolderPart(program).c_str()));
  if (!actions.ok()) return false;

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // posix_spawn (not posix_spawnp): the path is used as given, no PATH search.
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ) != 0)
    return false;

  // Only an interrupted wait is retried; a wait that fails otherwise ends the wait.
  int status = 0;
  while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
  }
  return true;
}

}  // namespace codecsetup
