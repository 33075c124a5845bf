#pragma once
// SIGTERM and SIGINT delivered as a call on the event loop's thread, so that a service can end
// gently (a system manager's stop, Ctrl+C) instead of dying in the middle of its requests.
#include <QObject>
#include <functional>

namespace platform {

// `handler` runs on `context`'s thread for each SIGTERM or SIGINT that arrives. One per process.
void OnTerminationSignal(QObject* context, std::function<void(int signal)> handler);

}  // namespace platform
