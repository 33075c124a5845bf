#pragma once
// Reads the font configuration on a thread of its own while the display connection is made:
// the window's first measured text would otherwise wait for it (3 to 5 ms).
#include <thread>

namespace platform {

class FontConfigWarmup {
 public:
  FontConfigWarmup();
  ~FontConfigWarmup() { wait(); }
  FontConfigWarmup(const FontConfigWarmup&) = delete;
  FontConfigWarmup& operator=(const FontConfigWarmup&) = delete;

  // Before the first font is used.
  void wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace platform
