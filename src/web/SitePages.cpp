/*
 * Builds the two built-in pages from HTML templates in the program's resources, replacing each
 * {{...}} mark with an escaped value.
 */
#include "web/SitePages.h"

#include <QFile>

// Stands outside the namespaces because Q_INIT_RESOURCE does not work inside one.
static void initWebResources() { Q_INIT_RESOURCE(web); }

namespace web {
namespace {

QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

QByteArray page(const char* resource) {
  initWebResources();
  QFile file(resource);
  // A resource that cannot be opened gives an empty page, the same result as an unknown path.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QByteArray SitePage(const QString& path, const QUrl& results, const QString& queryKey,
                    const SiteFacts& facts) {
  if (path == "/indexsearch.php") {
    QByteArray html = page(":/web/search.html");
    // Encoding for the address comes first, then escaping for HTML, which turns an "&" between
    // parameters into "&amp;".
    html.replace("{{RESULTS}}", escaped(results.toString(QUrl::FullyEncoded)));
    html.replace("{{QUERY_KEY}}", escaped(queryKey));
    return html;
  }
  if (path == "/contactapp.htm") {
    QByteArray html = page(":/web/contact.html");
    html.replace("{{VERSION}}", escaped(facts.version));
    html.replace("{{SETTINGS_FILE}}", escaped(facts.settingsFile));
    html.replace("{{TOOLS_FOLDER}}", escaped(facts.toolsFolder));
    html.replace("{{OUTPUT_FOLDER}}", escaped(facts.outputFolder));
    html.replace("{{WEB_DATA_FOLDER}}", escaped(facts.webDataFolder));
    return html;
  }
  return QByteArray();
}

}  // namespace web
