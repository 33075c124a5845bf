#pragma once
// The embedded browser's engine lives in a module of its own (reelkeep-browser.so), loaded the
// first time a page is needed: the engine's libraries are large, and loading them at every start
// would slow down the start of a program that may never show a web page. Only this header is
// shared between the program and the module; it names no engine type.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QWidget;

namespace web {

// What the module needs to make the browser.
struct EngineSetup {
  QString profileName;    // a named, persistent profile
  QString storageFolder;  // cookies and other stored data
  QString cacheFolder;
  QString userAgent;
  QByteArray siteScheme;  // the program's own pages, served by sitePage
  std::function<QByteArray(const QString& path)> sitePage;  // empty: no such page
  std::function<void(const QString& text)> alert;           // a page's alert box
  std::function<void(bool ok)> loadFinished;  // ok: false when the page failed to load
  std::function<void(int percent)> loadProgress;
  // The proxy's user name and password for a request to `url` through `proxyHost`; false: none.
  std::function<bool(const QUrl& url, const QString& proxyHost, QString* user, QString* password)>
      proxyCredentials;
};

// The browser: profile, page and view. Destroying it closes the page first and the profile
// last, so that the engine writes its cookies.
class EngineView {
 public:
  virtual ~EngineView() = default;
  virtual QWidget* widget() = 0;
  virtual void load(const QUrl& url) = 0;
  virtual QUrl url() const = 0;
  virtual void runJavaScript(const QString& script) = 0;
  virtual void toHtml(std::function<void(const QString& html)> done) = 0;
};

// The module's one entry point.
using CreateEngineViewFunction = EngineView* (*)(QWidget* parent, const EngineSetup& setup);
inline constexpr const char* kCreateEngineViewSymbol = "rk_create_engine_view";
inline constexpr const char* kEngineModuleName = "reelkeep-browser.so";

// Where the module is looked for: RK_BROWSER_MODULE when set, else beside the program (a build
// tree) and in ../lib/reelkeep (an installed tree).
QStringList EngineModuleCandidates();

// Loads the module (once) and makes a browser in `parent`; null, with `error` saying why, when
// the module cannot be loaded.
std::unique_ptr<EngineView> MakeEngineView(QWidget* parent, const EngineSetup& setup,
                                           QString* error);

}  // namespace web
