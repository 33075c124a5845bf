#pragma once
// Reading a web page's own description of its video: the Open Graph video and title tags, a
// <video src> or <source type="video/..."> element, a JSON-LD VideoObject. The page is only read,
// never run. Stream lists (.m3u8) and manifests (.mpd) are passed over: they are not media files.
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace download {

struct PageFindings {
  QString MediaAddress;  // absolute http/https address; empty when the page names none
  QString Title;         // og:title, else <title>; entities decoded
};

// `pageUrl` is where the page came from (after redirections), for relative addresses.
PageFindings ScanPage(const QByteArray& html, const QUrl& pageUrl);

// Decodes the character references of HTML text ("&amp;", "&#39;", "&#x2F;"...).
QString HtmlUnescape(const QString& text);

// `address` made absolute against `base`; empty unless it is an http or https address with a host.
QString WebAddress(const QString& address, const QUrl& base = {});

}  // namespace download
