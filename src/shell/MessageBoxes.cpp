#include "shell/MessageBoxes.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

namespace shell {

void SetProgramIdentity() {
  QApplication::setApplicationName("Reelkeep");
  QApplication::setWindowIcon(QIcon(":/shell/icon.svg"));
}

void ShowMessageBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Information, kProgramCaption, text, QMessageBox::Ok, parent);
  box.exec();
}

bool AskYesNo(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, kProgramCaption, text, QMessageBox::Yes | QMessageBox::No,
                  parent);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace shell
