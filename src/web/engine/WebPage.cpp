#include "web/engine/WebPage.h"

#include <QDebug>
#include <QTimer>

namespace web {

void WebPage::javaScriptAlert(const QUrl&, const QString& msg) {
  if (alert_) alert_(msg);
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                       int lineNumber, const QString& sourceID) {
  if (level != ErrorMessageLevel) return;
  qWarning().noquote() << "script error:" << message << "at" << sourceID << "line" << lineNumber;
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  // The engine refuses a page of a local scheme that sends a form to a web address (the search
  // page's query would end on an error page). The program opens the address itself instead;
  // the query the form built is carried over percent-encoded.
  const QString target = url.scheme().toLower();
  if (type == NavigationTypeFormSubmitted && isMainFrame && !siteScheme_.isEmpty() &&
      this->url().scheme() == siteScheme_ && (target == "http" || target == "https")) {
    const QUrl results = QUrl::fromEncoded(url.toEncoded(), QUrl::StrictMode);
    if (!results.isValid()) return false;
    QTimer::singleShot(0, this, [this, results] { load(results); });
    return false;
  }
  return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

}  // namespace web
