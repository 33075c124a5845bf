/*
 * Shows the download prompts as message boxes, calling parent_ anew for the parent of each one.
 */
#include "download/MessageBoxPrompts.h"

#include "shell/MessageBoxes.h"

namespace download {

void MessageBoxPrompts::ShowMessage(const QString& text) { shell::ShowMessageBox(parent_(), text); }

bool MessageBoxPrompts::Confirm(const QString& text) { return shell::AskYesNo(parent_(), text); }

}  // namespace download
