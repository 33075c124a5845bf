#pragma once
// The Ringtone and Edit panels show their options and texts; their work comes with their own
// controllers.
#include "shell/PanelController.h"

namespace app {

class RingtonePanel : public shell::PanelController {
  Q_OBJECT
 public:
  using PanelController::PanelController;
  void populate(QWidget* workArea, QWidget* optionsPanel) override;
  void go() override {}
};

class EditPanel : public shell::PanelController {
  Q_OBJECT
 public:
  using PanelController::PanelController;
  void populate(QWidget* workArea, QWidget* optionsPanel) override;
  void go() override {}
};

}  // namespace app
