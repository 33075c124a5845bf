#include "web/FormScripts.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "web/WebAddresses.h"

namespace web {
namespace {

// Walks every element of every form while the page has a FORM element; the first error ends
// the walk. Nothing is touched unless the document is the page that was checked.
constexpr const char* kWalk = R"JS((function (origin, path, match, act) {
  var found = false;
  try {
    if (location.origin !== origin || location.pathname !== path) return false;
    if (document.getElementsByTagName('form').length > 0) {
      for (var i = 0; i < document.forms.length; i++) {
        var elements = document.forms[i].elements;
        for (var j = 0; j < elements.length; j++) {
          if (match(elements[j])) { act(elements[j]); found = true; }
        }
      }
    }
  } catch (e) {}
  return found;
}))JS";

QString walk(const QUrl& page, const QString& match, const QString& act) {
  return QString(kWalk) + "(" + ScriptString(PageOrigin(page)) + ", " +
         ScriptString(page.path(QUrl::FullyEncoded)) + ", " + match + ", " + act + ")";
}

}  // namespace

QString ScriptString(const QString& text) {
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  // "[...]" around the one literal
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString PageOrigin(const QUrl& page) {
  QUrl origin;
  origin.setScheme(page.scheme().toLower());
  origin.setHost(page.host());
  const int port = page.port();
  if (port != -1 && port != EffectivePort(origin)) origin.setPort(port);
  return origin.toString(QUrl::FullyEncoded);
}

QString FillFormFieldScript(const QUrl& page, const QString& name, const QString& value) {
  return walk(page, "function (e) { return e.name === " + ScriptString(name) + "; }",
              "function (e) { e.value = " + ScriptString(value) + "; e.click(); }");
}

QString ClickFormElementScript(const QUrl& page, const QString& value) {
  return walk(page, "function (e) { return e.value === " + ScriptString(value) + "; }",
              "function (e) { e.click(); }");
}

}  // namespace web
