#pragma once
// The browser's page: the message boxes a page asks for pass the filter before they are shown,
// and script errors are reported instead of being dropped.
#include <QWebEnginePage>
#include <functional>

namespace web {

class WebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  using MessageHandler = std::function<void(const QString& text)>;

  WebPage(QWebEngineProfile* profile, MessageHandler showMessage, QObject* parent = nullptr)
      : QWebEnginePage(profile, parent), showMessage_(std::move(showMessage)) {}

 protected:
  // EmbeddedWB1ShowMessage: an alert is a warning box.
  void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int lineNumber, const QString& sourceID) override;

 private:
  MessageHandler showMessage_;
};

}  // namespace web
