// The built-in resolver: direct media addresses, the extractor program (a stand-in written by the
// test), the page's own tags, and the request headers the transfer sends for the extractor.
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "download/resolve/BuiltinResolver.h"
#include "download/resolve/PageScan.h"
#include "download/resolve/ResolverChoice.h"
#include "download/resolve/ResolverReply.h"
#include "download/transfer/HttpGetFile.h"
#include "support/LocalHttpServer.h"
#include "support/RkTest.h"
#include "support/SiteExtractor.h"

using download::BuiltinResolver;
using download::Resolution;
using rktest::HttpRequest;
using rktest::HttpResponse;
using rktest::LocalHttpServer;

namespace {

// Milliseconds for the QTRY wait on the finished download. The wait ends as soon as the condition
// holds, so the full time is spent only when a test is about to fail.
constexpr int kWait = 15000;

// Both parts go in verbatim, so a row must write its own HTML escapes. page({}) gives a
// well-formed page without any tags, which tests use when the page itself must contribute nothing.
QByteArray page(const QByteArray& head, const QByteArray& body = {}) {
  return "<!DOCTYPE html><html><head>" + head + "</head><body>" + body + "</body></html>";
}

// A stand-in extractor: records its arguments one per line, then runs `body`.
QString standIn(const QString& name, const QByteArray& body) {
  // argumentsOf() builds the same path from the same name, so the two must change together.
  const QString argsFile = rktest::homeDir() + "/" + name + ".args";
  // A record left by an earlier row would look like a run of this one. directAddress() depends on
  // the removal, because it takes an empty record as proof that the program was not started.
  QFile::remove(argsFile);
  // The shell's printf repeats its format for each argument, which gives one line per argument.
  // The arguments are written before the body runs, so a body that fails or hangs still leaves
  // them to be checked. Each run overwrites the record, so only the last run's arguments remain.
  return rktest::writeScript(
      name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsFile.toUtf8() + "'\n" + body + "\n");
}

// Reads back what standIn() recorded, in command-line order. A script that never ran gives an
// empty list.
QStringList argumentsOf(const QString& name) {
  const QByteArray text = rktest::readFile(rktest::homeDir() + "/" + name + ".args");
  QStringList args = QString::fromUtf8(text).split('\n');
  if (!args.isEmpty() && args.last().isEmpty()) args.removeLast();
  return args;
}

}  // namespace

// Qt Test runs the private slots as tests, pairs each one with the slot of the same name ending in
// _data, and calls init() before every row. A row can therefore rely on a new server and an empty
// answer table, but environment variables belong to the process and outlive it.
class TestDownloadResolver : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void pageTags_data();
  void pageTags();
  void htmlUnescape_data();
  void htmlUnescape();
  void directAddress_data();
  void directAddress();
  void pages_data();
  void pages();
  void pageOverLimit();
  void unreachablePageWithoutExtractor();
  void bareAddressWithoutExtractor_data();
  void bareAddressWithoutExtractor();
  void extractor_data();
  void extractor();
  void extractorHeadersReachTransfer();
  void listedPlaylist_data();
  void listedPlaylist();
  void twoStreamSelection_data();
  void twoStreamSelection();
  void serviceReresolutionIsAsynchronous();

 private:
  // Replaced by init() for each row, so the request log that tests count starts empty and the port
  // may differ. Expected addresses must be built from base() at run time and cannot be written
  // into the data tables.
  std::unique_ptr<LocalHttpServer> server_;
  // Keyed by the request target as sent, with the leading slash and the query, for example
  // "/watch?v=1". A key without the query would not match that request.
  QMap<QByteArray, HttpResponse> answers_;
};

void TestDownloadResolver::init() {
  answers_.clear();
  // The handler looks in the table at each request, so a test can fill in its answers after the
  // server has started.
  server_ = std::make_unique<LocalHttpServer>([this](const HttpRequest& r) {
    // A target no test has registered gets a 404, so a mistyped key shows up as a failed fetch and
    // not as an empty success.
    return answers_.value(r.target, HttpResponse{404, "none"});
  });
  // Tests never run a real extractor: none is installed unless a test writes a stand-in.
  qputenv("RK_EXTRACTOR", QString(rktest::homeDir() + "/no-extractor").toUtf8());
}

