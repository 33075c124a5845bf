#pragma once
#include <memory>

#include "shell/PanelController.h"

namespace app {

// The controller of each panel of the main window.
std::unique_ptr<shell::PanelController> MakeController(shell::Mode mode, shell::PanelHost& host);

}  // namespace app
