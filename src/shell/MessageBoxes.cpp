/*
 * Sets the application's name and icon, and wraps the plain-text box in an information and a
 * question form under one caption.
 */
#include "shell/MessageBoxes.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include "shell/PlainMessageBox.h"

namespace shell {

void SetProgramIdentity() {
  QApplication::setApplicationName("Reelkeep");
  QApplication::setWindowIcon(QIcon(":/shell/icon.svg"));
}

void ShowMessageBox(QWidget* parent, const QString& text) {
  PlainMessageBox(parent, QMessageBox::Information, kProgramCaption, text);
}

bool AskYesNo(QWidget* parent, const QString& text) {
  // Any result other than Yes counts as a refusal.
  return PlainMessageBox(parent, QMessageBox::Question, kProgramCaption, text,
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace shell
