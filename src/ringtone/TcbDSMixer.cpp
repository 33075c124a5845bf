#include "ringtone/TcbDSMixer.h"

#include <algorithm>
#include <cstring>

#include "ringtone/SdlAudio.h"
#include "ringtone/TcbDSMixerChannel.h"

namespace ringtone {

TcbDSMixer::TcbDSMixer() = default;

TcbDSMixer::~TcbDSMixer() {
  for (TcbDSMixerChannel* c : std::vector<TcbDSMixerChannel*>(channels_)) c->detach();
  if (device_) Sdl()->CloseAudioDevice(device_);
  if (directInit_) Sdl()->AudioQuit();
  if (subsystem_) Sdl()->QuitSubSystem(SDL_INIT_AUDIO);
}

bool TcbDSMixer::Open() {
  if (device_) return true;
  Frequency = std::clamp(Frequency, 100, 100000);
  SDL_AudioSpec want{};
  want.freq = Frequency;
  want.format = BitsPerSample == bs8Bit ? AUDIO_U8 : AUDIO_S16SYS;
  want.channels = Stereo ? 2 : 1;
  want.samples = 2048;
  want.callback = &TcbDSMixer::callback;
  want.userdata = this;
  if (!Sdl()) {
    deviceError_ = QStringLiteral("The SDL2 library cannot be loaded");
    return false;
  }
  if (!subsystem_ && !directInit_) subsystem_ = Sdl()->InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (subsystem_) device_ = Sdl()->OpenAudioDevice(nullptr, 0, &want, &obtained_, 0);
  if (!device_) {
    deviceError_ = QString::fromUtf8(Sdl()->GetError());
    if (deviceError_.isEmpty()) deviceError_ = QStringLiteral("No sound device");
    // Keep the program running: the preview plays into the silent driver.
    if (subsystem_) Sdl()->AudioQuit();
    directInit_ = Sdl()->AudioInit("dummy") == 0;
    if (directInit_) device_ = Sdl()->OpenAudioDevice(nullptr, 0, &want, &obtained_, 0);
  }
  if (!device_) return false;
  // What the device took is what we play: the properties follow it.
  Frequency = obtained_.freq;
  Stereo = obtained_.channels >= 2;
  BitsPerSample = SDL_AUDIO_BITSIZE(obtained_.format) == 8 ? bs8Bit : bs16Bit;
  Sdl()->PauseAudioDevice(device_, 0);
  return true;
}

QString TcbDSMixer::TakeDeviceError() { return std::exchange(deviceError_, QString()); }

void TcbDSMixer::add(TcbDSMixerChannel* channel) {
  lockDevice();
  channels_.push_back(channel);
  unlockDevice();
}

void TcbDSMixer::remove(TcbDSMixerChannel* channel) {
  lockDevice();
  channels_.erase(std::remove(channels_.begin(), channels_.end(), channel), channels_.end());
  unlockDevice();
}

void TcbDSMixer::lockDevice() {
  if (device_) Sdl()->LockAudioDevice(device_);
}

void TcbDSMixer::unlockDevice() {
  if (device_) Sdl()->UnlockAudioDevice(device_);
}

void TcbDSMixer::callback(void* self, Uint8* stream, int len) {
  auto* mixer = static_cast<TcbDSMixer*>(self);
  const SDL_AudioSpec& spec = mixer->obtained_;
  std::memset(stream, spec.silence, size_t(len));
  if (spec.format != AUDIO_S16SYS || spec.channels != 2) return;  // we ask for exactly this
  auto* out = reinterpret_cast<Sint16*>(stream);
  const int frames = len / 4;
  mixer->scratch_.resize(size_t(len / 2));
  for (TcbDSMixerChannel* c : mixer->channels_) {
    const int got = c->render(mixer->scratch_.data(), frames);
    for (int i = 0; i < got * 2; ++i)
      out[i] = Sint16(std::clamp(int(out[i]) + int(mixer->scratch_[size_t(i)]), -32768, 32767));
  }
}

}  // namespace ringtone
