/*
 * Turns a signal into an ordinary call: onSignal writes the signal number as one byte into a
 * socket pair, and a notifier on the other end reads it in the event loop and passes it to the
 * handler.
 */
#include "platform/Signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace platform {
namespace {

int writeEnd = -1;

// Only async-signal-safe work here: one byte down the pipe.
void onSignal(int signal) {
  const char byte = char(signal);
  [[maybe_unused]] const ssize_t n = ::write(writeEnd, &byte, 1);
}

}  // namespace

void OnTerminationSignal(QObject* context, std::function<void(int)> handler) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) return;
  // Set before sigaction installs onSignal, which writes to this descriptor.
  writeEnd = fds[0];
  auto* notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, context);
  QObject::connect(notifier, &QSocketNotifier::activated, context,
                   [fd = fds[1], handler = std::move(handler)] {
                     // The socket is non-blocking, so the loop drains the waiting bytes and then
                     // ends instead of stalling the event loop.
                     char byte = 0;
                     while (::read(fd, &byte, 1) == 1) handler(int(byte));
                   });
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace platform
