#pragma once
// Files dragged in from the file manager.
#include <QString>
#include <QStringList>

class QMimeData;

namespace shell {

// The extensions of the preview's and the ringtone's open dialogs, with the dot.
const QStringList& MediaExtensions();

// The first local file in `mime` whose extension (any case) is one of `extensions`; empty when
// there is none.
QString DroppedFile(const QMimeData* mime, const QStringList& extensions);

}  // namespace shell
