/*
 * Serves HTML from a page callback under a scheme whose name the caller chooses.
 */
#include "web/engine/SiteSchemeHandler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace web {

void SiteSchemeHandler::RegisterScheme(const QByteArray& name) {
  // An unknown name yields a scheme with an empty name, so the comparison holds only if it is
  // already registered. A second browser therefore skips registration.
  if (QWebEngineUrlScheme::schemeByName(name).name() == name) return;
  QWebEngineUrlScheme scheme(name);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void SiteSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  // Without a callback the request ends as not found, just like an unknown path.
  const QByteArray html = page_ ? page_(job->requestUrl().path()) : QByteArray();
  if (html.isEmpty()) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* body = new QBuffer(job);
  body->setData(html);
  job->reply("text/html;charset=utf-8", body);
}

}  // namespace web
