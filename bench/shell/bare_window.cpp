// The baseline of startup_bench.py: a bare Qt Widgets window the size of Reelkeep's, started and
// reported the same way ("bare: shown" once its first paint is done, then it leaves).
#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {
class Window : public QWidget {
 public:
  Window() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) { setFixedSize(850, 586); }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Paint && !reported_) {
      reported_ = true;
      QTimer::singleShot(0, qApp, [] {
        std::printf("bare: shown\n");
        std::fflush(stdout);
        QCoreApplication::quit();
      });
    }
    return QWidget::event(e);
  }

 private:
  bool reported_ = false;
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Window window;
  if (QScreen* screen = QGuiApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - window.rect().center());
  window.show();
  return app.exec();
}
