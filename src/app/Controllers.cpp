#include "app/Controllers.h"

#include "app/PendingPanels.h"

namespace app {

std::unique_ptr<shell::PanelController> MakeController(shell::Mode mode, shell::PanelHost& host) {
  switch (mode) {
    case shell::Mode::Ringtone:
      return std::make_unique<RingtonePanel>(host);
    case shell::Mode::Edit:
      return std::make_unique<EditPanel>(host);
    default:
      return nullptr;
  }
}

}  // namespace app