// An empty address column means the scan must come back with no usable media, while the title is
// still checked.
void TestDownloadResolver::pageTags_data() {
  QTest::addColumn<QByteArray>("html");
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("title");
  const QString base = "http://site.test/watch/1";
  QTest::newRow("og:video") << page(R"(<meta property="og:video" content="http://cdn.test/a.mp4">
      <meta property="og:title" content="Clip &amp; Song">)")
                            << "http://cdn.test/a.mp4"
                            << "Clip & Song";
  // The plain address comes first in the page, so a scan that simply took the first match would
  // fail here.
  QTest::newRow("og:video:secure_url preferred")
      << page(R"(<meta property="og:video" content="http://cdn.test/a.mp4">
                 <meta property="og:video:secure_url" content="https://cdn.test/a.mp4">)")
      << "https://cdn.test/a.mp4"
      << "";
  // Covers three liberties of real pages at once: an upper-case tag name, single quotes, and name=
  // where property= is usual. With no og:title present, the title element supplies the title.
  QTest::newRow("og:video:url, single quotes, name=")
      << page("<META name='og:video:url' content='https://cdn.test/b.mp4'><title>T</title>")
      << "https://cdn.test/b.mp4"
      << "T";
  // A type tag describes the address just before it. The first address is paired with text/html
  // and is passed over; the second is paired with video/mp4 and is taken.
  QTest::newRow("player page skipped for the file")
      << page(R"(<meta property="og:video:url" content="https://site.test/embed/1">
                 <meta property="og:video:type" content="text/html">
                 <meta property="og:video:url" content="https://cdn.test/c.mp4">
                 <meta property="og:video:type" content="video/mp4">)")
      << "https://cdn.test/c.mp4"
      << "";
  // The named &amp; and the numeric &#38; both stand for an ampersand, so the query must come out
  // with two plain separators.
  QTest::newRow("escaped address in a meta tag")
      << page(R"(<meta property="og:video" content="http://cdn.test/v?id=7&amp;sig=x&#38;e=1">)")
      << "http://cdn.test/v?id=7&sig=x&e=1"
      << "";
  // The leading slash resolves against the host, not against /watch/. In the title, &#8211; is the
  // dash U+2013, and each run of spaces and line breaks shrinks to one space.
  QTest::newRow("video src, relative")
      << page("<title>Holiday  &#8211;\n 2024</title>", R"(<video controls src="/media/h.webm">)")
      << "http://site.test/media/h.webm"
      << "Holiday \u2013 2024";
  // The first source is audio and is skipped on its type. The second has no scheme and takes the
  // page's own, here http.
  QTest::newRow("source of type video") << page({}, R"(<video><source src="a.ogg" type="audio/ogg">
                     <source src="//cdn.test/v.mp4" type="video/mp4"></video>)")
                                        << "http://cdn.test/v.mp4"
                                        << "";
  // The object sits inside @graph and its @type is a list, so the search has to descend into
  // nested values and accept either form of the type.
  QTest::newRow("JSON-LD VideoObject in a graph")
      << page(R"(<script type="application/ld+json">{"@context":"https://schema.org",
                 "@graph":[{"@type":"WebPage","name":"x"},
                 {"@type":["VideoObject"],"contentUrl":"https://cdn.test/ld.mp4"}]}</script>)")
      << "https://cdn.test/ld.mp4"
      << "";
  // A block that does not parse must not end the search. The good block is also an array at its
  // top level, not an object.
  QTest::newRow("broken JSON-LD, then a good one")
      << page(R"(<script type="application/ld+json">{"@type":"VideoObject",</script>
                 <script type="application/ld+json">[{"@type":"VideoObject",
                 "contentUrl":"https://cdn.test/2.mp4"}]</script>)")
      << "https://cdn.test/2.mp4"
      << "";
  // The literal needs the x delimiter because alert(1)" contains the two characters that would
  // close a plain raw string. Refusing both addresses does not affect the title.
  QTest::newRow("script and data addresses refused")
      << page(R"x(<meta property="og:video" content="javascript:alert(1)">)x",
              R"(<video src="data:video/mp4;base64,AAAA"></video><title>x</title>)")
      << ""
      << "x";
  QTest::newRow("no tags") << page("<title>Just text</title>", "<p>nothing</p>") << ""
                           << "Just text";
  // The first address has an upper-case extension followed by a query, so the check must ignore
  // case and look at the path alone.
  QTest::newRow("stream list and manifest are not media files")
      << page(R"(<meta property="og:video" content="https://cdn.test/live/master.M3U8?t=1">)",
              R"(<video src="/dash/manifest.mpd"></video>)")
      << ""
      << "";
  // A refused candidate is skipped and the search goes on; stopping at the first video element
  // would find nothing here.
  QTest::newRow("a stream list passed over for the file after it")
      << page({}, R"(<video src="/hls/index.m3u8"></video><video src="/v.mp4"></video>)")
      << "http://site.test/v.mp4"
      << "";
}

void TestDownloadResolver::pageTags() {
  QFETCH(QByteArray, html);
  QFETCH(QString, address);
  QFETCH(QString, title);
  const download::PageFindings f = download::ScanPage(html, QUrl("http://site.test/watch/1"));
  QCOMPARE(f.MediaAddress, address);
  QCOMPARE(f.Title, title);
}

