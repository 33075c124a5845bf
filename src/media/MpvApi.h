#pragma once
// libmpv's functions, loaded when the first core is made instead of linked: libmpv brings some
// 180 libraries with it, and a program linked to it loads them all at every start and looks up
// every later symbol among them, though most sessions of the main program never preview a clip.
#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

namespace media {

struct MpvApi {
  decltype(&::mpv_create) create = nullptr;
  decltype(&::mpv_initialize) initialize = nullptr;
  decltype(&::mpv_terminate_destroy) terminate_destroy = nullptr;
  decltype(&::mpv_set_option_string) set_option_string = nullptr;
  decltype(&::mpv_observe_property) observe_property = nullptr;
  decltype(&::mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
  decltype(&::mpv_wait_event) wait_event = nullptr;
  decltype(&::mpv_command_async) command_async = nullptr;
  decltype(&::mpv_command_ret) command_ret = nullptr;
  decltype(&::mpv_free_node_contents) free_node_contents = nullptr;
  decltype(&::mpv_set_property_async) set_property_async = nullptr;
  decltype(&::mpv_get_property) get_property = nullptr;
  decltype(&::mpv_render_context_create) render_context_create = nullptr;
  decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback = nullptr;
  decltype(&::mpv_render_context_update) render_context_update = nullptr;
  decltype(&::mpv_render_context_render) render_context_render = nullptr;
  decltype(&::mpv_render_context_free) render_context_free = nullptr;
};

// The library's functions, or null when libmpv cannot be loaded. Loads once; any thread.
const MpvApi* Mpv();

// Starts loading the library on a thread of its own, for a program that plays at once: its
// user-interface thread sets up the window meanwhile.
void PreloadMpv();

}  // namespace media
