/*
 * Builds the panel's addresses from the settings and tells which of them a given page is.
 * FromConfig sends each service's setting through ServiceAddress, so a path or query written in a
 * setting has no effect. The login check compares an address part by part, while the search and
 * contact checks compare it whole, apart from the fragment.
 */
#include "web/WebAddresses.h"

#include <QUrlQuery>

#include "platform/Config.h"

namespace web {
namespace {

// An empty address matches nothing, not even another empty one. "/contactapp.htm#top" is still the
// contact page, but an added query makes it a different page.
bool samePage(const QUrl& a, const QUrl& b) {
  return !a.isEmpty() && a.adjusted(QUrl::RemoveFragment) == b.adjusted(QUrl::RemoveFragment);
}

}  // namespace

int EffectivePort(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.port(scheme == "https" ? 443 : scheme == "http" ? 80 : -1);
}

QUrl ServiceAddress(const QString& setting, const QString& path, const QString& query) {
  const QUrl configured(setting);
  QUrl url;
  url.setScheme(configured.scheme());
  url.setAuthority(configured.authority());
  url.setPath(path);
  if (!query.isEmpty()) url.setQuery(query);
  return url;
}

WebAddresses WebAddresses::FromConfig() {
  namespace config = platform::config;
  WebAddresses a;
  a.login = ServiceAddress(config::AccountLoginAddress(), "/accounts/ServiceLoginAuth",
                           "service=youtube");
  a.home = ServiceAddress(config::MyVideosPageAddress(), "/");
  a.upload = ServiceAddress(config::UploadPageAddress(), "/my_videos_upload", "restrict=html_form");
  a.myVideos = ServiceAddress(config::MyVideosPageAddress(), "/my_videos");
  a.results = ServiceAddress(config::MyVideosPageAddress(), "/results");
  a.search = ServiceAddress(config::SearchPageAddress(), "/indexsearch.php");
  a.contact = ServiceAddress(config::ContactPageAddress(), "/contactapp.htm");
  a.siteName = config::SiteName().toLower();
  return a;
}

bool WebAddresses::IsLoginPage(const QUrl& url) const {
  // The browser reports "https://host/" for "https://host:443/": compare the ports in use.
  if (url.scheme() != login.scheme() || url.host() != login.host() ||
      EffectivePort(url) != EffectivePort(login))
    return false;
  if (url.path() != "/accounts/ServiceLogin" && url.path() != "/accounts/ServiceLoginAuth")
    return false;
  const QUrlQuery query(url);
  // Whole decoded pairs are compared, so "continue=service%3Dyoutube" does not match, and the pair
  // may stand anywhere in the query.
  for (const auto& item : query.queryItems(QUrl::FullyDecoded))
    if (item.first == "service" && item.second == "youtube") return true;
  return false;
}

bool WebAddresses::IsSearchPage(const QUrl& url) const { return samePage(url, search); }
bool WebAddresses::IsContactPage(const QUrl& url) const { return samePage(url, contact); }

}  // namespace web
