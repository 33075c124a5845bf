/*
 * Passes a page's alerts through the SuppressMessage filter to the handler, and logs script
 * errors.
 */
#include "web/WebPage.h"

#include <QDebug>

#include "web/WebFlow.h"

namespace web {

void WebPage::javaScriptAlert(const QUrl&, const QString& msg) {
  if (SuppressMessage(kWarningMessage, msg)) return;
  // Without a handler the alert is dropped silently.
  if (showMessage_) showMessage_(msg);
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                       int lineNumber, const QString& sourceID) {
  // Information and warning messages are dropped.
  if (level != ErrorMessageLevel) return;
  qWarning().noquote() << "script error:" << message << "at" << sourceID << "line" << lineNumber;
}

}  // namespace web
