// The module's entry point: the engine's profile, page and view behind EngineView.
#include <QAuthenticator>
#include <QPointer>
#include <QSet>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "web/EngineView.h"
#include "web/engine/SiteSchemeHandler.h"
#include "web/engine/WebPage.h"

namespace web {
namespace {

// Wraps one profile, page and view of the engine so that the program can use them through
// EngineView alone. The constructor works in a fixed order: scheme, profile, scheme handler, view,
// then the page that joins them, and last the signals that carry load results, progress and proxy
// requests to the callbacks in the setup. Commands go to the page or view, and the destructor
// takes everything down again, profile last.
class EngineBrowser : public EngineView {
 public:
  EngineBrowser(QWidget* parent, const EngineSetup& setup) {
    SiteSchemeHandler::RegisterScheme(setup.siteScheme);
    // A profile with a name keeps its data on disk, which the cookies need to outlast a run. It
    // has no parent, so the destructor has to delete it.
    profile_ = new QWebEngineProfile(setup.profileName);
    profile_->setPersistentStoragePath(setup.storageFolder);
    profile_->setCachePath(setup.cacheFolder);
    profile_->setHttpUserAgent(setup.userAgent);
    // The profile does not take ownership of a handler; making it the parent keeps the handler
    // alive exactly as long as the profile.
    profile_->installUrlSchemeHandler(setup.siteScheme,
                                      new SiteSchemeHandler(setup.sitePage, profile_));
    view_ = new QWebEngineView(parent);
    view_->setObjectName("EmbeddedWB1");
    page_ = new WebPage(profile_, setup.alert, QString::fromLatin1(setup.siteScheme), view_);
    QWebEngineSettings* s = page_->settings();
    s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    view_->setPage(page_);
    // Here and below page_ is also the context object, so the connections end with the page.
    if (setup.loadFinished)
      QObject::connect(page_, &QWebEnginePage::loadFinished, page_,
                       [f = setup.loadFinished](bool ok) { f(ok); });
    // Each proxy's credentials once per page: rejected ones are not sent again and again.
    if (setup.proxyCredentials)
      QObject::connect(page_, &QWebEnginePage::proxyAuthenticationRequired, page_,
                       [f = setup.proxyCredentials, asked = QSet<QString>()](
                           const QUrl& url, QAuthenticator* auth, const QString& host) mutable {
                         QString user;
                         QString password;
                         // A host is marked only after credentials were found, so one without them
                         // is looked up again next time. On either refusal auth is left untouched.
                         if (asked.contains(host) || !f(url, host, &user, &password)) return;
                         asked.insert(host);
                         auth->setUser(user);
                         auth->setPassword(password);
                       });
    if (setup.loadProgress)
      QObject::connect(page_, &QWebEnginePage::loadProgress, page_, setup.loadProgress);
  }
  ~EngineBrowser() override {
    // Page first, then the profile: only then does the engine write its cookies.
    delete page_;
    delete view_;
    delete profile_;
  }

  QWidget* widget() override { return view_; }
  void load(const QUrl& url) override { view_->load(url); }
  QUrl url() const override { return page_ ? page_->url() : QUrl(); }
  void runJavaScript(const QString& script) override {
    if (page_) page_->runJavaScript(script);
  }
  void toHtml(std::function<void(const QString&)> done) override {
    if (page_) page_->toHtml(std::move(done));
  }

 private:
  QWebEngineProfile* profile_ = nullptr;
  QPointer<QWebEngineView> view_;
  QPointer<WebPage> page_;
};

}  // namespace
}  // namespace web

// C linkage keeps the exported name unmangled, so it can be looked up by that name in the loaded
// module. The caller owns the returned object.
extern "C" Q_DECL_EXPORT web::EngineView* rk_create_engine_view(QWidget* parent,
                                                                const web::EngineSetup& setup) {
  return new web::EngineBrowser(parent, setup);
}