void TestDownloadResolver::htmlUnescape_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("plain");
  // The last item proves that decoding is a single pass: &amp;amp; becomes &amp; and must not be
  // decoded again into a bare ampersand.
  QTest::newRow("named") << "a &lt;b&gt; &quot;c&quot; &apos;d&apos; &amp;amp;"
                         << "a <b> \"c\" 'd' &amp;";
  // 47 and hexadecimal 2F are both the slash, with the x in either case. 128512 is hexadecimal
  // 1F600, which lies above FFFF and so takes two UTF-16 units in a QString.
  QTest::newRow("numeric") << "&#47;&#x2F;&#X2f;&#128512;"
                           << "///\U0001F600";
  // Zero and D800, half of a surrogate pair, are not usable characters. Such references stay in
  // the text as written, as do unknown names and a lone ampersand.
  QTest::newRow("unknown or invalid kept") << "&bogus; &#0; &#xD800; & alone"
                                           << "&bogus; &#0; &#xD800; & alone";
}

void TestDownloadResolver::htmlUnescape() {
  QFETCH(QString, text);
  QFETCH(QString, plain);
  QCOMPARE(download::HtmlUnescape(text), plain);
}

void TestDownloadResolver::directAddress_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QByteArray>("contentType");
  QTest::addColumn<QString>("mp4");  // relative to the server; empty: in FLV
  QTest::addColumn<QString>("flv");
  QTest::addColumn<QString>("title");
  QTest::addColumn<int>("requests");
  // The extension settles the matter without network traffic, hence 0 requests. The address keeps
  // its %20, while the title is the decoded file name without its extension.
  QTest::newRow("media extension, not fetched")
      << "files/My%20Clip.mp4" << QByteArray() << "files/My%20Clip.mp4"
      << ""
      << "My Clip" << 0;
  // The query does not hide the extension, and an FLV address goes into its own field, leaving MP4
  // empty.
  QTest::newRow("flv extension") << "old/clip.flv?x=1" << QByteArray() << ""
                                 << "old/clip.flv?x=1"
                                 << "clip" << 0;
  // Nothing in the path tells what this is, so one request is made and its Content-Type decides.
  // The title falls back to the last path segment, "stream".
  QTest::newRow("video content type") << "stream?id=5" << QByteArray("video/mp4") << "stream?id=5"
                                      << ""
                                      << "stream" << 1;
  QTest::newRow("audio content type") << "play/track" << QByteArray("audio/mpeg") << "play/track"
                                      << ""
                                      << "track" << 1;
}

void TestDownloadResolver::directAddress() {
  QFETCH(QString, path);
  QFETCH(QByteArray, contentType);
  QFETCH(QString, mp4);
  QFETCH(QString, flv);
  QFETCH(QString, title);
  QFETCH(int, requests);
  HttpResponse media{200, QByteArray(100000, 'm')};
  media.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(contentType)));
  // base() ends in a slash and the paths do not start with one, so the slash is added here to form
  // the request target.
  answers_["/" + path.toUtf8()] = media;
  // An extractor is installed, but a media address needs none.
  standIn("extractor", "exit 3");
  // If this script were run it would exit with 3 and leave its arguments behind, so the checks
  // below can tell a direct answer from an attempted extraction.
  qputenv("RK_EXTRACTOR", rktest::homeDir().toUtf8() + "/bin/extractor");
  BuiltinResolver resolver;
  const Resolution r = resolver.ResolveAndWait(server_->base() + path);
  QVERIFY2(r.Found, qPrintable(r.Reason));
  QCOMPARE(r.Source, QString("direct"));
  // Each row fills one of the two address columns. An empty column must stay an empty value and
  // not turn into the bare server base.
  QCOMPARE(r.Values.MP4, mp4.isEmpty() ? QString() : server_->base() + mp4);
  QCOMPARE(r.Values.FLV, flv.isEmpty() ? QString() : server_->base() + flv);
  QCOMPARE(r.Values.Title, title);
  QCOMPARE(server_->requests().size(), requests);
  QVERIFY(argumentsOf("extractor").isEmpty());
}

// An empty message column means the page must resolve; a filled one is the exact text the user is
// to see.
void TestDownloadResolver::pages_data() {
  QTest::addColumn<QByteArray>("html");
  QTest::addColumn<QString>("mp4");
  QTest::addColumn<QString>("flv");
  QTest::addColumn<QString>("message");
  QTest::newRow("og:video")
      << page(
             R"(<meta property="og:title" content="Sea"><meta property="og:video" content="/s.mp4">)")
      << "s.mp4"
      << ""
      << "";
  QTest::newRow("video element flv") << page("<title>Old</title>", R"(<video src="/o.flv">)") << ""
                                     << "o.flv"
                                     << "";
  QTest::newRow("JSON-LD") << page(R"(<script type="application/ld+json">
      {"@type":"VideoObject","name":"n","contentUrl":"/ld.mp4"}</script>)")
                           << "ld.mp4"
                           << ""
                           << "";
  QTest::newRow("no tags, no extractor")
      << page("<title>Watch</title>") << ""
      << ""
      << "Cannot find download URL! This address needs a video extractor program; install yt-dlp "
         "and try again.";
}

