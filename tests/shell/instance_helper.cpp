// A second program for the single-copy tests: tries to become the first copy under a key.
// Exit code 0: it is the first copy; 1: another copy runs. With "crash" it dies while first.
#include <QCoreApplication>
#include <cstdlib>

#include "shell/TMainInstance.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  shell::TMainInstance guard(QString::fromLocal8Bit(argv[1]));
  const bool first = guard.BecomeFirst();
  if (first && argc > 2 && qstrcmp(argv[2], "crash") == 0) std::abort();
  return first ? 0 : 1;
}
