#pragma once
// A message box that shows its text as written. Its texts carry file names, titles and page
// text, which may hold '<', '&' or a tag that a box would otherwise take for markup (and an
// <img> it would load). Header-only, so that the player uses the same box without linking the
// main window's library.
#include <QMessageBox>

namespace shell {

inline QMessageBox::StandardButton PlainMessageBox(
    QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
  QMessageBox box(icon, title, text, buttons, parent);
  box.setTextFormat(Qt::PlainText);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace shell
