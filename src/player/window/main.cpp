// rkplayer: one player per user; later starts hand their files to the running one.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <clocale>
#include <cstdio>
#include <memory>

#include "media/MediaView.h"
#include "media/MpvApi.h"
#include "platform/Memory.h"
#include "player/startup/DataFolder.h"
#include "player/startup/SingleInstance.h"
#include "player/window/PlayerProgram.h"
#include "player/window/PlayerTexts.h"
#include "player/window/TfrmPlova.h"
#include "shell/PlainMessageBox.h"

namespace {
// Files named relative to this process's folder mean nothing to the running instance.
QStringList absoluteParameters(const QStringList& args) {
  QStringList out;
  for (const QString& a : args) {
    const QFileInfo info(a);
    out << (info.isRelative() && info.exists() ? info.absoluteFilePath() : a);
  }
  return out;
}

// For the start-up benchmark: "rkplayer: first frame" on standard output once the first picture
// of the file is on the screen.
void ReportFirstFrame(media::MediaView* view) {
  struct Progress {
    bool restarted = false;
    bool printed = false;
  };
  auto progress = std::make_shared<Progress>();
  QObject::connect(view->core(), &media::MpvCore::playbackRestarted, view,
                   [progress] { progress->restarted = true; });
  QObject::connect(view, &media::MediaView::frameDrawn, view, [progress] {
    if (!progress->restarted || progress->printed) return;
    progress->printed = true;
    std::puts("rkplayer: first frame");
    std::fflush(stdout);
  });
}
}  // namespace

int main(int argc, char** argv) {
  platform::ReturnFreedMemory();  // before anything is allocated
  // mpv needs the C numeric locale. The video view's OpenGL context is shared with none: a
  // shared context would be one more made before the first picture.
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  player::SetUpApplication();

  const QStringList params = absoluteParameters(app.arguments().mid(1));
  startup::SingleInstance instance;
  try {
    if (instance.AlreadyRunning(startup::kPlayerWindowClass, true, params)) return 0;
  } catch (const startup::SharedMemError& error) {
    shell::PlainMessageBox(nullptr, QMessageBox::Critical,
                           QString::fromLatin1(player::kApplicationTitle),
                           QString::fromUtf8(error.what()));
    return 1;
  }

  // This process plays: libmpv loads on a thread of its own while the window is set up (not
  // earlier: the loader would keep the application object waiting for its plugins).
  media::PreloadMpv();
  player::PlayerProgram program(params, startup::DataFolder());
  instance.SetOnParameter(startup::kPlayerWindowClass,
                          [&program](const QString& p) { program.window().HandleParameter(p); });
  if (qEnvironmentVariableIsSet("RK_REPORT_FIRST_FRAME"))
    ReportFirstFrame(program.window().videoWindow());
  program.show();
  return app.exec();
}
