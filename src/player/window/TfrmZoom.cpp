/*
 * Builds a small fixed-size dialog, a slider above a check box, and passes slider changes on to
 * the onZoom callback. The widgets themselves hold the state, so a drag by the user and a setValue
 * from code take the same path.
 */
#include "player/window/TfrmZoom.h"

#include <QCheckBox>
#include <QSlider>
#include <QVBoxLayout>

namespace player {

TfrmZoom::TfrmZoom(QWidget* parent) : QDialog(parent) {
  setObjectName("frmZoom");
  setWindowTitle(QStringLiteral("Pan and scan"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(277, 56);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName("Slider1");
  slider_->setRange(0, 99);
  slider_->setSingleStep(1);
  slider_->setPageStep(1);
  slider_->setValue(0);
  slider_->setFocusPolicy(Qt::NoFocus);
  slider_->setAccessibleName(QStringLiteral("Zoom"));
  checkBox_ = new QCheckBox(QStringLiteral("Remember position for each file in playlist"), this);
  checkBox_->setObjectName("CheckBox1");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->setSpacing(2);
  layout->addWidget(slider_);
  layout->addWidget(checkBox_);
  connect(slider_, &QSlider::valueChanged, this, &TfrmZoom::Slider1Change);
}

bool TfrmZoom::remember() const { return checkBox_->isChecked(); }
int TfrmZoom::value() const { return slider_->value(); }
// QSlider clamps to its range, so 150 becomes 99, and it signals only real changes: setting the
// current value again does not reach onZoom.
void TfrmZoom::setValue(int value) { slider_->setValue(value); }

void TfrmZoom::Slider1Change(int value) {
  // Calling an empty std::function would throw, so onZoom may stay unset.
  if (onZoom) onZoom(value);
}

}  // namespace player
