#pragma once
// "You can Cancel Download at any time, if you want": one line whose middle is a link.
#include <QLabel>
#include <QWidget>

namespace download {

class CancelLink : public QLabel {
  Q_OBJECT
 public:
  explicit CancelLink(QWidget* parent = nullptr);
 signals:
  void clicked();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void setUnderline(bool on);
};

class CancelNotice : public QWidget {
  Q_OBJECT
 public:
  explicit CancelNotice(QWidget* parent = nullptr);
  CancelLink* link() const { return link_; }

 private:
  CancelLink* link_;
};

}  // namespace download
