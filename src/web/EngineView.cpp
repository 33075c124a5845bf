#include "web/EngineView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace web {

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
