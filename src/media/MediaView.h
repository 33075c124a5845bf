#pragma once
// A video area with its own mpv core. Draws with mpv's OpenGL render API in a QOpenGLWidget,
// or, where no OpenGL is possible (the offscreen platform), with mpv's software renderer into
// a QImage. The picture keeps its aspect ratio with black bars (letterbox).
#include <QImage>
#include <QWidget>
#include <atomic>
#include <memory>

#include "media/MpvCore.h"

struct mpv_render_context;

namespace media {

class GlSurface;

class MediaView : public QWidget {
  Q_OBJECT
 public:
  enum class Mode {
    Auto,  // OpenGL, or software on the offscreen platform
    OpenGL,
    Software,
    NullVideo,  // vo=null: no picture at all
  };
  struct Config {
    Mode mode = Mode::Auto;
    bool nullAudio = false;
    std::vector<std::pair<QByteArray, QByteArray>> extra;
  };

  explicit MediaView(QWidget* parent = nullptr);
  MediaView(const Config& config, QWidget* parent);
  ~MediaView() override;

  // Default for views created without a Config (tests choose null output here).
  static void setDefaultConfig(const Config& config);

  MpvCore* core() const { return core_.get(); }
  Mode mode() const { return mode_; }

 signals:
  void doubleClicked();
  void frameDrawn();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void setUpSoftware();
  void renderSoftware();
  void drawSoftware(bool force);
  static void onSoftwareUpdate(void* ctx);

  Mode mode_;
  std::unique_ptr<MpvCore> core_;
  GlSurface* gl_ = nullptr;
  mpv_render_context* swContext_ = nullptr;
  QImage swFrame_;
  std::atomic_bool swQueued_{false};
};

}  // namespace media
