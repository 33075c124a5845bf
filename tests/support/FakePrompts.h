#pragma once
// Prompts that a test answers: messages and questions are collected, questions get `answer`.
#include <QStringList>

#include "shell/Prompts.h"

namespace rktest {

struct FakePrompts : shell::Prompts {
  QStringList messages;
  QStringList questions;
  bool answer = true;
  void ShowMessage(const QString& text) override { messages << text; }
  bool Confirm(const QString& text) override {
    questions << text;
    return answer;
  }
};

}  // namespace rktest
