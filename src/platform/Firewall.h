#pragma once

namespace platform {

// Linux desktops have no per-program firewall authorisation: nothing to do, reports false.
inline bool FirewallAuthorize() { return false; }

}  // namespace platform
