#pragma once
// The ringtone preview's sound output on SDL2: one device at 44100 Hz, 16-bit stereo, fed by the
// channels from SDL's audio thread.
#include <SDL2/SDL_audio.h>

#include <QString>
#include <vector>

namespace ringtone {

class TcbDSMixerChannel;

class TcbDSMixer {
 public:
  enum Bits { bs8Bit = 8, bs16Bit = 16 };
  enum Levels { lNormal, lPriority, lExclusive };

  TcbDSMixer();
  ~TcbDSMixer();  // closes its channels' output and the device
  TcbDSMixer(const TcbDSMixer&) = delete;
  TcbDSMixer& operator=(const TcbDSMixer&) = delete;

  Bits BitsPerSample = bs16Bit;
  bool Stereo = true;
  int Frequency = 44100;  // limited to 100..100000
  Levels Level = lPriority;
  int SpeakerConfig = 4;  // stereo

  // Opens the device when first needed. When no device opens, the silent dummy driver takes its
  // place and the error is kept for TakeDeviceError. False only when not even that works.
  bool Open();
  bool isOpen() const { return device_ != 0; }
  // The device error, once: later calls return empty text.
  QString TakeDeviceError();
  // The format the device accepted.
  const SDL_AudioSpec& obtained() const { return obtained_; }

 private:
  friend class TcbDSMixerChannel;
  void add(TcbDSMixerChannel* channel);
  void remove(TcbDSMixerChannel* channel);
  void lockDevice();
  void unlockDevice();
  static void callback(void* self, Uint8* stream, int len);

  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec obtained_{};
  bool subsystem_ = false;   // SDL_InitSubSystem succeeded
  bool directInit_ = false;  // the dummy driver started by hand
  QString deviceError_;
  std::vector<TcbDSMixerChannel*> channels_;
  std::vector<Sint16> scratch_;
};

}  // namespace ringtone
