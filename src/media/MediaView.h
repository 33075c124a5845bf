#pragma once
// A video area with its own mpv core. Draws with mpv's OpenGL render API in a QOpenGLWidget or in
// a native window of its own, or, where no OpenGL is possible (the offscreen platform, an X
// display without GLX, a driver whose context mpv cannot use), with mpv's software renderer
// into a QImage. The picture keeps its aspect ratio with black bars (letterbox).
#include <QImage>
#include <QWidget>
#include <atomic>
#include <memory>

#include "media/MpvCore.h"

struct mpv_render_context;

namespace media {

class GlRender;
class GlWindow;

class MediaView : public QWidget {
  Q_OBJECT
 public:
  enum class Mode {
    Auto,  // OpenGL, or software where no OpenGL context can be had
    OpenGL,
    Software,
    NullVideo,  // vo=null: no picture at all
  };
  struct Config {
    Mode mode = Mode::Auto;
    bool nullAudio = false;
    std::vector<std::pair<QByteArray, QByteArray>> extra;
    // OpenGL only: draw in a native window of the view's own instead of the window's backing
    // store. Less memory, as the window is not composed with OpenGL; but QWidget::grab() does
    // not see the picture and no widget can lie on top of it.
    bool ownWindow = false;
  };

  explicit MediaView(QWidget* parent = nullptr);
  MediaView(const Config& config, QWidget* parent);
  ~MediaView() override;

  // Default for views created without a Config (tests choose null output here).
  static void setDefaultConfig(const Config& config);
  static Config DefaultConfig();

  MpvCore* core() const { return core_.get(); }
  Mode mode() const { return mode_; }

  // Shows black until the next file is open: a closed file leaves no picture behind.
  void clearPicture();
  bool pictureCleared() const { return cleared_; }

  // True when this process can create an OpenGL context (probed once).
  static bool OpenGlAvailable();

 signals:
  void doubleClicked();
  void frameDrawn();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  friend class GlRender;
  // The OpenGL surface could not be set up: draw in software from now on.
  void fallBackToSoftware();
  void setUpSoftware();
  void renderSoftware();
  void drawSoftware(bool force);
  static void onSoftwareUpdate(void* ctx);

  Mode mode_;
  std::unique_ptr<MpvCore> core_;
  QWidget* gl_ = nullptr;  // the drawing surface, or the container of glWindow_
  GlWindow* glWindow_ = nullptr;
  mpv_render_context* swContext_ = nullptr;
  QImage swFrame_;
  std::atomic_bool swQueued_{false};
  bool cleared_ = false;
};

}  // namespace media
