#pragma once
// Services for a main window in tests: the process is never ended, no folder dialog opens, and
// messages are collected instead of shown.
#include <QStringList>

#include "shell/TForm1.h"

namespace rktest {

inline shell::TForm1::Services QuietServices(QStringList* messages = nullptr) {
  shell::TForm1::Services s;
  s.terminate = [] {};
  s.browseForFolder = [](const QString&, QString*) { return false; };
  s.showMessage = [messages](const QString& m) {
    if (messages) *messages << m;
  };
  return s;
}

}  // namespace rktest
