#pragma once
// One libmpv core. Every call from the user-interface thread is asynchronous except frame
// capture; mpv's events are drained on the user-interface thread after its wakeup callback.
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <utility>
#include <vector>

struct mpv_handle;

namespace media {

class MpvCore : public QObject {
  Q_OBJECT
 public:
  enum class Output {
    Render,  // vo=libmpv: a view draws through the render API
    Null,    // vo=null: decoding and timing only (tests, audio-only use)
  };
  struct Options {
    Output output = Output::Render;
    bool nullAudio = false;  // ao=null
    // Further mpv options set before initialisation, e.g. {"untimed", "yes"}.
    std::vector<std::pair<QByteArray, QByteArray>> extra;
  };

  explicit MpvCore(const Options& options, QObject* parent = nullptr);
  ~MpvCore() override;

  bool isValid() const { return handle_ != nullptr; }
  mpv_handle* handle() const { return handle_; }
  Output output() const { return output_; }

  // With Output::Render, files are opened only once the view's render context exists.
  void setRenderReady();
  bool renderReady() const { return renderReady_; }

  // Replaces whatever plays. Names are local files (relative ones against the current folder).
  void loadFile(const QString& path);
  void setPaused(bool paused);
  void stop();                  // unloads the file; the core stays idle
  void seekMs(qint64 ms);       // absolute, exact
  void setLinearVolume(int v);  // 0..10000, see MediaMath
  void setDigitalZoom(int z);   // 0..99
  void setPropertyString(const QByteArray& name, const QByteArray& value);

  // State as last reported by mpv.
  bool isFileLoaded() const { return fileLoaded_; }
  bool eofReached() const { return eof_; }
  bool isPaused() const { return paused_; }  // as mpv last reported it
  qint64 durationMs() const;
  // Current position, clamped to the duration; equals it once the end is reached.
  qint64 positionMs() const;
  QString pendingPath() const { return pendingPath_; }

  // Position reports: while enabled, positionReport(current, stop) in milliseconds every
  // interval (1000 ms unless changed) once the file is open and its length known.
  void setReportsEnabled(bool enabled);
  void setReportInterval(int ms) { reportTimer_.setInterval(ms); }

  // The video's stored picture size in pixels, before its pixel aspect ratio is applied (a
  // 720x480 DVD picture shown 853x480); invalid when no video is open.
  QSize storedVideoSize() const;

  // The current frame at the video's own size; null image when nothing is shown.
  // Blocks briefly: mpv converts the frame synchronously.
  QImage captureFrame();

 signals:
  void fileLoaded();
  void fileEnded();
  void playbackRestarted();  // the first frame after a load or seek is ready
  void positionReport(qint64 currentMs, qint64 stopMs);
  void endReached();  // eof-reached became true (keep-open holds the last frame)

 private:
  void drainEvents();
  void command(std::initializer_list<QByteArray> args);
  static void wakeup(void* ctx);

  mpv_handle* handle_ = nullptr;
  Output output_;
  bool renderReady_ = false;
  QString pendingPath_;
  bool hasPending_ = false;
  bool fileLoaded_ = false;
  bool eof_ = false;
  bool paused_ = false;
  double timePos_ = 0;
  double duration_ = 0;
  std::atomic_bool drainQueued_{false};
  QTimer reportTimer_;
};

}  // namespace media
