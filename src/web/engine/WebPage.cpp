#include "web/engine/WebPage.h"

#include <QDebug>

namespace web {

void WebPage::javaScriptAlert(const QUrl&, const QString& msg) {
  if (alert_) alert_(msg);
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                       int lineNumber, const QString& sourceID) {
  if (level != ErrorMessageLevel) return;
  qWarning().noquote() << "script error:" << message << "at" << sourceID << "line" << lineNumber;
}

}  // namespace web
