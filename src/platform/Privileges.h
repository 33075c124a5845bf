#pragma once
// Who the program runs as.
#include <unistd.h>

namespace platform {

inline bool RunningAsRoot() { return ::geteuid() == 0; }

}  // namespace platform
