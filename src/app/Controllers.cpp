/*
 * Turns a panel mode into a newly made controller that the caller owns; each one is built on the
 * same host reference.
 */
#include "app/Controllers.h"

#include "convert/ConvertController.h"
#include "download/DownloadController.h"
#include "edit/EditController.h"
#include "ringtone/RingtoneController.h"
#include "web/WebController.h"

namespace app {

std::unique_ptr<shell::PanelController> MakeController(shell::Mode mode, shell::PanelHost& host) {
  switch (mode) {
    case shell::Mode::Download:
      return std::make_unique<download::DownloadController>(host);
    case shell::Mode::Convert:
      return std::make_unique<convert::ConvertController>(host);
    case shell::Mode::Ringtone:
      return std::make_unique<ringtone::RingtoneController>(host);
    case shell::Mode::Edit:
      return std::make_unique<edit::EditController>(host);
    case shell::Mode::None:  // the web panel
      return std::make_unique<web::WebController>(host);
  }
  // Reached only for a value that no case names. Without a default label, compilers can warn when
  // an enumerator is added.
  return nullptr;
}

}  // namespace app
