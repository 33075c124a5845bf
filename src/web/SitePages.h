#pragma once
// The program's own two web pages, shipped with it and served in-process under kSiteScheme.
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace web {

inline constexpr const char* kSiteScheme = "reelkeep";

// What the contact page tells.
struct SiteFacts {
  QString version;
  QString settingsFile;
  QString toolsFolder;
  QString outputFolder;
  QString webDataFolder;
};

// The page's HTML for a path ("/indexsearch.php", "/contactapp.htm"), with the search form
// sending to `results` and the facts filled in; empty for any other path.
QByteArray SitePage(const QString& path, const QUrl& results, const QString& queryKey,
                    const SiteFacts& facts);

}  // namespace web
