#pragma once
// A text link of the top bar: hand cursor, underlined while the pointer is over it.
#include <QLabel>

namespace shell {

class LinkLabel : public QLabel {
  Q_OBJECT
 public:
  LinkLabel(const QString& text, const QString& hint, QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void enterEvent(QEnterEvent* e) override;  // MouseEnter
  void leaveEvent(QEvent* e) override;       // MouseLeave
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void setUnderline(bool on);
};

}  // namespace shell
