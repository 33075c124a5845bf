#include "media/MediaView.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QOpenGLWindow>
#include <QPainter>
#include <QVBoxLayout>

#include "media/MpvApi.h"

namespace media {

namespace {
MediaView::Config& defaultConfig() {
  static MediaView::Config config;
  return config;
}

MediaView::Mode resolveMode(MediaView::Mode mode) {
  if (mode == MediaView::Mode::OpenGL && !MediaView::OpenGlAvailable())
    return MediaView::Mode::Software;
  if (mode != MediaView::Mode::Auto) return mode;
  // QOpenGLWidget cannot run on the offscreen platform, nor without an OpenGL context (a remote
  // X display without GLX): a window holding one would then show nothing at all.
  if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
      !MediaView::OpenGlAvailable())
    return MediaView::Mode::Software;
  return MediaView::Mode::OpenGL;
}

void* getProcAddress(void*, const char* name) {
  QOpenGLContext* ctx = QOpenGLContext::currentContext();
  return ctx ? reinterpret_cast<void*>(ctx->getProcAddress(name)) : nullptr;
}
}  // namespace

// mpv's OpenGL render context on whichever surface draws; freed before the core goes.
class GlRender {
 public:
  GlRender(MpvCore* core, MediaView* view) : core_(core), view_(view) {}

  // With the surface's context current. `update` asks the surface to paint again.
  void init(QObject* surface, void (*update)(void*)) {
    if (ctx_ || !core_->isValid()) return;
    mpv_opengl_init_params gl{&getProcAddress, nullptr};
    int advanced = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (Mpv()->render_context_create(&ctx_, core_->handle(), params) < 0) {
      // A context mpv cannot draw with (too old a version, say): not from inside its own
      // initialisation, but right after it, the view switches to software.
      ctx_ = nullptr;
      QMetaObject::invokeMethod(view_, &MediaView::fallBackToSoftware, Qt::QueuedConnection);
      return;
    }
    Mpv()->render_context_set_update_callback(ctx_, update, surface);
    core_->setRenderReady();
  }

  // With the context current.
  void render(QOpenGLContext* context, GLuint framebuffer, QSize pixels) {
    if (view_->pictureCleared()) {
      QOpenGLFunctions* f = context->functions();
      f->glClearColor(0, 0, 0, 1);
      f->glClear(GL_COLOR_BUFFER_BIT);
      emit view_->frameDrawn();
      return;
    }
    if (!ctx_) return;
    mpv_opengl_fbo fbo{static_cast<int>(framebuffer), pixels.width(), pixels.height(), 0};
    int flip = 1;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                 {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    Mpv()->render_context_render(ctx_, params);
    emit view_->frameDrawn();
  }

  bool active() const { return ctx_ != nullptr; }
  // With the context current.
  void free() {
    if (!ctx_) return;
    Mpv()->render_context_free(ctx_);
    ctx_ = nullptr;
  }

 private:
  MpvCore* core_;
  MediaView* view_;
  mpv_render_context* ctx_ = nullptr;
};

// A Qt OpenGL surface (a widget or a window) that mpv draws into.
template <class Surface>
class GlDrawing : public Surface {
 public:
  template <class... Args>
  GlDrawing(MpvCore* core, MediaView* view, Args... surfaceArgs)
      : Surface(surfaceArgs...), render_(core, view) {}
  ~GlDrawing() override { release(); }

 protected:
  void initializeGL() override {
    render_.init(this, &GlDrawing::onUpdate);
    if (!render_.active()) return;
    // The context may go before the surface (a new top-level window, say); it need not be
    // current when it says so.
    QObject::connect(
        this->context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { release(); },
        Qt::DirectConnection);
  }
  void paintGL() override {
    render_.render(this->context(), this->defaultFramebufferObject(),
                   this->size() * this->devicePixelRatio());
  }

