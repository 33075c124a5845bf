/*
 * Forwards prompts to the shared message boxes, asking for the parent window anew at each call.
 */
#include "shell/MessageBoxPrompts.h"

#include "shell/MessageBoxes.h"

namespace shell {

void MessageBoxPrompts::ShowMessage(const QString& text) { ShowMessageBox(parent_(), text); }

bool MessageBoxPrompts::Confirm(const QString& text) { return AskYesNo(parent_(), text); }

}  // namespace shell
