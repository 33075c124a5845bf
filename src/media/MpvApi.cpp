/*
 * Opens libmpv on first use and fills a table of function pointers through which the rest of the
 * media code calls it. The table is handed out complete or not at all: one missing symbol makes
 * Mpv() return null for the rest of the process, so callers must check it before their first call.
 */
#include "media/MpvApi.h"

#include <dlfcn.h>

#include <thread>

namespace media {

namespace {
template <typename F>
bool resolve(void* lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(lib, name));
  return *out != nullptr;
}

const MpvApi* load() {
  // Its own symbol scope: the program's later lookups do not walk libmpv's libraries.
  void* lib = dlopen("libmpv.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!lib) lib = dlopen("libmpv.so", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return nullptr;
  static MpvApi api;
  // The chain stops at the first missing symbol and leaves the later pointers null, so a partly
  // filled table must not leave this function.
  const bool all = resolve(lib, "mpv_create", &api.create) &&
                   resolve(lib, "mpv_initialize", &api.initialize) &&
                   resolve(lib, "mpv_terminate_destroy", &api.terminate_destroy) &&
                   resolve(lib, "mpv_set_option_string", &api.set_option_string) &&
                   resolve(lib, "mpv_observe_property", &api.observe_property) &&
                   resolve(lib, "mpv_set_wakeup_callback", &api.set_wakeup_callback) &&
                   resolve(lib, "mpv_wait_event", &api.wait_event) &&
                   resolve(lib, "mpv_command_async", &api.command_async) &&
                   resolve(lib, "mpv_command_ret", &api.command_ret) &&
                   resolve(lib, "mpv_free_node_contents", &api.free_node_contents) &&
                   resolve(lib, "mpv_set_property_async", &api.set_property_async) &&
                   resolve(lib, "mpv_get_property", &api.get_property) &&
                   resolve(lib, "mpv_render_context_create", &api.render_context_create) &&
                   resolve(lib, "mpv_render_context_set_update_callback",
                           &api.render_context_set_update_callback) &&
                   resolve(lib, "mpv_render_context_update", &api.render_context_update) &&
                   resolve(lib, "mpv_render_context_render", &api.render_context_render) &&
                   resolve(lib, "mpv_render_context_free", &api.render_context_free);
  // The library stays loaded for the life of the process: cores may exist until exit.
  return all ? &api : nullptr;
}
}  // namespace

const MpvApi* Mpv() {
  // Initialising a local static is thread-safe: a caller that arrives while the preload thread is
  // loading waits here, then gets the same pointer. A failed load is remembered too and not tried
  // again.
  static const MpvApi* const api = load();
  return api;
}

void PreloadMpv() {
  // Nobody needs to join the thread, as its result stays in Mpv()'s static.
  std::thread([] { Mpv(); }).detach();
}

}  // namespace media