void TestDownloadResolver::pages() {
  QFETCH(QByteArray, html);
  QFETCH(QString, mp4);
  QFETCH(QString, flv);
  QFETCH(QString, message);
  HttpResponse r{200, html};
  r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
  answers_["/watch?v=1"] = r;
  BuiltinResolver resolver;
  download::ResolverValues values;
  QString shown;
  const bool found = resolver.Resolve(server_->base() + "watch?v=1", &values, &shown);
  QCOMPARE(found, message.isEmpty());
  QCOMPARE(shown, message);
  // A refused page has no values to compare, so the address and reply checks below apply to found
  // rows only.
  if (!found) return;
  QCOMPARE(values.MP4, mp4.isEmpty() ? QString() : server_->base() + mp4);
  QCOMPARE(values.FLV, flv.isEmpty() ? QString() : server_->base() + flv);
  // The values read back from the reply form they amount to.
  const download::ResolverValues again = download::ReplyValues(values.ReplyText);
  QCOMPARE(again.MP4, values.MP4);
  QCOMPARE(again.Title, values.Title);
}

void TestDownloadResolver::pageOverLimit() {
  // A tag near the top is found in a page larger than the limit; one past the limit is not
  // read at all.
  const QByteArray filler(300000, ' ');
  // The tag lies within the first few hundred bytes, while the filler takes the page to over
  // 300000, far beyond the 65536 set below.
  HttpResponse top{200, page(R"(<meta property="og:video" content="/top.mp4">)", filler)};
  // Here the filler comes first, so the video element starts after byte 300000 and reading stops
  // well before it.
  HttpResponse deep{200, page({}, filler + R"(<video src="/deep.mp4"></video>)")};
  top.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
  deep.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
  answers_["/top"] = top;
  answers_["/deep"] = deep;
  BuiltinResolver resolver;
  resolver.setPageLimit(64 * 1024);
  const Resolution found = resolver.ResolveAndWait(server_->base() + "top");
  QVERIFY2(found.Found, qPrintable(found.Reason));
  QCOMPARE(found.Values.MP4, server_->base() + "top.mp4");
  const Resolution missed = resolver.ResolveAndWait(server_->base() + "deep");
  QVERIFY(!missed.Found);
  // Reason carries the detail of what went wrong, so it tells a page read without result from a
  // failed fetch, which Found alone would not.
  QVERIFY2(missed.Reason.contains("names no media"), qPrintable(missed.Reason));
}

void TestDownloadResolver::unreachablePageWithoutExtractor() {
  // Nothing answered: the connection is to blame, so the generic message stays.
  BuiltinResolver resolver;
  download::ResolverValues values;
  // Starting from a non-empty text shows that Resolve() clears the message itself and does not
  // merely leave it alone.
  QString shown = "unset";
  const QString address = QString("http://127.0.0.1:%1/watch").arg(LocalHttpServer::closedPort());
  QVERIFY(!resolver.Resolve(address, &values, &shown));
  QCOMPARE(shown, QString());
}

void TestDownloadResolver::bareAddressWithoutExtractor_data() {
  QTest::addColumn<QString>("address");
  QTest::newRow("host and port") << "127.0.0.1:8080/watch?v=x";
  QTest::newRow("domain and path") << "example.org/video";
  QTest::newRow("host only") << "localhost";
}

void TestDownloadResolver::bareAddressWithoutExtractor() {
  // Only an extractor reads an address without a scheme; the message says what to install.
  QFETCH(QString, address);
  BuiltinResolver resolver;
  download::ResolverValues values;
  QString shown;
  QVERIFY(!resolver.Resolve(address, &values, &shown));
  QCOMPARE(shown, QString::fromLatin1(download::kNeedsExtractor));
  QVERIFY(server_->requests().isEmpty());
}

