#pragma once
// Prompts shown as message boxes over the main window.
#include <functional>

#include "shell/Prompts.h"

class QWidget;

namespace shell {

class MessageBoxPrompts : public Prompts {
 public:
  explicit MessageBoxPrompts(std::function<QWidget*()> parent) : parent_(std::move(parent)) {}
  void ShowMessage(const QString& text) override;
  bool Confirm(const QString& text) override;

 private:
  std::function<QWidget*()> parent_;
};

}  // namespace shell
