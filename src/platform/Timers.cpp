#include "platform/Timers.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <vector>

namespace platform {

namespace {
struct Pending {
  const void* key;
  std::function<void()> work;
};

// Touched on the user-interface thread only.
int holds = 0;
bool flushPosted = false;
std::vector<Pending>& pending() {
  static std::vector<Pending> list;
  return list;
}

bool onMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Runs the pending work in order until it is done or a new hold begins (the rest then waits for
// that hold's end). One at a time, so that work may drop a later timer's run.
void runPending() {
  flushPosted = false;
  while (holds == 0 && !pending().empty()) {
    Pending next = std::move(pending().front());
    pending().erase(pending().begin());
    next.work();
  }
}
}  // namespace

HoldTimers::HoldTimers() { ++holds; }

HoldTimers::~HoldTimers() {
  if (--holds > 0 || pending().empty() || flushPosted) return;
  // Not here: the caller's operation goes on after its wait; the held work runs once the program
  // is back in its event loop.
  flushPosted = true;
  QMetaObject::invokeMethod(QCoreApplication::instance(), &runPending, Qt::QueuedConnection);
}

bool TimersHeld() { return holds > 0; }

void RunOrHold(const void* key, std::function<void()> work) {
  if (holds == 0 || !onMainThread()) {
    work();
    return;
  }
  for (const Pending& p : pending())
    if (p.key == key) return;
  pending().push_back({key, std::move(work)});
}

void DropHeld(const void* key) {
  if (!onMainThread()) return;
  auto& list = pending();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->key == key) {
      list.erase(it);
      return;
    }
}

void ConnectHeld(QTimer& timer, QObject* context, std::function<void()> work) {
  QObject::connect(&timer, &QTimer::timeout, context, [t = &timer, work = std::move(work)] {
    RunOrHold(t, [guard = QPointer<QTimer>(t), work] {
      if (guard && guard->isActive()) work();
    });
  });
}

}  // namespace platform
