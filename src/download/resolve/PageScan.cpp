/*
 * Finds a page's media address and title by matching regular expressions against the HTML text,
 * without building a document tree. ScanPage collects the meta tags once for both the Open Graph
 * video and the title, then tries video and source elements and JSON-LD scripts in turn, each only
 * while no address has been found. Candidates pass through mediaFile and WebAddress, which resolve
 * them against the page's address and return empty for one that cannot be used, and that empty
 * string is what moves the search on.
 */
#include "download/resolve/PageScan.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>

namespace download {
namespace {

using Attributes = QHash<QString, QString>;

Attributes attributesOf(const QString& tagBody) {
  // Group 1 is the name; groups 2, 3 and 4 hold a double-quoted, single-quoted or bare value. An
  // attribute without "=", such as "controls", does not match and is absent from the result.
  static const QRegularExpression attr(
      R"re(([A-Za-z_:][-A-Za-z0-9_:.]*)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re");
  Attributes a;
  for (auto it = attr.globalMatch(tagBody); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString name = m.captured(1).toLower();
    // The first of two attributes with the same name wins, as in HTML parsing.
    if (a.contains(name)) continue;
    QString value = m.captured(2);
    // A group that took no part in the match is null, whereas content="" gives an empty, non-null
    // value, so a deliberately empty attribute stops here.
    if (value.isNull()) value = m.captured(3);
    if (value.isNull()) value = m.captured(4);
    a.insert(name, HtmlUnescape(value));
  }
  return a;
}

// Every <name ...> tag of the page, its attributes in order of appearance.
QList<Attributes> tags(const QString& html, const char* name) {
  // The word boundary keeps "meta" from matching a longer name such as "<metadata>".
  const QRegularExpression re(QString("<%1\\b([^>]*)>").arg(QLatin1String(name)),
                              QRegularExpression::CaseInsensitiveOption);
  QList<Attributes> found;
  for (auto it = re.globalMatch(html); it.hasNext();) found << attributesOf(it.next().captured(1));
  return found;
}

bool isVideoType(const QString& type) { return type.trimmed().toLower().startsWith("video/"); }

// A web address of a media file: a stream list (.m3u8) or a manifest (.mpd) is not one.
QString mediaFile(const QString& candidate, const QUrl& base) {
  const QString address = WebAddress(candidate, base);
  // Only the path is tested, so "/live/a.m3u8?id=1" is still recognised as a stream list, while
  // "/v.mp4?next=b.mpd" passes as a file.
  const QString path = QUrl(address).path().toLower();
  if (path.endsWith(".m3u8") || path.endsWith(".m3u") || path.endsWith(".mpd")) return {};
  return address;
}

// og:video (alias og:video:url) opens a video; og:video:secure_url and og:video:type describe the
// latest one. A video whose type is given and is not video/* is a player page, not a file.
QString openGraphVideo(const QList<Attributes>& metas, const QUrl& base) {
  struct Video {
    QString url, secureUrl, type;
  };
  QList<Video> videos;
  for (const Attributes& m : metas) {
    const QString key = (m.contains("property") ? m.value("property") : m.value("name")).toLower();
    const QString content = m.value("content").trimmed();
    if (key == "og:video" || key == "og:video:url") {
      videos.append(Video{content, {}, {}});
    } else if (key == "og:video:secure_url") {
      // A secure address fills the latest video only if that one has none yet; otherwise it opens
      // a video of its own. With og:video A, secure B, secure C the list becomes {A, B} and {-,
      // C}.
      if (videos.isEmpty() || !videos.last().secureUrl.isEmpty()) videos.append(Video{});
      videos.last().secureUrl = content;
    } else if (key == "og:video:type") {
      // A type that comes before any video has nothing to describe and is dropped.
      if (!videos.isEmpty()) videos.last().type = content;
    }
  }
  for (const Video& v : videos) {
    if (!v.type.isEmpty() && !isVideoType(v.type)) continue;
    // The secure address is preferred; the plain one is tried when the secure one is missing or is
    // a stream list.
    for (const QString& candidate : {v.secureUrl, v.url}) {
      const QString address = mediaFile(candidate, base);
      if (!address.isEmpty()) return address;
    }
  }
  return {};
}

QString videoElement(const QString& html, const QUrl& base) {
  // A video element without src yields an empty candidate and is passed over; its source children
  // are reached by the second loop, which looks at the whole page.
  for (const Attributes& v : tags(html, "video")) {
    const QString address = mediaFile(v.value("src"), base);
    if (!address.isEmpty()) return address;
  }
  for (const Attributes& s : tags(html, "source")) {
    // The source element also serves audio and pictures, so one without a video type is not taken.
    if (!isVideoType(s.value("type"))) continue;
    const QString address = mediaFile(s.value("src"), base);
    if (!address.isEmpty()) return address;
  }
  return {};
}

// JSON-LD allows "@type" to be one name or a list, such as ["VideoObject", "Clip"]; both forms
// count.
bool isVideoObject(const QJsonValue& type) {
  if (type.isArray()) {
    for (const QJsonValue& t : type.toArray())
      if (t.toString() == "VideoObject") return true;
    return false;
  }
  return type.toString() == "VideoObject";
}

// The contentUrl of the first VideoObject anywhere in the document (top level, @graph, arrays,
// nested properties). `depth` keeps a hostile document from recursing without end.
QString contentUrl(const QJsonValue& value, const QUrl& base, int depth = 0) {
  // Arrays and objects each use up one level: in {"@graph": [{...}]} the root is at 0, the array
  // at 1 and the entry at 2. Values below level 16 are ignored.
  if (depth > 16) return {};
  if (value.isArray()) {
    for (const QJsonValue& v : value.toArray()) {
      const QString found = contentUrl(v, base, depth + 1);
      if (!found.isEmpty()) return found;
    }
    return {};
  }
  if (!value.isObject()) return {};
  const QJsonObject o = value.toObject();
  if (isVideoObject(o.value("@type"))) {
    const QString address = mediaFile(o.value("contentUrl").toString(), base);
    // A VideoObject without a usable contentUrl does not end the search; its own properties are
    // still walked below.
    if (!address.isEmpty()) return address;
  }
  // QJsonObject iterates in key order, not in the order of the text, so among sibling properties
  // the first match is the first by key.
  for (auto it = o.begin(); it != o.end(); ++it) {
    const QString found = contentUrl(it.value(), base, depth + 1);
    if (!found.isEmpty()) return found;
  }
  return {};
}

QString jsonLdVideo(const QString& html, const QUrl& base) {
  // The lazy body stops at the nearest closing tag, so neighbouring scripts are not merged into
  // one match, and the dot has to match line breaks because the JSON usually spans lines.
  static const QRegularExpression script(
      R"re(<script\b([^>]*)>(.*?)</script\s*>)re",
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  for (auto it = script.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (attributesOf(m.captured(1)).value("type").trimmed().toLower() != "application/ld+json")
      continue;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(m.captured(2).toUtf8(), &error);
    // A malformed block is skipped alone; later scripts on the page still get their turn.
    if (error.error != QJsonParseError::NoError) continue;
    const QString found =
        contentUrl(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), base);
    if (!found.isEmpty()) return found;
  }
  return {};
}

QString pageTitle(const QString& html, const QList<Attributes>& metas) {
  for (const Attributes& m : metas) {
    const QString key = (m.contains("property") ? m.value("property") : m.value("name")).toLower();
    if (key == "og:title" && !m.value("content").trimmed().isEmpty())
      return m.value("content").simplified();
  }
  static const QRegularExpression title(
      R"re(<title\b[^>]*>(.*?)</title\s*>)re",
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = title.match(html);
  // The title element's text is raw and is decoded here, whereas og:title was already decoded by
  // attributesOf. Decoding that one again would turn a literal "&lt;" into "<".
  return m.hasMatch() ? HtmlUnescape(m.captured(1)).simplified() : QString();
}

}  // namespace

// Works in one pass from left to right and never rescans its output, so "&amp;lt;" becomes "&lt;"
// and not "<".
QString HtmlUnescape(const QString& text) {
  if (!text.contains('&')) return text;
  static const QHash<QString, QString> named = {{"amp", "&"},   {"lt", "<"},   {"gt", ">"},
                                                {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
  // The digit limits keep the number well within a uint; a longer reference does not match and
  // stays in the text as written.
  static const QRegularExpression ref(R"re(&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z]{2,8});)re");
  QString out;
  qsizetype at = 0;
  for (auto it = ref.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += text.mid(at, m.capturedStart() - at);
    at = m.capturedEnd();
    const QString name = m.captured(1);
    if (name.startsWith('#')) {
      bool ok = false;
      // "#x2F" drops two characters and reads 2F as hexadecimal, 47 or "/"; "#39" drops one and
      // reads 39 as decimal, an apostrophe.
      const uint code =
          name.at(1).toLower() == 'x' ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
      // Zero, values above the Unicode range and surrogate halves are not characters to decode, so
      // such a reference is copied unchanged.
      if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
        const char32_t c = code;
        out += QString::fromUcs4(&c, 1);
      } else {
        out += m.captured(0);
      }
    } else {
      // Names are matched in any case, and one outside the table, such as "&copy;", is kept as
      // written.
      out += named.value(name.toLower(), m.captured(0));
    }
  }
  out += text.mid(at);
  return out;
}

QString WebAddress(const QString& address, const QUrl& base) {
  const QString text = address.trimmed();
  if (text.isEmpty()) return {};
  QUrl url(text);
  if (!url.isValid()) return {};
  // Without a valid base a relative address keeps its empty scheme and is refused by the next
  // check.
  if (url.isRelative() && base.isValid()) url = base.resolved(url);
  const QString scheme = url.scheme().toLower();
  // This also refuses "blob:" and "data:" addresses, which a video element may carry but which
  // cannot be requested over HTTP.
  if ((scheme != "http" && scheme != "https") || url.host().isEmpty()) return {};
  return url.toString(QUrl::FullyEncoded);
}

PageFindings ScanPage(const QByteArray& html, const QUrl& pageUrl) {
  const QString text = QString::fromUtf8(html);
  const QList<Attributes> metas = tags(text, "meta");
  PageFindings f;
  f.MediaAddress = openGraphVideo(metas, pageUrl);
  if (f.MediaAddress.isEmpty()) f.MediaAddress = videoElement(text, pageUrl);
  if (f.MediaAddress.isEmpty()) f.MediaAddress = jsonLdVideo(text, pageUrl);
  // The title is read even when no media address was found, so a caller can get one without the
  // other.
  f.Title = pageTitle(text, metas);
  return f;
}

}  // namespace download
