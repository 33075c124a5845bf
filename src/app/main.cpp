#include <QApplication>
#include <QScreen>
#include <clocale>

#include "app/Controllers.h"
#include "app/FirstPaint.h"
#include "helpers/UpdateCommand.h"
#include "platform/FontWarmup.h"
#include "platform/Privileges.h"
#include "platform/Proxy.h"
#include "shell/MessageBoxes.h"
#include "shell/TForm1.h"
#include "shell/TMainInstance.h"

int main(int argc, char** argv) {
  // Every request of the program, the helper update's too, goes through the environment's proxy.
  platform::InstallProxyFactory();
  // The helper update runs from a terminal or a timer: no window, so no display is needed.
  if (helpers::WantsHelperUpdate(argc, argv)) {
    QCoreApplication app(argc, argv);
    return helpers::RunUpdateCommand("reelkeep");
  }
  // The browser engine's sandbox refuses to start as root; only then is it switched off.
  if (platform::RunningAsRoot() && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  platform::FontConfigWarmup fonts;
  // mpv needs the C numeric locale. OpenGL contexts are shared only once the browser is loaded
  // (web::MakeEngineView): set up at start, the shared context delayed every window.
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  shell::SetProgramIdentity();
  QApplication::setApplicationVersion(RK_VERSION);

  // A second copy brings the running one to the front and ends before it writes anything.
  shell::TMainInstance guard;
  if (!guard.BecomeFirst()) return 0;

  fonts.wait();
  shell::TForm1 window(&app::MakeController);
  QObject::connect(&guard, &shell::TMainInstance::RaiseRequested, &window,
                   qOverload<>(&shell::TForm1::BringToFront));

  // For the start-up benchmark: report once the shown window has been painted, then leave.
  if (qEnvironmentVariableIsSet("RK_EXIT_AFTER_SHOW")) app::ReportFirstPaint(&window);

  if (QScreen* screen = QGuiApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - window.rect().center());
  window.show();
  return app.exec();
}
