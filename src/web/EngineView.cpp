#include "web/EngineView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>

#include "platform/Proxy.h"

// Qt's own setter of the context every shared OpenGL context shares with (exported by Qt GUI;
// Qt makes it itself when Qt::AA_ShareOpenGLContexts is set before the application object).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace web {

namespace {
// The browser engine shares OpenGL contexts with the window. The shared context is made the
// first time the engine is loaded, not at every start of the program, where it delayed the
// window by about 100 ms though most sessions never open a page.
void ensureGlobalShareContext() {
  if (QOpenGLContext::globalShareContext()) return;
  auto* context = new QOpenGLContext(QCoreApplication::instance());
  if (!context->create()) {
    delete context;
    return;  // the engine then draws without sharing
  }
  qt_gl_set_global_share_context(context);
}
}  // namespace

QStringList EngineModuleCandidates() {
  const QString configured = qEnvironmentVariable("RK_BROWSER_MODULE");
  if (!configured.isEmpty()) return {configured};
  const QString programFolder = QCoreApplication::applicationDirPath();
  return {programFolder + '/' + kEngineModuleName,
          QDir::cleanPath(programFolder + "/../lib/reelkeep/" + kEngineModuleName)};
}

std::unique_ptr<EngineView> MakeEngineView(QWidget* parent, const EngineSetup& setup,
                                           QString* error) {
  static CreateEngineViewFunction create = nullptr;
  static QString loadError;
  if (!create && loadError.isEmpty()) {
    ensureGlobalShareContext();
    platform::PrepareBrowserProxy();
    QStringList tried;
    for (const QString& path : EngineModuleCandidates()) {
      if (!QFileInfo::exists(path)) {
        tried << path + ": not found";
        continue;
      }
      // The module stays loaded for the rest of the run: the engine cannot be unloaded.
      QLibrary module(path);
      create = reinterpret_cast<CreateEngineViewFunction>(module.resolve(kCreateEngineViewSymbol));
      if (create) break;
      tried << module.errorString();
    }
    if (!create) loadError = tried.join("; ");
  }
  if (!create) {
    if (error) *error = loadError;
    return nullptr;
  }
  return std::unique_ptr<EngineView>(create(parent, setup));
}

}  // namespace web
