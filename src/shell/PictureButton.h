#pragma once
// A picture button drawn from one of our SVG pictures; lighter under the mouse, shifted when held.
#include <QAbstractButton>
#include <QSvgRenderer>

namespace shell {

class PictureButton : public QAbstractButton {
  Q_OBJECT
 public:
  // `hint` becomes the tool tip and the accessible name.
  PictureButton(const QString& svgResource, const QString& hint, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  QSvgRenderer renderer_;
  bool hover_ = false;
};

}  // namespace shell
