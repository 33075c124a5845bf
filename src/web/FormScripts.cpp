#include "web/FormScripts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace web {
namespace {

// Walks every element of every form while the page has a FORM element; the first error ends
// the walk.
constexpr const char* kWalk = R"JS((function (match, act) {
  var found = false;
  try {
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

}  // namespace

QString ScriptString(const QString& text) {
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  // "[...]" around the one literal
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString FillFormFieldScript(const QString& name, const QString& value) {
  return QString(kWalk) + "(function (e) { return e.name === " + ScriptString(name) +
         "; }, function (e) { e.value = " + ScriptString(value) + "; e.click(); })";
}

QString ClickFormElementScript(const QString& value) {
  return QString(kWalk) + "(function (e) { return e.value === " + ScriptString(value) +
         "; }, function (e) { e.click(); })";
}

}  // namespace web