 private:
  void release() {
    if (!render_.active()) return;
    this->makeCurrent();
    render_.free();
    this->doneCurrent();
  }
  // From mpv's thread.
  static void onUpdate(void* surface) {
    auto* self = static_cast<GlDrawing*>(surface);
    QMetaObject::invokeMethod(
        self, [self] { self->update(); }, Qt::QueuedConnection);
  }
  GlRender render_;
};

// Drawn into the window's backing store: QWidget::grab() sees the picture, widgets may lie on
// top, and the whole window is composed with OpenGL.
class GlSurface : public GlDrawing<QOpenGLWidget> {
 public:
  GlSurface(MpvCore* core, MediaView* view) : GlDrawing(core, view, view) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
};

// Drawn into a native window of its own, as a stand-alone player draws: the window around it
// stays a plain raster window, which spares the composition's buffers and shaders. Input passes
// through to the widgets below.
class GlWindow : public GlDrawing<QOpenGLWindow> {
 public:
  GlWindow(MpvCore* core, MediaView* view) : GlDrawing(core, view) {
    setFlag(Qt::WindowTransparentForInput);
  }
};

MediaView::MediaView(QWidget* parent) : MediaView(defaultConfig(), parent) {}

MediaView::MediaView(const Config& config, QWidget* parent)
    : QWidget(parent), mode_(resolveMode(config.mode)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  MpvCore::Options options;
  options.output = mode_ == Mode::NullVideo ? MpvCore::Output::Null : MpvCore::Output::Render;
  options.nullAudio = config.nullAudio;
  options.extra = config.extra;
  core_ = std::make_unique<MpvCore>(options, nullptr);
  // A new file brings pictures again.
  connect(core_.get(), &MpvCore::fileLoaded, this, [this] { cleared_ = false; });
  if (mode_ == Mode::OpenGL) {
    if (config.ownWindow) {
      glWindow_ = new GlWindow(core_.get(), this);
      gl_ = QWidget::createWindowContainer(glWindow_, this);
      gl_->setAttribute(Qt::WA_TransparentForMouseEvents);
      gl_->setFocusPolicy(Qt::NoFocus);  // keys stay with the window's shortcuts
    } else {
      gl_ = new GlSurface(core_.get(), this);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gl_);
  } else if (mode_ == Mode::Software) {
    setUpSoftware();
  }
}

MediaView::~MediaView() {
  // The render context must go before the core (a container takes its window with it).
  delete gl_;
  gl_ = nullptr;
  glWindow_ = nullptr;
  if (swContext_) Mpv()->render_context_free(swContext_);
  swContext_ = nullptr;
  core_.reset();
}

void MediaView::setDefaultConfig(const Config& config) { defaultConfig() = config; }

MediaView::Config MediaView::DefaultConfig() { return defaultConfig(); }

void MediaView::clearPicture() {
  cleared_ = true;
  if (!swFrame_.isNull()) swFrame_.fill(Qt::black);
  if (glWindow_) glWindow_->update();
  if (gl_) gl_->update();
  update();
}

bool MediaView::OpenGlAvailable() {
  static const bool available = [] {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create()) return false;
    const bool current = context.makeCurrent(&surface);
    if (current) context.doneCurrent();
    return current;
  }();
  return available;
}

void MediaView::fallBackToSoftware() {
  if (mode_ != Mode::OpenGL || core_->renderReady()) return;
  delete gl_;  // never inside its own initialisation: this runs queued
  gl_ = nullptr;
  glWindow_ = nullptr;
  mode_ = Mode::Software;
  setUpSoftware();
  update();
}

void MediaView::setUpSoftware() {
  if (!core_->isValid()) return;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
      {MPV_RENDER_PARAM_INVALID, nullptr}};
  if (Mpv()->render_context_create(&swContext_, core_->handle(), params) < 0) {
    swContext_ = nullptr;
    return;
  }
  Mpv()->render_context_set_update_callback(swContext_, &MediaView::onSoftwareUpdate, this);
  core_->setRenderReady();
}

void MediaView::onSoftwareUpdate(void* ctx) {
  auto* self = static_cast<MediaView*>(ctx);
  if (!self->swQueued_.exchange(true))
    QMetaObject::invokeMethod(self, &MediaView::renderSoftware, Qt::QueuedConnection);
}

void MediaView::renderSoftware() {
  swQueued_ = false;
  drawSoftware(false);
}

void MediaView::drawSoftware(bool force) {
  if (!swContext_) return;
  const bool newFrame = Mpv()->render_context_update(swContext_) & MPV_RENDER_UPDATE_FRAME;
  if (!newFrame && !force) return;
  const QSize size = this->size().expandedTo(QSize(16, 16));
  if (swFrame_.size() != size) swFrame_ = QImage(size, QImage::Format_RGB32);
  int sz[2] = {size.width(), size.height()};
  size_t stride = static_cast<size_t>(swFrame_.bytesPerLine());
  mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, sz},
                               {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                               {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                               {MPV_RENDER_PARAM_SW_POINTER, swFrame_.bits()},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  if (Mpv()->render_context_render(swContext_, params) >= 0) {
    update();
    emit frameDrawn();
  }
}

void MediaView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (mode_ == Mode::Software && !swFrame_.isNull() && core_->isFileLoaded() && !cleared_)
    p.drawImage(rect(), swFrame_);
  else
    p.fillRect(rect(), Qt::black);
}

void MediaView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Redraw the held frame at the new size.
  if (mode_ == Mode::Software && swContext_)
    QMetaObject::invokeMethod(
        this, [this] { drawSoftware(true); }, Qt::QueuedConnection);
}

void MediaView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit doubleClicked();
  QWidget::mouseDoubleClickEvent(event);
}

}  // namespace media
