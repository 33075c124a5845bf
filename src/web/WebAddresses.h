#pragma once
// The addresses of the web panel. Each service's scheme, host and port come from its setting
// (platform::config); the paths and query keys are fixed here.
#include <QString>
#include <QUrl>

namespace web {

struct WebAddresses {
  QUrl login;        // account service: /accounts/ServiceLoginAuth?service=youtube
  QUrl home;         // the video site's main host, path "/"
  QUrl upload;       // upload host: /my_videos_upload?restrict=html_form
  QUrl myVideos;     // main host: /my_videos
  QUrl results;      // main host: /results, the query under kSearchQueryKey
  QUrl search;       // the program's site: /indexsearch.php
  QUrl contact;      // the program's site: /contactapp.htm
  QString siteName;  // the video site's name ("youtube"), as its cookies' hosts contain it

  static constexpr const char* kSearchQueryKey = "search_query";

  // From the current settings.
  static WebAddresses FromConfig();

  // A login page of the configured account service: same scheme, host and port, one of the two
  // login paths, and the query names the video site's service. A port left out counts as the
  // scheme's own. A page that merely mentions that text elsewhere in its address is not one.
  bool IsLoginPage(const QUrl& url) const;
  bool IsHomePage(const QUrl& url) const { return url == home; }
  bool IsSearchPage(const QUrl& url) const;
  bool IsContactPage(const QUrl& url) const;
};

// The port a connection to `url` uses: the one written, else the scheme's own (-1: none known).
int EffectivePort(const QUrl& url);

// `setting`'s scheme and authority with `path` and `query` in place of whatever it held.
QUrl ServiceAddress(const QString& setting, const QString& path, const QString& query = {});

}  // namespace web