// The last column has two uses: with a source it is the exact title, and without one it is a piece
// of text that the failure reason must contain.
void TestDownloadResolver::extractor_data() {
  QTest::addColumn<QString>("address");  // "@" stands for the page server's base
  QTest::addColumn<QByteArray>("script");
  QTest::addColumn<QByteArray>("pageHead");
  QTest::addColumn<QString>("source");  // empty: nothing found
  QTest::addColumn<QString>("mp4");
  QTest::addColumn<QString>("flv");
  QTest::addColumn<QString>("titleOrReason");
  // The script prints this from inside the shell's single quotes, so the double quotes and the &
  // in the address reach the output untouched.
  const QByteArray json =
      R"(echo '{"id":"x","title":"Stand-in \"clip\"","ext":"mp4","protocol":"https",)"
      R"("url":"https://media.test/v.mp4?sig=1&x=2","http_headers":{"Referer":"https://p.test/"}}')";
  QTest::newRow("JSON document") << "@watch?v=1" << json << QByteArray() << "extractor"
                                 << "https://media.test/v.mp4?sig=1&x=2"
                                 << ""
                                 << "Stand-in \"clip\"";
  // The listing already carries media addresses, so the first entry answers with both its title
  // and its address, and its ext of flv picks the FLV field.
  QTest::newRow("flv from a playlist")
      << "@list"
      << QByteArray(R"(echo '{"_type":"playlist","entries":[{"title":"First","ext":"flv",)"
                    R"("url":"http://media.test/1.flv"},{"title":"Second","url":"http://m/2"}]}')")
      << QByteArray() << "extractor"
      << ""
      << "http://media.test/1.flv"
      << "First";
  // The program exits normally here, so success of the run alone must not be taken for an answer;
  // its output still has to parse.
  QTest::newRow("garbage") << "@watch?v=1" << QByteArray("echo 'this is { not json'")
                           << QByteArray() << ""
                           << ""
                           << ""
                           << "not a JSON document";
  QTest::newRow("non-zero exit, its error line")
      << "@watch?v=1" << QByteArray("echo 'ERROR: Unsupported URL' >&2; exit 1") << QByteArray()
      << ""
      << ""
      << ""
      << "Unsupported URL";
  // exec puts sleep in the shell's place, so stopping the extractor stops the sleep itself and
  // leaves no child behind. Thirty seconds is far beyond the 500 milliseconds the test allows.
  QTest::newRow("hangs past the time-out")
      << "@watch?v=1" << QByteArray("exec sleep 30") << QByteArray() << ""
      << ""
      << ""
      << "no answer within";
  // A resolver service's reply must name a file; the Download panel's own resolver takes it.
  QTest::newRow("stream in segments: no file to name")
      << "@watch?v=1"
      << QByteArray(
             R"(echo '{"title":"t","protocol":"m3u8_native","url":"https://m.test/a.m3u8"}')")
      << QByteArray() << ""
      << ""
      << ""
      << "only a stream in segments";
  // The document parses and has a title and an address, but the address has the file scheme, so it
  // does not count as a media file.
  QTest::newRow("local file address refused")
      << "@watch?v=1" << QByteArray(R"(echo '{"title":"t","url":"file:///etc/passwd"}')")
      << QByteArray() << ""
      << ""
      << ""
      << "no single media file";
  // A failed extractor is not the end: the page is consulted, and the source column records that
  // its tags gave the answer.
  QTest::newRow("extractor fails, page tags win")
      << "@watch?v=1" << QByteArray("exit 1")
      << QByteArray(R"(<meta property="og:video" content="/p.mp4"><title>Page</title>)") << "page"
      << "@p.mp4"
      << ""
      << "Page";
  // The address contains spaces as well as leading dashes. It must reach the program as one
  // argument, whole and unchanged.
  QTest::newRow("address beginning with -")
      << "--exec=touch /tmp/x youtube.com"
      << QByteArray(R"(echo '{"title":"Dash","url":"http://media.test/d.mp4"}')") << QByteArray()
      << "extractor"
      << "http://media.test/d.mp4"
      << ""
      << "Dash";
}

void TestDownloadResolver::extractor() {
  QFETCH(QString, address);
  QFETCH(QByteArray, script);
  QFETCH(QByteArray, pageHead);
  QFETCH(QString, source);
  QFETCH(QString, mp4);
  QFETCH(QString, flv);
  QFETCH(QString, titleOrReason);
  address.replace("@", server_->base());
  mp4.replace("@", server_->base());
  HttpResponse html{200, page(pageHead)};
  html.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
  answers_["/watch?v=1"] = html;
  answers_["/list"] = html;
  qputenv("RK_EXTRACTOR", standIn("extractor", script).toUtf8());

  BuiltinResolver resolver;
  // Short so that the hanging row ends quickly; the other rows' scripts have to answer within the
  // same half second.
  resolver.setExtractorTimeout(500);
  const Resolution r = resolver.ResolveAndWait(address);
  QCOMPARE(r.Source, source);
  QCOMPARE(r.Found, !source.isEmpty());
  QCOMPARE(r.Values.MP4, mp4);
  QCOMPARE(r.Values.FLV, flv);
  if (r.Found)
    QCOMPARE(r.Values.Title, titleOrReason);
  else
    QVERIFY2(r.Reason.contains(titleOrReason), qPrintable(r.Reason));
  QVERIFY(r.Message.isEmpty());  // an extractor is installed: the generic message

  // One progressive file, MP4 preferred, one JSON document; "--" ends the options, so the
  // address is the last argument and never read as an option.
  const QStringList args = argumentsOf("extractor");
  QCOMPARE(args.mid(args.size() - 2), (QStringList{"--", address}));
  QVERIFY(args.contains("--dump-single-json"));
  // If -f were absent, indexOf() would give -1 and the first argument would be compared instead,
  // which fails the check without reading outside the list.
  QCOMPARE(args.value(args.indexOf("-f") + 1), QString("best[ext=mp4]/best"));
  QCOMPARE(args.count("--"), 1);
}

// The runs column lists the addresses handed to the extractor, in order and without the server's
// base.
void TestDownloadResolver::listedPlaylist_data() {
  QTest::addColumn<bool>("listsItself");
  QTest::addColumn<QStringList>("runs");
  QTest::newRow("a service's answer: the first video") << false << QStringList{"list", "watch/a"};
  QTest::newRow("the panel asks first: the listing alone") << true << QStringList{"list"};
}

// A playlist listed by one run: its first video is resolved from its page only when the
// answer must be a video.
void TestDownloadResolver::listedPlaylist() {
  QFETCH(bool, listsItself);
  QFETCH(QStringList, runs);
  const QString calls = rktest::homeDir() + "/site-extractor.calls";
  // The file gathers the lines of several runs, so one left by the previous row has to go before
  // counting starts.
  QFile::remove(calls);
  qputenv("RK_EXTRACTOR", rktest::SiteExtractor(server_->base(), calls).toUtf8());
  BuiltinResolver resolver;
  resolver.setPlaylists(listsItself);
  const Resolution r = resolver.ResolveAndWait(server_->base() + "list");
  // With playlists switched on, a listing is reported as not Found although Playlist is filled in.
  // A caller must look at the playlist before treating the result as a failure.
  QCOMPARE(r.Found, !listsItself);
  QCOMPARE(r.Values.MP4, listsItself ? QString() : server_->base() + "a.mp4");
  QCOMPARE(r.PlaylistCount, 2);
  QCOMPARE(r.Playlist.Title, QString("Mix"));
  QCOMPARE(r.Playlist.Items.size(), 2);
  QCOMPARE(r.Playlist.Items[1].Address, server_->base() + "watch/b");
  // Removing the base leaves "list" or "watch/a", which matches the table whatever the port. The
  // empty piece after the final line break is skipped.
  QStringList ran;
  for (const QString& line : QString::fromUtf8(rktest::readFile(calls)).split('\n'))
    if (!line.isEmpty()) ran << line.mid(server_->base().size());
  QCOMPARE(ran, runs);
}

void TestDownloadResolver::extractorHeadersReachTransfer() {
  const QByteArray body(20000, 'v');
  answers_["/v.mp4?sig=1"] = HttpResponse{200, body};
  answers_["/watch"] = HttpResponse{200, page({})};
  // Mixes headers that should be passed on with ones that should not. In the raw literal \r\n
  // stays as JSON escape text, so the line break is part of the value and not of the C++ string.
  const QByteArray json = R"({"title":"H","url":")" + server_->base().toUtf8() +
                          R"(v.mp4?sig=1","http_headers":{"User-Agent":"StandIn/2.0",)"
                          R"("Referer":"https://p.test/","X-Evil":"a\r\nInjected: 1",)"
                          R"("Host":"other.test","Bad Name":"x","Cookie":"k=v"}})";
  qputenv("RK_EXTRACTOR", standIn("extractor", "echo '" + json + "'").toUtf8());
  BuiltinResolver resolver;
  const Resolution r = resolver.ResolveAndWait(server_->base() + "watch");
  QVERIFY2(r.Found, qPrintable(r.Reason));

  download::HttpGetFile transfer;
  // The lookup holds the resolver by reference and is asked by address. The resolver is declared
  // before the transfer and is therefore destroyed after it.
  transfer.setHeaderLookup([&](const QString& url) { return resolver.HeadersFor(url); });
  const QString target = rktest::homeDir() + "/headers.mp4";
  transfer.setURL(r.Values.MP4);
  transfer.setFileName(target);
  // The spy has to be connected before start(), or a finish signal could pass unseen and the wait
  // would run out.
  QSignalSpy done(&transfer, &download::HttpGetFile::doneFile);
  transfer.start();
  QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWait);
  QCOMPARE(rktest::readFile(target), body);
  // Resolving may have made requests of its own, so the transfer's is taken from the end of the
  // log and confirmed by its target.
  const HttpRequest& sent = server_->requests().last();
  QCOMPARE(sent.target, QByteArray("/v.mp4?sig=1"));
  QCOMPARE(sent.headers.value("user-agent"), QByteArray("StandIn/2.0"));  // replaces ours
  QCOMPARE(sent.headers.value("referer"), QByteArray("https://p.test/"));
  QCOMPARE(sent.headers.value("cookie"), QByteArray("k=v"));
  // The extractor's Host of other.test is not used; the header names the server that the transfer
  // really connects to.
  QCOMPARE(sent.headers.value("host"),
           QByteArray("127.0.0.1:" + QByteArray::number(server_->port())));
  QCOMPARE(sent.headers.value("accept-encoding"), QByteArray("identity"));
  // A header whose value holds a line break is dropped whole, so neither its name nor the text
  // after the break arrives. "Bad Name" goes as well, since a header name cannot contain a space.
  QVERIFY(!sent.headers.contains("x-evil"));
  QVERIFY(!sent.headers.contains("injected"));
  QVERIFY(!sent.headers.contains("bad name"));
  // Media addresses the extractor did not name get the plain request.
  QVERIFY(resolver.HeadersFor(server_->base() + "other.mp4").isEmpty());
}

void TestDownloadResolver::twoStreamSelection_data() {
  QTest::addColumn<QByteArray>("ini");  // reelkeep.ini's text
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<QString>("format");  // the -f argument
  QTest::addColumn<QString>("mp4");
  QTest::addColumn<QString>("audio");
  QTest::addColumn<QString>("flv");
  // In yt-dlp's format syntax a slash separates choices tried in order and a plus joins two
  // streams. H.264 picture with m4a sound comes first, then any MP4 picture, then single files.
  // The last two choices have no height limit, so a video offered only in larger sizes still
  // yields something.
  const QString hq1080 =
      "bv[ext=mp4][vcodec^=avc1][height<=1080]+ba[ext=m4a]/bv[ext=mp4][height<=1080]+ba[ext=m4a]/"
      "b[ext=mp4][height<=1080]/b[ext=mp4]/b";
  // A codec of "none" marks what each stream lacks, which tells picture from sound. The two
  // Referer values differ so that a mix-up of headers would show.
  const QByteArray twoStreams =
      R"({"title":"HQ","requested_formats":[)"
      R"({"url":"https://m.test/v.mp4","ext":"mp4","vcodec":"avc1.640028","acodec":"none",)"
      R"("protocol":"https","http_headers":{"Referer":"https://p.test/v"}},)"
      R"({"url":"https://m.test/a.m4a","ext":"m4a","vcodec":"none","acodec":"mp4a.40.2",)"
      R"("protocol":"https","filesize":1234,"http_headers":{"Referer":"https://p.test/a"}}]})";
  QTest::newRow("two streams, default MaxHeight")
      << QByteArray() << twoStreams << hq1080 << "https://m.test/v.mp4"
      << "https://m.test/a.m4a"
      << "";
  // Without requested_formats the document describes one file, so the audio address stays empty.
  // The limit of 720 appears in each of the three choices that carry a height.
  QTest::newRow("single stream, MaxHeight 720")
      << QByteArray("[Download]\nMaxHeight=720\n")
      << QByteArray(R"({"title":"One","ext":"mp4","url":"https://m.test/one.mp4"})")
      << "bv[ext=mp4][vcodec^=avc1][height<=720]+ba[ext=m4a]/bv[ext=mp4][height<=720]+ba[ext=m4a]/"
         "b[ext=mp4][height<=720]/b[ext=mp4]/b"
      << "https://m.test/one.mp4"
      << ""
      << "";
  // Zero removes the height condition altogether; written out as height<=0 it would match nothing.
  // With the condition gone, the third and fourth choices become the same, so only one is listed.
  QTest::newRow("flv, MaxHeight 0 is no limit")
      << QByteArray("[Download]\nMaxHeight=0\n")
      << QByteArray(R"({"title":"Old","ext":"flv","url":"http://m.test/old.flv"})")
      << "bv[ext=mp4][vcodec^=avc1]+ba[ext=m4a]/bv[ext=mp4]+ba[ext=m4a]/b[ext=mp4]/b"
      << ""
      << ""
      << "http://m.test/old.flv";
  QTest::newRow("MaxHeight not a number: the default")
      << QByteArray("[Download]\nMaxHeight=tall\n") << twoStreams << hq1080
      << "https://m.test/v.mp4"
      << "https://m.test/a.m4a"
      << "";
  // extractor_data() expects this kind of stream to be refused. Here the address is returned,
  // because this caller can hand it on to the extractor's own downloader.
  QTest::newRow("a stream in segments: for the extractor's downloader")
      << QByteArray()
      << QByteArray(R"({"title":"S","ext":"mp4","protocol":"m3u8_native",)"
                    R"("url":"https://m.test/s.m3u8"})")
      << hq1080 << "https://m.test/s.m3u8"
      << ""
      << "";
  // The extractor's own downloader fetches and joins both.
  QTest::newRow("a sound stream in segments: one entry for the extractor")
      << QByteArray()
      << QByteArray(R"({"title":"HQ","requested_formats":[)"
                    R"({"url":"https://m.test/v.mp4","vcodec":"avc1","acodec":"none"},)"
                    R"({"url":"https://m.test/a.m3u8","vcodec":"none","acodec":"mp4a",)"
                    R"("protocol":"m3u8_native"}]})")
      << hq1080 << "https://m.test/v.mp4"
      << ""
      << "";
}

// The Download panel's resolver asks for HQ within [Download] MaxHeight; two streams come back
// as the picture's and the sound's addresses, each with its own request headers.
void TestDownloadResolver::twoStreamSelection() {
  QFETCH(QByteArray, ini);
  QFETCH(QByteArray, json);
  QFETCH(QString, format);
  QFETCH(QString, mp4);
  QFETCH(QString, audio);
  QFETCH(QString, flv);
  // Set, this variable would send the choice to a resolver service, and the built-in path tested
  // here would not run.
  qunsetenv("RK_RESOLVER_BASE");
  const QString iniPath = rktest::homeDir() + "/reelkeep.ini";
  QFile file(iniPath);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(ini);
  // Closing writes the buffered text to disk, so the settings are complete before the resolver is
  // asked for anything.
  file.close();
  qputenv("RK_EXTRACTOR", standIn("extractor", "echo '" + json + "'").toUtf8());
  answers_["/watch"] = HttpResponse{200, page({})};

  download::ResolverChoice choice([&] { return iniPath; });
  download::ResolverValues values;
  QString message;
  const bool found = choice.Resolve(server_->base() + "watch", &values, &message);
  QCOMPARE(found, !mp4.isEmpty() || !flv.isEmpty());
  QVERIFY(!choice.UsesService());
  const QStringList args = argumentsOf("extractor");
  QCOMPARE(args.value(args.indexOf("-f") + 1), format);
  QCOMPARE(args.mid(args.size() - 2), (QStringList{"--", server_->base() + "watch"}));
  QCOMPARE(values.MP4, mp4);
  QCOMPARE(values.Audio, audio);
  QCOMPARE(values.FLV, flv);
  // A stream in segments goes to the extractor's downloader with the JSON in hand.
  const download::ExtractorJob job = choice.builtin().JobFor(mp4.isEmpty() ? flv : mp4);
  // The job is looked up by the picture's address even when only the sound comes in segments, as
  // in the last row, and must still be marked as segmented.
  QCOMPARE(job.Segmented, json.contains("m3u8_native"));
  // The JSON is kept with the job only for segmented streams; a plain file needs nothing beyond
  // its address and headers.
  QCOMPARE(job.Info.isEmpty(), !job.Segmented);
  if (!audio.isEmpty()) {
    QCOMPARE(values.AudioSize, qint64(1234));
    // Returns an empty value when the address has no Referer, so a lost header fails the
    // comparison below.
    const auto referer = [&](const QString& address) {
      for (const auto& [name, value] : choice.builtin().HeadersFor(address))
        if (name == "Referer") return value;
      return QByteArray();
    };
    QCOMPARE(referer(mp4), QByteArray("https://p.test/v"));
    QCOMPARE(referer(audio), QByteArray("https://p.test/a"));
    // The reply form (what a resolver service would answer) carries one address only.
    QVERIFY(!values.ReplyText.contains("a.m4a"));
  }
}

// An expired address resolved again through a configured service: the answer comes later, the
// caller (the window) is not held while the service takes its time.
void TestDownloadResolver::serviceReresolutionIsAsynchronous() {
  qputenv("RK_RESOLVER_BASE", server_->base().toUtf8());
  // The handler holds this by reference, so changing it later alters the service's behaviour
  // without installing a new handler.
  bool silent = true;
  // Replaces the handler from init(), so the answer table plays no part in this test.
  server_->setHandler([&](const HttpRequest& r) {
    HttpResponse a{200, "<VideoURLMP4>http://m.test/new.mp4</VideoURLMP4><VideoName>N</VideoName>"};
    a.silent = silent && r.target.startsWith("/getvideourl.php");
    return a;
  });
  download::ResolverChoice choice([] { return QString(); });
  // Keeps the first, unanswered call to about two seconds, well inside the ten the test is ready
  // to wait.
  choice.client().setReadTimeout(2000);
  QList<QPair<bool, QString>> answers;
  const auto record = [&](bool ok, const QString& media, const QString&) {
    answers.append({ok, media});
  };
  choice.ResolveAgain("https://site.test/watch?v=1", record);
  QVERIFY(answers.isEmpty());  // back at once: nothing waited inside the call
  QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);  // the read time-out
  QCOMPARE(answers[0].first, false);
  QVERIFY(choice.UsesService());

  silent = false;
  choice.ResolveAgain("https://site.test/watch?v=1", record);
  // The second call must also return before its answer arrives, even though the service now
  // replies promptly.
  QCOMPARE(answers.size(), 1);
  QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 10000);
  QCOMPARE(answers[1], qMakePair(true, QString("http://m.test/new.mp4")));
  // The first request was never answered, so its connection is still held by the server and is let
  // go here.
  server_->dropStalled();
  // The variable belongs to the whole process and would otherwise steer any later resolver choice
  // to this server.
  qunsetenv("RK_RESOLVER_BASE");
}

// The moc file included after this is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would be missing at link time.
RK_TEST_MAIN(TestDownloadResolver)
#include "test_download_resolver.moc"
