/*
 * Answers requests for the program's own scheme with HTML that SitePage builds in memory, and
 * registers that scheme with the engine.
 */
#include "web/SiteSchemeHandler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "web/WebAddresses.h"

namespace web {

void SiteSchemeHandler::RegisterScheme() {
  // A static's initialiser runs on the first call only, so later calls do not register the scheme
  // again.
  static const bool registered = [] {
    QWebEngineUrlScheme scheme(kSiteScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
  }();
  Q_UNUSED(registered);
}

void SiteSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  // The facts are fetched anew for each request; without a source, default ones stand in.
  const QByteArray html = SitePage(job->requestUrl().path(), results_,
                                   WebAddresses::kSearchQueryKey, facts_ ? facts_() : SiteFacts{});
  if (html.isEmpty()) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // Owned by the job, which reads it after this method has returned.
  auto* body = new QBuffer(job);
  body->setData(html);
  job->reply("text/html;charset=utf-8", body);
}

}  // namespace web
