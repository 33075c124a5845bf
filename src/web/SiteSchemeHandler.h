#pragma once
// Serves the program's own pages (kSiteScheme) from the bundled files, in-process.
#include <QWebEngineUrlSchemeHandler>
#include <functional>

#include "web/SitePages.h"

namespace web {

class SiteSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using FactsSource = std::function<SiteFacts()>;

  SiteSchemeHandler(QUrl results, FactsSource facts, QObject* parent = nullptr)
      : QWebEngineUrlSchemeHandler(parent),
        results_(std::move(results)),
        facts_(std::move(facts)) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override;

  // Makes the scheme known to the engine; call before the first profile exists.
  static void RegisterScheme();

 private:
  QUrl results_;
  FactsSource facts_;
};

}  // namespace web
