#pragma once
// The Ringtone panel shows its options and texts; its work comes with its own controller.
#include "shell/PanelController.h"

namespace app {

class RingtonePanel : public shell::PanelController {
  Q_OBJECT
 public:
  using PanelController::PanelController;
  void populate(QWidget* workArea, QWidget* optionsPanel) override;
  void go() override {}
};

}  // namespace app
