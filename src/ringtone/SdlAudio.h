#pragma once
// SDL2's audio functions, loaded the first time the ringtone preview opens its device instead
// of linked: SDL2 brings some 30 libraries (sound servers, codecs, X and Wayland pieces) that
// every start of the program loaded, though most sessions never preview a ringtone.
#include <SDL2/SDL.h>

namespace ringtone {

struct SdlAudio {
  decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
  decltype(&::SDL_AudioInit) AudioInit = nullptr;
  decltype(&::SDL_AudioQuit) AudioQuit = nullptr;
  decltype(&::SDL_GetError) GetError = nullptr;
  decltype(&::SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&::SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
  decltype(&::SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
  decltype(&::SDL_LockAudioDevice) LockAudioDevice = nullptr;
  decltype(&::SDL_UnlockAudioDevice) UnlockAudioDevice = nullptr;
  decltype(&::SDL_NewAudioStream) NewAudioStream = nullptr;
  decltype(&::SDL_FreeAudioStream) FreeAudioStream = nullptr;
  decltype(&::SDL_AudioStreamPut) AudioStreamPut = nullptr;
  decltype(&::SDL_AudioStreamGet) AudioStreamGet = nullptr;
  decltype(&::SDL_AudioStreamAvailable) AudioStreamAvailable = nullptr;
  decltype(&::SDL_AudioStreamFlush) AudioStreamFlush = nullptr;
  decltype(&::SDL_AudioStreamClear) AudioStreamClear = nullptr;
};

// The loaded functions, or null when SDL2 cannot be loaded. Loads once; any thread.
const SdlAudio* Sdl();

}  // namespace ringtone
