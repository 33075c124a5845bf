// The start-up cookie clean-up on a cookie database of the browser's layout, and the program's
// own two pages.
#include <sqlite3.h>

#include <QtTest>

#include "support/RkTest.h"
#include "web/SiteCookies.h"
#include "web/SitePages.h"

namespace {

// A cookie database with the columns the clean-up reads, holding one cookie per host.
void makeDatabase(const QString& path, const QStringList& hosts) {
  sqlite3* db = nullptr;
  // A failed QCOMPARE here returns from this helper only. The calling test is marked as failed but
  // still runs its next statements.
  QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
  // The UNIQUE rule covers host, name and path. The rows below share the name SID and the path /,
  // so a host listed twice would fail at its insert.
  QCOMPARE(sqlite3_exec(db,
                        "CREATE TABLE cookies (creation_utc INTEGER NOT NULL, host_key TEXT NOT "
                        "NULL, name TEXT NOT NULL, value TEXT NOT NULL, path TEXT NOT NULL, "
                        "UNIQUE (host_key, name, path))",
                        nullptr, nullptr, nullptr),
           SQLITE_OK);
  for (const QString& host : hosts) {
    // The host goes into the statement as plain text, so a name in the list must not contain a
    // single quote.
    const QByteArray sql =
        "INSERT INTO cookies VALUES (1, '" + host.toUtf8() + "', 'SID', 'v', '/')";
    QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
  }
  // Each insert commits by itself, so the rows are in the file before the clean-up opens it by
  // path.
  sqlite3_close(db);
}

// Reads back the hosts left in the table, one entry per row. If the open or the query fails, the
// list stays empty, which no data row of the clean-up test expects.
QStringList hostsIn(const QString& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  QStringList hosts;
  sqlite3_exec(
      db, "SELECT host_key FROM cookies ORDER BY host_key",
      [](void* out, int, char** values, char**) {
        static_cast<QStringList*>(out)->append(QString::fromUtf8(values[0]));
        return 0;
      },
      &hosts, nullptr);
  sqlite3_close(db);
  return hosts;
}

}  // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one named the same plus _data,
// calling it once for each row added there.
class TestWebSite : public QObject {
  Q_OBJECT

 private slots:
  void siteCookiesRemoved_data() {
    QTest::addColumn<QString>("siteName");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<int>("removed");
    // Every host that contains the site's name, whatever its domain.
    QTest::newRow("the site's name in any host")
        << "youtube" << QStringList{"127.0.0.1", "accounts.example.org"} << 5;
    QTest::newRow("setting in capitals")
        << "YouTube" << QStringList{"127.0.0.1", "accounts.example.org"} << 5;
    QTest::newRow("a local site") << "127.0.0.1"
                                  << QStringList{".m.youtube.com",  ".youtube.com",
                                                 ".youtube.de",     "accounts.example.org",
                                                 "www.YouTube.com", "www.youtube-nocookie.com"}
                                  << 1;
    // An empty string is contained in every host, so without a special case this row would clear
    // the table. The kept list is not used when the removed count is 0.
    QTest::newRow("no site name removes nothing") << "" << QStringList{} << 0;
  }
  void siteCookiesRemoved() {
    QFETCH(QString, siteName);
    QFETCH(QStringList, kept);
    QFETCH(int, removed);
    // The row's tag is part of the file name, so the rows do not share a database; CREATE TABLE
    // would fail on one already filled.
    const QString path = rktest::homeDir() + "/Cookies-" + QString(QTest::currentDataTag());
    const QStringList all{
        ".youtube.com",   "www.YouTube.com", "accounts.example.org",    "127.0.0.1",
        ".m.youtube.com", ".youtube.de",     "www.youtube-nocookie.com"};
    makeDatabase(path, all);
    QCOMPARE(web::RemoveSiteCookies(path, siteName), removed);
    // With a count of 0 all seven hosts must remain, otherwise just the row's kept list. Checking
    // the hosts as well as the count catches a clean-up that deletes the right number of wrong
    // rows.
    QStringList expected = removed == 0 ? all : kept;
    expected.sort();
    QStringList left = hostsIn(path);
    left.sort();
    QCOMPARE(left, expected);
  }

  void missingOrBrokenDatabaseRemovesNothing() {
    QCOMPARE(web::RemoveSiteCookies(rktest::homeDir() + "/no-such-file", "youtube.com"), 0);
    // A plain sqlite3_open creates a file that is missing, so the count of 0 alone would not show
    // that the clean-up left the disk untouched.
    QVERIFY(!QFile::exists(rktest::homeDir() + "/no-such-file"));
    const QString junk = rktest::homeDir() + "/junk";
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // SQLite can open such a file without complaint and report the error only at the first
    // statement, so this reaches a later failure than the missing file does.
    f.write("not a database");
    f.close();
    QCOMPARE(web::RemoveSiteCookies(junk, "youtube.com"), 0);
  }

  void cookieDatabaseInTheStorageFolder() {
    QCOMPARE(web::CookieDatabasePath("/data/web"), QString("/data/web/Cookies"));
  }

  void searchPageSendsToTheResults() {
    const QByteArray html = web::SitePage(
        "/indexsearch.php", QUrl("http://127.0.0.1:81/results?a=1&b=2"), "search_query", {});
    // The query's & must appear as &amp; inside the attribute, while the rest of the address stays
    // as given.
    QVERIFY(html.contains("action=\"http://127.0.0.1:81/results?a=1&amp;b=2\""));
    QVERIFY(html.contains("name=\"search_query\""));
    QVERIFY(html.contains("<form"));
    // No opening braces of a placeholder may be left in the finished page.
    QVERIFY(!html.contains("{{"));
    // The Download button is one of the picture buttons, not in the top bar with the links.
    QVERIFY(html.contains("Click the Download button (the first of the four picture buttons"));
    QVERIFY(!html.contains("in the top bar"));
  }

  void contactPageTellsVersionAndFolders() {
    // The third folder holds <, > and & so that the page has to escape a value that comes from the
    // file system.
    web::SiteFacts facts{"1.2", "/home/u/.local/share/Reelkeep/reelkeep.ini",
                         "/home/u/.local/share/Reelkeep/", "/home/u/Documents/<Reel>&keep/",
                         "/home/u/.local/share/Reelkeep/web"};
    const QByteArray html = web::SitePage("/contactapp.htm", QUrl(), "q", facts);
    QVERIFY(html.contains("The Reelkeep - Video Downloader &amp; Converter"));
    QVERIFY(html.contains(">1.2<"));
    QVERIFY(html.contains("/home/u/.local/share/Reelkeep/reelkeep.ini"));
    QVERIFY(html.contains("/home/u/Documents/&lt;Reel&gt;&amp;keep/"));
    QVERIFY(html.contains("/home/u/.local/share/Reelkeep/web"));
    QVERIFY(!html.contains("{{"));
  }

  void otherPathsHaveNoPage_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("root") << "/";
    // Paths match by exact case: /indexsearch.php has a page, this spelling has none.
    QTest::newRow("case differs") << "/IndexSearch.php";
    // A request path must not reach a page's source by climbing out with two dots.
    QTest::newRow("resource path") << "/../search.html";
  }
  void otherPathsHaveNoPage() {
    QFETCH(QString, path);
    QVERIFY(web::SitePage(path, QUrl("http://x/results"), "q", {}).isEmpty());
  }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file, not in
// a header.
RK_TEST_MAIN(TestWebSite)
#include "test_web_site.moc"
