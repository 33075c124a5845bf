#pragma once
// Removal of the video site's cookies at start, before the browser engine opens its store.
#include <QString>

namespace web {

// The browser profile's cookie database inside its storage folder.
QString CookieDatabasePath(const QString& storageFolder);

// Deletes from the cookie database at `databasePath` every cookie whose domain, in lower case,
// contains `siteName` (also in lower case); other cookies stay. Returns how many were removed;
// a missing or unreadable database removes nothing.
int RemoveSiteCookies(const QString& databasePath, const QString& siteName);

}  // namespace web
