#pragma once
// The pan-and-scan window: a slider for the digital zoom (0..99) and whether to keep it for
// every file. Its values live only while the program runs.
#include <QDialog>
#include <functional>

class QCheckBox;
class QSlider;

namespace player {

class TfrmZoom : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmZoom(QWidget* parent);

  QSlider* slider() const { return slider_; }
  QCheckBox* rememberBox() const { return checkBox_; }
  bool remember() const;
  int value() const;
  void setValue(int value);

  // Slider1Change: called with the slider value whenever it changes.
  std::function<void(int)> onZoom;

 private:
  void Slider1Change(int value);
  QSlider* slider_;
  QCheckBox* checkBox_;
};

}  // namespace player
