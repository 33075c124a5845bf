/*
 * Deletes one site's cookies directly in the browser profile's SQLite file; when a step fails, the
 * count returned is 0.
 */
#include "web/SiteCookies.h"

#include <sqlite3.h>

#include <QFileInfo>

namespace web {

QString CookieDatabasePath(const QString& storageFolder) { return storageFolder + "/Cookies"; }

int RemoveSiteCookies(const QString& databasePath, const QString& siteName) {
  // An empty name must stop here, because instr() finds an empty text in every host and all
  // cookies would go.
  if (siteName.isEmpty() || !QFileInfo(databasePath).isFile()) return 0;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it has to be closed.
    sqlite3_close(db);
    return 0;
  }
  sqlite3_busy_timeout(db, 1000);
  int removed = 0;
  sqlite3_stmt* statement = nullptr;
  // instr() compares bytes; both sides are lower-cased first.
  const char* sql = "DELETE FROM cookies WHERE instr(lower(host_key), ?1) > 0";
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
    const QByteArray name = siteName.toLower().toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(statement) == SQLITE_DONE) removed = sqlite3_changes(db);
  }
  // The statement must go before the connection, since sqlite3_close refuses while one is open.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return removed;
}

}  // namespace web
