#pragma once
// Scripts that walk a page's forms. Names and values enter each script only as JSON string
// literals, so a quote or backslash in a password cannot change what the script does.
#include <QString>

namespace web {

// Sets the value of every form element called `name` and clicks it; the script's result is
// whether one was found.
QString FillFormFieldScript(const QString& name, const QString& value);

// Clicks every form element whose value is `value`; the result is whether one was found.
QString ClickFormElementScript(const QString& value);

// `text` as a JavaScript string literal.
QString ScriptString(const QString& text);

}  // namespace web
