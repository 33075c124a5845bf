#pragma once
// Serves the program's own pages under its own scheme, in-process.
#include <QWebEngineUrlSchemeHandler>
#include <functional>

namespace web {

class SiteSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using PageSource = std::function<QByteArray(const QString& path)>;
  SiteSchemeHandler(PageSource page, QObject* parent = nullptr)
      : QWebEngineUrlSchemeHandler(parent), page_(std::move(page)) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override;

  // Makes the scheme known to the engine; call before the first profile exists.
  static void RegisterScheme(const QByteArray& name);

 private:
  PageSource page_;
};

}  // namespace web
