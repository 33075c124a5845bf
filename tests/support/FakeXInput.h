#pragma once
// Pointer input as the X server delivers it (the XTEST extension): the window that receives a
// click is the one X finds under the pointer, not the widget a Qt event was sent to. libX11 and
// libXtst are loaded at run time (the browser engine's packages bring them), so no headers are
// needed.
#include <dlfcn.h>

#include <QPoint>
#include <QTest>

namespace rktest {

class FakeXInput {
 public:
  FakeXInput() {
    x11_ = dlopen("libX11.so.6", RTLD_NOW);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11_ || !xtst_) return;
    auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11_, "XOpenDisplay"));
    flush_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XFlush"));
    close_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XCloseDisplay"));
    motion_ = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(
        dlsym(xtst_, "XTestFakeMotionEvent"));
    button_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(
        dlsym(xtst_, "XTestFakeButtonEvent"));
    if (open && flush_ && close_ && motion_ && button_) display_ = open(nullptr);
  }
  ~FakeXInput() {
    if (display_) close_(display_);
    if (xtst_) dlclose(xtst_);
    if (x11_) dlclose(x11_);
  }
  FakeXInput(const FakeXInput&) = delete;
  FakeXInput& operator=(const FakeXInput&) = delete;

  bool isValid() const { return display_ != nullptr; }

  // Clicks `button` (1 left, 3 right) `times` times at `global`, a point of the root window.
  void click(QPoint global, unsigned button, int times = 1) {
    motion_(display_, -1, global.x(), global.y(), 0);
    flush_(display_);
    QTest::qWait(50);
    for (int i = 0; i < times; ++i) {
      button_(display_, button, 1, 0);
      button_(display_, button, 0, 0);
      flush_(display_);
      QTest::qWait(40);
    }
  }

 private:
  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  void* display_ = nullptr;
  int (*flush_)(void*) = nullptr;
  int (*close_)(void*) = nullptr;
  int (*motion_)(void*, int, int, int, unsigned long) = nullptr;
  int (*button_)(void*, unsigned, int, unsigned long) = nullptr;
};

}  // namespace rktest
