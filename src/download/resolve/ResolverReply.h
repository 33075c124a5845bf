#pragma once
// The resolver service's tagged reply, the title-to-file-name cleaning and the paste rule of the
// address box. Plain text work, no network and no widgets.
#include <QString>

#include "download/resolve/AddressResolver.h"

namespace download {

// Text between `openTag` and the first `closeTag` that lies wholly within the `window`
// characters after the first `openTag`; empty when either tag is missing or out of reach.
QString TagValue(const QString& reply, const QString& openTag, const QString& closeTag, int window);

struct ResolvedVideo {
  QString MediaAddress;    // "&amp;" already turned into "&"
  QString MediaExtension;  // ".mp4" or ".flv"
  QString VideoTitle;      // cleaned
  QString AudioAddress;    // the sound stream of a two-stream MP4, else empty
  qint64 AudioSize = 0;    // its size when known
};

// The MP4 address when the reply holds one, else the FLV address (even when empty), and the
// cleaned title.
ResolvedVideo ParseResolverReply(const QString& reply);
// The same choice and cleaning for values that did not come as reply text.
ResolvedVideo ResolvedFromValues(const ResolverValues& values);
// The three tagged values of a reply, raw.
ResolverValues ReplyValues(const QString& reply);
// The reply text that carries `values` (what the resolver service answers).
QString FormatResolverReply(const ResolverValues& values);

// Removes what cannot stand in a file name, or only clutters it, then trims.
QString CleanTitle(const QString& title);

// Longest file name, in bytes of UTF-8, that Linux file systems take.
inline constexpr qsizetype kMaxFileNameBytes = 255;

// The cleaned title shortened, on a character boundary, so that title + extension fits in
// kMaxFileNameBytes bytes of UTF-8; trailing spaces a cut leaves are trimmed.
QString FitTitle(const QString& cleanedTitle, const QString& extension);

// Whether the title is the one the site gives pages without a playable video.
bool IsUnavailableTitle(const QString& cleanedTitle);

// Whether the text is one web address: http:// or https:// (any case), a host, no blanks.
bool IsWebAddress(const QString& text);

// What a click on the address box takes from the clipboard: its text without surrounding blanks
// when that is one web address, else empty.
QString PastedAddress(const QString& clipboardText);

}  // namespace download
