#include "ringtone/TcbDSMixerChannel.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "ringtone/SdlAudio.h"
#include "ringtone/TcbDSMixer.h"

namespace ringtone {

namespace {
using namespace std::chrono_literals;
constexpr auto kLockWait = 250ms;
constexpr qint64 kRingMs = 4000;
}  // namespace

#define RK_CHANNEL_LOCK                                       \
  std::unique_lock<std::timed_mutex> guard(lock_, kLockWait); \
  if (!guard.owns_lock())

TcbDSMixerChannel::TcbDSMixerChannel(TcbDSMixer& mixer) : mixer_(&mixer) { mixer.add(this); }

TcbDSMixerChannel::~TcbDSMixerChannel() {
  if (mixer_) mixer_->remove(this);
  if (stream_) Sdl()->FreeAudioStream(stream_);
}

void TcbDSMixerChannel::detach() {
  playing_ = false;
  mixer_ = nullptr;
}

QString TcbDSMixerChannel::Open(const QString& path) {
  RK_CHANNEL_LOCK return QStringLiteral("Audio file is empty.");
  playing_ = false;
  prepared_ = false;
  if (stream_) {
    Sdl()->FreeAudioStream(stream_);
    stream_ = nullptr;
  }
  if (!reader_.Open(path) || reader_.dataSize() == 0 || reader_.LengthMs() == 0)
    return QStringLiteral("Audio file is empty.");
  const WavFormat& f = reader_.format();
  if (f.channels != 1 && f.channels != 2) return QStringLiteral("Invalid number of channels.");
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16)
    return QStringLiteral("Invalid number of bits per sample.");
  startMs_ = 0;
  endMs_ = reader_.LengthMs();
  reader_.SetRange(startMs_, endMs_ - startMs_);
  return {};
}

bool TcbDSMixerChannel::SetStart(qint64 ms) {
  RK_CHANNEL_LOCK return false;
  startMs_ = std::clamp<qint64>(ms, 0, reader_.LengthMs());
  reader_.SetRange(startMs_, endMs_ - startMs_);
  resetOutput();
  return true;
}

bool TcbDSMixerChannel::SetEnd(qint64 ms) {
  RK_CHANNEL_LOCK return false;
  endMs_ = std::clamp<qint64>(ms, 0, reader_.LengthMs());
  reader_.SetRange(startMs_, endMs_ - startMs_);
  resetOutput();
  return true;
}

qint64 TcbDSMixerChannel::fillBytesMs(qint64 ms) const {
  const WavFormat& f = reader_.format();
  return f.blockAlign > 0 ? ms * f.sampleRate / 1000 * f.blockAlign : 0;
}

void TcbDSMixerChannel::resetOutput() {
  prepared_ = false;
  ended_ = false;
  readAt_ = filled_ = 0;
  consumed_ = 0;
  if (stream_) Sdl()->AudioStreamClear(stream_);
}

void TcbDSMixerChannel::refill() {
  if (ring_.empty()) return;
  while (filled_ < ring_.size() && !ended_) {
    const size_t writeAt = (readAt_ + filled_) % ring_.size();
    const size_t room = std::min(ring_.size() - filled_, ring_.size() - writeAt);
    const qint64 got = reader_.Read(ring_.data() + writeAt, qint64(room));
    if (got <= 0) {
      ended_ = true;
      break;
    }
    filled_ += size_t(got);
  }
}

bool TcbDSMixerChannel::Prepare() {
  if (!mixer_ || !reader_.isOpen()) return false;
  if (!mixer_->Open()) return false;
  RK_CHANNEL_LOCK return false;
  const WavFormat& f = reader_.format();
  if (!stream_) {
    const SDL_AudioSpec& dev = mixer_->obtained();
    stream_ = Sdl()->NewAudioStream(f.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB,
                                    Uint8(f.channels), f.sampleRate, AUDIO_S16SYS, 2, dev.freq);
    if (!stream_) return false;
  }
  ring_.assign(size_t(fillBytesMs(kRingMs)), 0);
  resetOutput();
  reader_.Rewind();
  refill();
  prepared_ = true;
  return true;
}

bool TcbDSMixerChannel::Play() {
  if (!prepared_ && !Prepare()) return false;
  RK_CHANNEL_LOCK return false;
  playing_ = true;
  return true;
}

bool TcbDSMixerChannel::SetVolume(int hundredths) {
  if (hundredths > 0 || hundredths < -10000) return false;
  RK_CHANNEL_LOCK return false;
  volume_ = hundredths;
  return true;
}

qint64 TcbDSMixerChannel::Position() {
  RK_CHANNEL_LOCK return startMs_;
  const WavFormat& f = reader_.format();
  if (!prepared_ || f.blockAlign <= 0) return reader_.PositionMs();
  return startMs_ + consumed_ / f.blockAlign * 1000 / f.sampleRate;
}

bool TcbDSMixerChannel::LockReadWindow(int bytes, QByteArray* window) {
  RK_CHANNEL_LOCK return false;
  const size_t n = std::min(size_t(std::max(0, bytes)), filled_);
  window->resize(qsizetype(n));
  // At most two pieces: the ring wraps.
  const size_t first = std::min(n, ring_.size() - readAt_);
  if (first) memcpy(window->data(), ring_.data() + readAt_, first);
  if (n > first) memcpy(window->data() + first, ring_.data(), n - first);
  return true;
}

void TcbDSMixerChannel::Stop() {
  RK_CHANNEL_LOCK return;
  playing_ = false;
  resetOutput();
  reader_.Rewind();
}

int TcbDSMixerChannel::render(Sint16* out, int frames) {
  if (!playing_) return 0;
  std::unique_lock<std::timed_mutex> guard(lock_, std::try_to_lock);
  if (!guard.owns_lock() || !stream_) return 0;
  const int wanted = frames * 4;
  // Hand the device's converter as much of the ring as this buffer needs.
  while (Sdl()->AudioStreamAvailable(stream_) < wanted && filled_ > 0) {
    const size_t piece = std::min({filled_, ring_.size() - readAt_, size_t(wanted)});
    Sdl()->AudioStreamPut(stream_, ring_.data() + readAt_, int(piece));
    readAt_ = (readAt_ + piece) % ring_.size();
    filled_ -= piece;
    consumed_ += qint64(piece);
    if (filled_ < ring_.size() / 2) refill();
  }
  if (ended_ && filled_ == 0) Sdl()->AudioStreamFlush(stream_);
  const int got = std::max(0, Sdl()->AudioStreamGet(stream_, out, wanted)) / 4;
  const int volume = volume_;
  if (volume != 0) {
    const double gain = std::pow(10.0, volume / 2000.0);
    for (int i = 0; i < got * 2; ++i)
      out[i] = Sint16(std::clamp(std::lround(out[i] * gain), -32768L, 32767L));
  }
  // Past the range's end the channel stops itself.
  if (ended_ && filled_ == 0 && Sdl()->AudioStreamAvailable(stream_) == 0) playing_ = false;
  return got;
}

}  // namespace ringtone
