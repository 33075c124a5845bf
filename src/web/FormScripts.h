#pragma once
// Scripts that walk a page's forms. Names and values enter each script only as JSON string
// literals, so a quote or backslash in a password cannot change what the script does.
//
// Each script first checks that the document it runs in is still the page that was checked:
// the page's HTML is read after it finished loading and the script runs after that, so a page
// that moves on in between (a client-side redirect) must not receive the values.
#include <QString>
#include <QUrl>

namespace web {

// Sets the value of every form element called `name` and clicks it, when the document's origin
// and path are `page`'s; the script's result is whether one was found.
QString FillFormFieldScript(const QUrl& page, const QString& name, const QString& value);

// Clicks every form element whose value is `value`, on `page` only; the result is whether one
// was found.
QString ClickFormElementScript(const QUrl& page, const QString& value);

// `page`'s origin as a document reports it in `location.origin`: "https://host", the port only
// when it is not the scheme's own.
QString PageOrigin(const QUrl& page);

// `text` as a JavaScript string literal.
QString ScriptString(const QString& text);

}  // namespace web
