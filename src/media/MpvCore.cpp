/*
 * Owns one mpv handle and turns its events into Qt signals and a cached playback state. mpv's
 * wakeup callback queues drainEvents on this object's thread, which updates the cached position,
 * duration, end and pause values; positionMs and durationMs read these instead of asking mpv.
 * Playback commands and property changes go out asynchronously. A file requested before the
 * renderer is ready is held until setRenderReady sends it. Without a working core handle_ stays
 * null, and the methods skip their calls to mpv.
 */
#include "media/MpvCore.h"

#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <cmath>

#include "media/MediaMath.h"
#include "media/MpvApi.h"

namespace media {

namespace {
// Tags given to observe_property; they come back in reply_userdata, where drainEvents tells the
// properties apart by them.
enum Observed : uint64_t { kTimePos = 1, kDuration, kEof, kPause };
}

MpvCore::MpvCore(const Options& options, QObject* parent)
    : QObject(parent), output_(options.output) {
  reportTimer_.setInterval(1000);
  connect(&reportTimer_, &QTimer::timeout, this, [this] {
    // Ticks without an open file or a known duration are skipped, so a listener can divide by the
    // duration.
    if (fileLoaded_ && durationMs() > 0) emit positionReport(positionMs(), durationMs());
  });
  if (!Mpv()) return;  // libmpv is missing: the core stays invalid
  handle_ = Mpv()->create();
  if (!handle_) return;
  auto set = [this](const char* name, const char* value) {
    Mpv()->set_option_string(handle_, name, value);
  };
  set("vo", output_ == Output::Render ? "libmpv" : "null");
  // The desktop's sound servers and ALSA. The later fallbacks (JACK, SDL) only fail where these
  // did, and SDL takes up to 100 ms to give up, during which the first picture waits.
  set("ao", options.nullAudio ? "null" : "pipewire,pulse,alsa");
  set("video-timing-offset", "0");
  set("gpu-hwdec-interop", "no");
  set("hwdec", "no");
  set("keep-open", "yes");
  set("idle", "yes");
  set("terminal", "no");
  set("input-default-bindings", "no");
  set("input-vo-keyboard", "no");
  set("osc", "no");
  set("audio-display", "no");
  set("stop-screensaver", "yes");
  set("hr-seek", "yes");
  // Only local files are played: no helper programs or scripts for addresses.
  set("ytdl", "no");
  set("load-scripts", "no");
  // Nor the built-in scripts: their threads compete with decoding for the first frame.
  set("load-stats-overlay", "no");
  set("load-osd-console", "no");
  set("load-auto-profiles", "no");
  set("load-unsafe-playlists", "no");
  // Set after the defaults, so that an extra option of the same name wins, and before initialize,
  // as some options only take effect there.
  for (const auto& [name, value] : options.extra) set(name.constData(), value.constData());
  if (Mpv()->initialize(handle_) < 0) {
    // A handle that failed to initialise must still be destroyed; the null then marks the core
    // invalid.
    Mpv()->terminate_destroy(handle_);
    handle_ = nullptr;
    return;
  }
  Mpv()->observe_property(handle_, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
  Mpv()->observe_property(handle_, kDuration, "duration", MPV_FORMAT_DOUBLE);
  Mpv()->observe_property(handle_, kEof, "eof-reached", MPV_FORMAT_FLAG);
  Mpv()->observe_property(handle_, kPause, "pause", MPV_FORMAT_FLAG);
  Mpv()->set_wakeup_callback(handle_, &MpvCore::wakeup, this);
  // Null output has no render context to wait for, so files may load at once.
  if (output_ == Output::Null) renderReady_ = true;
}

MpvCore::~MpvCore() {
  if (!handle_) return;
  // Removed first, so that mpv cannot call wakeup on an object that is going away. A render
  // context must already be freed by now, as MediaView's destructor sees to.
  Mpv()->set_wakeup_callback(handle_, nullptr, nullptr);
  Mpv()->terminate_destroy(handle_);
}

void MpvCore::wakeup(void* ctx) {
  auto* self = static_cast<MpvCore*>(ctx);
  // Coalesce: one queued drain empties every event that arrived meanwhile.
  if (!self->drainQueued_.exchange(true))
    QMetaObject::invokeMethod(self, &MpvCore::drainEvents, Qt::QueuedConnection);
}

void MpvCore::drainEvents() {
  // Cleared before draining: an event that arrives during the loop then queues another drain.
  // Clearing it afterwards could swallow that wakeup and leave the event unread.
  drainQueued_ = false;
  while (handle_) {
    // A timeout of 0 returns at once, with MPV_EVENT_NONE when the queue is empty. The event's
    // data holds only until the next wait_event, so values are copied out within this pass.
    mpv_event* ev = Mpv()->wait_event(handle_, 0);
    if (ev->event_id == MPV_EVENT_NONE) break;
    switch (ev->event_id) {
      case MPV_EVENT_START_FILE:
        fileLoaded_ = false;
        eof_ = false;
        timePos_ = 0;
        duration_ = 0;
        break;
      case MPV_EVENT_FILE_LOADED:
        fileLoaded_ = true;
        emit fileLoaded();
        break;
      case MPV_EVENT_PLAYBACK_RESTART:
        emit playbackRestarted();
        break;
      case MPV_EVENT_END_FILE:
        fileLoaded_ = false;
        emit fileEnded();
        break;
      case MPV_EVENT_PROPERTY_CHANGE: {
        auto* prop = static_cast<mpv_event_property*>(ev->data);
        // A property without a value arrives as MPV_FORMAT_NONE and counts as 0 or false, for
        // instance the position when no file is open.
        const bool has = prop->format != MPV_FORMAT_NONE && prop->data;
        switch (ev->reply_userdata) {
          case kTimePos:
            timePos_ = has ? *static_cast<double*>(prop->data) : 0;
            break;
          case kDuration:
            duration_ = has ? *static_cast<double*>(prop->data) : 0;
            break;
          case kEof: {
            const bool now = has && *static_cast<int*>(prop->data) != 0;
            // Only the change from false to true emits endReached. eof_ is stored before the
            // signal, so a slot that asks for the position already gets the end.
            const bool rose = now && !eof_;
            eof_ = now;
            if (rose) emit endReached();
            break;
          }
          case kPause:
            paused_ = has && *static_cast<int*>(prop->data) != 0;
            break;
        }
        break;
      }
      default:
        break;
    }
  }
}

void MpvCore::command(std::initializer_list<QByteArray> args) {
  if (!handle_) return;
  std::vector<const char*> argv;
  // The pointers borrow the buffers in args, which outlive the call; mpv finds the end of the list
  // by the final null.
  for (const auto& a : args) argv.push_back(a.constData());
  argv.push_back(nullptr);
  Mpv()->command_async(handle_, 0, argv.data());
}

void MpvCore::setRenderReady() {
  renderReady_ = true;
  if (hasPending_) {
    // Only the latest path is held: a second loadFile before this point has replaced the first.
    hasPending_ = false;
    command({"loadfile", pendingPath_.toUtf8(), "replace"});
  }
}

void MpvCore::loadFile(const QString& name) {
  // An absolute path is always a local file to mpv; a text such as "http://..." from a list
  // file must not become a network address.
  const QString path = name.isEmpty() ? name : QFileInfo(name).absoluteFilePath();
  pendingPath_ = path;
  // Reset now rather than at mpv's START_FILE event, so that the getters do not describe the
  // previous file in between.
  fileLoaded_ = false;
  eof_ = false;
  timePos_ = 0;
  duration_ = 0;
  if (!renderReady_) {
    hasPending_ = true;
    return;
  }
  command({"loadfile", path.toUtf8(), "replace"});
}

void MpvCore::setPaused(bool paused) {
  if (!handle_) return;
  int flag = paused ? 1 : 0;
  Mpv()->set_property_async(handle_, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvCore::stop() {
  // A held file is dropped too, or setRenderReady would start it after the stop.
  hasPending_ = false;
  fileLoaded_ = false;
  eof_ = false;
  timePos_ = 0;
  duration_ = 0;
  command({"stop"});
}

void MpvCore::seekMs(qint64 ms) {
  if (!fileLoaded_) return;
  // The duration may not be known yet right after loading: then only the lower bound holds.
  const qint64 stop = durationMs();
  // With a duration of 5000, a request for 7000 seeks to 5000 and one for -20 to 0.
  const qint64 clamped = stop > 0 ? std::clamp<qint64>(ms, 0, stop) : std::max<qint64>(ms, 0);
  // Cleared without waiting for mpv's report, since positionMs returns the duration as long as it
  // is set.
  eof_ = false;
  // mpv takes seconds: 1234 ms is sent as "1.234", with a point whatever the locale.
  command({"seek", QByteArray::number(clamped / 1000.0, 'f', 3), "absolute+exact"});
}

void MpvCore::setLinearVolume(int v) {
  if (!handle_) return;
  double volume = MpvVolumeFromLinear(v);
  Mpv()->set_property_async(handle_, 0, "volume", MPV_FORMAT_DOUBLE, &volume);
}

void MpvCore::setDigitalZoom(int z) {
  if (!handle_) return;
  double zoom = VideoZoomFromDigitalZoom(z);
  Mpv()->set_property_async(handle_, 0, "video-zoom", MPV_FORMAT_DOUBLE, &zoom);
}

void MpvCore::setPropertyString(const QByteArray& name, const QByteArray& value) {
  if (!handle_) return;
  // For MPV_FORMAT_STRING mpv expects the address of a char pointer, not the text itself.
  const char* data = value.constData();
  Mpv()->set_property_async(handle_, 0, name.constData(), MPV_FORMAT_STRING, &data);
}

void MpvCore::setReportsEnabled(bool enabled) {
  if (enabled)
    reportTimer_.start();
  else
    reportTimer_.stop();
}

qint64 MpvCore::durationMs() const {
  if (!fileLoaded_) return 0;
  return std::max<qint64>(0, std::llround(duration_ * 1000));
}

qint64 MpvCore::positionMs() const {
  // While the duration is unknown stop is 0, so the clamp below also reports position 0.
  const qint64 stop = durationMs();
  if (eof_) return stop;
  // time-pos can pass the duration by a frame at the end.
  return std::clamp<qint64>(std::llround(timePos_ * 1000), 0, stop);
}

QSize MpvCore::storedVideoSize() const {
  if (!handle_ || !fileLoaded_) return {};
  // "width"/"height" are the decoded picture's own; "dwidth"/"dheight" the displayed one.
  int64_t w = 0, h = 0;
  // These reads are synchronous. A file without a video picture, or one not decoded yet, gives an
  // invalid QSize.
  if (Mpv()->get_property(handle_, "width", MPV_FORMAT_INT64, &w) < 0 ||
      Mpv()->get_property(handle_, "height", MPV_FORMAT_INT64, &h) < 0 || w <= 0 || h <= 0)
    return {};
  return QSize(int(w), int(h));
}

QImage MpvCore::captureFrame() {
  if (!handle_ || !fileLoaded_) return {};
  const char* args[] = {"screenshot-raw", "video", nullptr};
  mpv_node result;
  if (Mpv()->command_ret(handle_, args, &result) < 0) return {};
  QImage image;
  if (result.format == MPV_FORMAT_NODE_MAP) {
    int64_t w = 0, h = 0, stride = 0;
    QByteArray format;
    const mpv_byte_array* bytes = nullptr;
    const mpv_node_list* map = result.u.list;
    for (int i = 0; i < map->num; ++i) {
      const QByteArray key = map->keys[i];
      const mpv_node& value = map->values[i];
      if (key == "w" && value.format == MPV_FORMAT_INT64) w = value.u.int64;
      if (key == "h" && value.format == MPV_FORMAT_INT64) h = value.u.int64;
      if (key == "stride" && value.format == MPV_FORMAT_INT64) stride = value.u.int64;
      if (key == "format" && value.format == MPV_FORMAT_STRING) format = value.u.string;
      if (key == "data" && value.format == MPV_FORMAT_BYTE_ARRAY) bytes = value.u.ba;
    }
    // Other layouts give a null image. The sizes must cover the whole picture: 1920 x 1080 needs a
    // stride of at least 7680 and, at that stride, 8294400 bytes.
    if (bytes && w > 0 && h > 0 && stride >= w * 4 && format == "bgr0" &&
        static_cast<int64_t>(bytes->size) >= stride * h) {
      // This QImage constructor only wraps mpv's memory, so copy() must take the pixels before the
      // node is freed below.
      image = QImage(static_cast<const uchar*>(bytes->data), int(w), int(h), qsizetype(stride),
                     QImage::Format_RGB32)
                  .copy();
    }
  }
  // The caller owns a successful result, so it is freed even when no image was made from it.
  Mpv()->free_node_contents(&result);
  return image;
}

}  // namespace media
