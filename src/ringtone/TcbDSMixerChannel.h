#pragma once
// One preview voice of the mixer: a wave file's range, played through a 4-second ring that SDL's
// audio thread drains and refills. Every operation takes the channel lock, waiting at most
// 250 ms, and does nothing when it cannot get it.
#include <SDL2/SDL_audio.h>

#include <QByteArray>
#include <QString>
#include <atomic>
#include <mutex>
#include <vector>

#include "ringtone/TcbAudioFileReader.h"

namespace ringtone {

class TcbDSMixer;

class TcbDSMixerChannel {
 public:
  explicit TcbDSMixerChannel(TcbDSMixer& mixer);
  ~TcbDSMixerChannel();
  TcbDSMixerChannel(const TcbDSMixerChannel&) = delete;
  TcbDSMixerChannel& operator=(const TcbDSMixerChannel&) = delete;

  // Opens a file (closing any previous one). Empty text on success, else "Audio file is
  // empty.", "Invalid number of channels." or "Invalid number of bits per sample.".
  QString Open(const QString& path);
  bool SetStart(qint64 ms);
  bool SetEnd(qint64 ms);
  qint64 Start() const { return startMs_; }
  qint64 End() const { return endMs_; }
  bool Prepare();  // the first fill
  bool Play();
  // Hundredths of a decibel, -10000..0; other values are refused (false) and change nothing.
  bool SetVolume(int hundredths);
  int Volume() const { return volume_; }
  // Milliseconds of the file at the play cursor.
  qint64 Position();
  int Status() const { return playing_.load() ? 1 : 0; }  // 0 stopped, 1 playing
  // The bytes from the play cursor forward that are written already, at most `bytes` of them.
  bool LockReadWindow(int bytes, QByteArray* window);
  void UnlockReadWindow() {}
  // Halts, and rewinds to the range start.
  void Stop();

  const WavFormat& format() const { return reader_.format(); }

 private:
  friend class TcbDSMixer;
  // SDL's audio thread: fills `out` with up to `frames` stereo 16-bit frames; returns how many.
  int render(Sint16* out, int frames);
  void detach();
  void refill();  // with the lock held
  void resetOutput();
  qint64 fillBytesMs(qint64 ms) const;

  TcbDSMixer* mixer_;
  std::timed_mutex lock_;
  TcbAudioFileReader reader_;
  qint64 startMs_ = 0;
  qint64 endMs_ = 0;
  std::atomic<bool> playing_{false};
  std::atomic<int> volume_{0};
  bool prepared_ = false;
  bool ended_ = false;  // the reader has delivered the range's last byte
  std::vector<char> ring_;
  size_t readAt_ = 0;
  size_t filled_ = 0;    // bytes ahead of the play cursor
  qint64 consumed_ = 0;  // bytes of the range handed to the device
  SDL_AudioStream* stream_ = nullptr;
};

}  // namespace ringtone
