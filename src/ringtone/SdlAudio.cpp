#include "ringtone/SdlAudio.h"

#include <dlfcn.h>

namespace ringtone {

namespace {
template <typename F>
bool resolve(void* lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(lib, name));
  return *out != nullptr;
}

const SdlAudio* load() {
  void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return nullptr;
  static SdlAudio api;
  const bool all = resolve(lib, "SDL_InitSubSystem", &api.InitSubSystem) &&
                   resolve(lib, "SDL_QuitSubSystem", &api.QuitSubSystem) &&
                   resolve(lib, "SDL_AudioInit", &api.AudioInit) &&
                   resolve(lib, "SDL_AudioQuit", &api.AudioQuit) &&
                   resolve(lib, "SDL_GetError", &api.GetError) &&
                   resolve(lib, "SDL_OpenAudioDevice", &api.OpenAudioDevice) &&
                   resolve(lib, "SDL_CloseAudioDevice", &api.CloseAudioDevice) &&
                   resolve(lib, "SDL_PauseAudioDevice", &api.PauseAudioDevice) &&
                   resolve(lib, "SDL_LockAudioDevice", &api.LockAudioDevice) &&
                   resolve(lib, "SDL_UnlockAudioDevice", &api.UnlockAudioDevice) &&
                   resolve(lib, "SDL_NewAudioStream", &api.NewAudioStream) &&
                   resolve(lib, "SDL_FreeAudioStream", &api.FreeAudioStream) &&
                   resolve(lib, "SDL_AudioStreamPut", &api.AudioStreamPut) &&
                   resolve(lib, "SDL_AudioStreamGet", &api.AudioStreamGet) &&
                   resolve(lib, "SDL_AudioStreamAvailable", &api.AudioStreamAvailable) &&
                   resolve(lib, "SDL_AudioStreamFlush", &api.AudioStreamFlush) &&
                   resolve(lib, "SDL_AudioStreamClear", &api.AudioStreamClear);
  // Stays loaded: its audio thread may run until the process ends.
  return all ? &api : nullptr;
}
}  // namespace

const SdlAudio* Sdl() {
  static const SdlAudio* const api = load();
  return api;
}

}  // namespace ringtone
