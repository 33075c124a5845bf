/*
 * Picks a usable media file out of a drag-and-drop by checking its URLs in order against a list of
 * extensions.
 */
#include "shell/FileDrops.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace shell {

const QStringList& MediaExtensions() {
  static const QStringList extensions{".avi",  ".mp3", ".wav", ".flv", ".mp4",
                                      ".mpeg", ".mpg", ".wmv", ".wma", ".3gp",
                                      ".vob",  ".mov", ".aac", ".rm",  ".m4a"};
  return extensions;
}

QString DroppedFile(const QMimeData* mime, const QStringList& extensions) {
  if (!mime || !mime->hasUrls()) return {};
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    const QFileInfo fi(url.toLocalFile());
    // Only the part after the last dot counts, and it is lowercased, so entries in the list must
    // be lowercase with their dot. A folder named like a media file is passed over.
    if (fi.isFile() && extensions.contains(QLatin1Char('.') + fi.suffix().toLower()))
      return fi.absoluteFilePath();
  }
  return {};
}

}  // namespace shell
