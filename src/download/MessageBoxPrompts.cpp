#include "download/MessageBoxPrompts.h"

#include <QApplication>
#include <QMessageBox>

namespace download {

void MessageBoxPrompts::ShowMessage(const QString& text) {
  QMessageBox::information(parent_(), QApplication::applicationName(), text, QMessageBox::Ok);
}

bool MessageBoxPrompts::Confirm(const QString& text) {
  return QMessageBox::question(parent_(), "Confirm", text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace download
