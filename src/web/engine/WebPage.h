#pragma once
// The browser's page: alerts go to the program, which filters them before showing them, and
// script errors are reported instead of being dropped.
#include <QWebEnginePage>
#include <functional>

namespace web {

class WebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  using AlertHandler = std::function<void(const QString& text)>;
  WebPage(QWebEngineProfile* profile, AlertHandler alert, QObject* parent = nullptr)
      : QWebEnginePage(profile, parent), alert_(std::move(alert)) {}

 protected:
  void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int lineNumber, const QString& sourceID) override;

 private:
  AlertHandler alert_;
};

}  // namespace web
