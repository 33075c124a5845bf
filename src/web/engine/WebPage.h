#pragma once
// The browser's page: alerts go to the program, which filters them before showing them, script
// errors are reported instead of being dropped, and a form of the program's own pages may send
// to the web.
#include <QWebEnginePage>
#include <functional>

namespace web {

class WebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  using AlertHandler = std::function<void(const QString& text)>;
  WebPage(QWebEngineProfile* profile, AlertHandler alert, QString siteScheme,
          QObject* parent = nullptr)
      : QWebEnginePage(profile, parent),
        alert_(std::move(alert)),
        siteScheme_(std::move(siteScheme)) {}

 protected:
  void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int lineNumber, const QString& sourceID) override;
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  AlertHandler alert_;
  QString siteScheme_;  // the program's own pages
};

}  // namespace web
