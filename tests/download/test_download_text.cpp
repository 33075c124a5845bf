// Reply grammar, title cleaning, the paste rule and the progress cell's text.
#include <limits>

#include "download/DownloadFlow.h"
#include "download/list/ProgressText.h"
#include "download/resolve/ResolverReply.h"
#include "support/RkTest.h"

using download::ParseResolverReply;

// Pins down the text side of a download: how a resolver's reply becomes an address, an extension
// and a title, how that title is made fit for a file name, what a paste puts in the box, and what
// the progress cell says. Most slots come in pairs: Qt Test calls the one ending in _data first,
// then runs its partner once per row, and the partner fetches the columns by name. The slots
// unavailableTitle and speedAverage have no table and hold their cases themselves. No state is
// kept between slots, so rows can be added or reordered freely.
class TestDownloadText : public QObject {
  Q_OBJECT
 private slots:
  void replyGrammar_data();
  void replyGrammar();
  void cleanTitle_data();
  void cleanTitle();
  void fitTitle_data();
  void fitTitle();
  void unavailableTitle();
  void paste_data();
  void paste();
  void progressText_data();
  void progressText();
  void speedAverage();
};

namespace {
// These three wrap text in one tag pair and add nothing else, so a row decides by concatenation
// which tags are present, in what order and what lies around them.
QString mp4(const QString& a) { return "<VideoURLMP4>" + a + "</VideoURLMP4>"; }
QString flv(const QString& a) { return "<VideoURLFLV>" + a + "</VideoURLFLV>"; }
QString name(const QString& t) { return "<VideoName>" + t + "</VideoName>"; }
}  // namespace

void TestDownloadText::replyGrammar_data() {
  QTest::addColumn<QString>("reply");
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("extension");
  QTest::addColumn<QString>("title");

  const QString a498 = "http://m/" + QString(489, 'a');
  const QString a499 = a498 + "b";
  const QString t243 = QString(243, 't');

  // The FLV address stands first in this reply, so the result shows that the choice follows the
  // kind of address and not its position.
  QTest::newRow("mp4 wins over flv")
      << "x" + flv("http://f/1") + mp4("http://m/1") + name("Clip") << "http://m/1"
      << ".mp4"
      << "Clip";
  QTest::newRow("flv only") << flv("http://f/1") + name("Clip") << "http://f/1"
                            << ".flv"
                            << "Clip";
  // A reply without tags is not an error: the address and title are empty, and the extension falls
  // back to .flv because .mp4 needs a non-empty MP4 address.
  QTest::newRow("no addresses, no title") << "nothing here"
                                          << ""
                                          << ".flv"
                                          << "";
  QTest::newRow("tags in any order, text around")
      << "<html>" + name("T") + "junk\n" + mp4("http://m/x") + "</html>"
      << "http://m/x"
      << ".mp4"
      << "T";
  // Entities in an address are decoded to "&", since the query needs its separators. In a title
  // the same entity is removed instead.
  QTest::newRow("&amp; separators")
      << mp4("http://m/v?a=1&amp;b=2&amp;c=3") << "http://m/v?a=1&b=2&c=3"
      << ".mp4"
      << "";
  QTest::newRow("first opening tag counts")
      << mp4("http://m/first") + mp4("http://m/second") << "http://m/first"
      << ".mp4"
      << "";
  // The value ends at the nearest closing tag, so the stray "b" and the second closing tag are
  // ignored.
  QTest::newRow("first closing tag in the window")
      << "<VideoURLMP4>http://m/a</VideoURLMP4>b</VideoURLMP4>"
      << "http://m/a"
      << ".mp4"
      << "";
  QTest::newRow("address of 498 characters fits") << mp4(a498) << a498 << ".mp4"
                                                  << "";
  // An address over the limit counts as missing and is not shortened, as a cut address would point
  // elsewhere. The FLV address is then used, as if no MP4 tag were there.
  QTest::newRow("address of 499 characters reads empty, flv taken")
      << mp4(a499) + flv("http://f/1") << "http://f/1"
      << ".flv"
      << "";
  QTest::newRow("title of 243 characters fits") << name(t243) << ""
                                                << ".flv" << t243;
  // A title over the limit is dropped whole as well; 243 characters pass and 244 give an empty
  // title.
  QTest::newRow("title of 244 characters reads empty") << name(t243 + "u") << ""
                                                       << ".flv"
                                                       << "";
  // The unclosed MP4 tag yields nothing, yet the title after it is still found: the tags are
  // searched independently of one another.
  QTest::newRow("missing closing tag") << "<VideoURLMP4>http://m/1" + name("T") << ""
                                       << ".flv"
                                       << "T";
  QTest::newRow("tags are case-sensitive") << "<videourlmp4>http://m/1</videourlmp4>"
                                           << ""
                                           << ".flv"
                                           << "";
  // The parser returns the title already cleaned by the rules of CleanTitle, whose own table
  // follows below.
  QTest::newRow("title is cleaned")
      << mp4("http://m/1") + name("Band - Song: Live!") << "http://m/1"
      << ".mp4"
      << "Band Song Live";
}

// One parse fills all three fields. QTEST compares each with the column named in its second
// argument.
void TestDownloadText::replyGrammar() {
  QFETCH(QString, reply);
  const download::ResolvedVideo v = ParseResolverReply(reply);
  QTEST(v.MediaAddress, "address");
  QTEST(v.MediaExtension, "extension");
  QTEST(v.VideoTitle, "title");
}

void TestDownloadText::cleanTitle_data() {
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("cleaned");
  // The hyphen goes together with the space after it, which leaves one space between "Band" and
  // "Song".
  QTest::newRow("hyphen, colon, exclamation") << "Band - Song: Live!"
                                              << "Band Song Live";
  QTest::newRow("&quot; entities") << "He said &quot;yes&quot;"
                                   << "He said yes";
  // The prefix must go as a unit. Removing just "- " would give "YouTubeMy clip".
  QTest::newRow("site prefix") << "YouTube- My clip"
                               << "My clip";
  // The bare letters "quot" are removed wherever they occur, even inside an ordinary word.
  QTest::newRow("quot inside words") << "quotation"
                                     << "ation";
  // Removing the entity leaves the spaces on both sides of it, so two spaces in a row are
  // expected; inner spaces are not collapsed.
  QTest::newRow("&amp; removed whole, & alone kept") << "Tom &amp; Jerry & Co"
                                                     << "Tom  Jerry & Co";
  // The order of removal matters: taking out "quot" first would leave "a&;b", and the ampersand
  // would survive in the result.
  QTest::newRow("&quot; before quot") << "a&quot;b"
                                      << "ab";
  QTest::newRow("slashes") << "AC/DC \\ live"
                           << "ACDC  live";
  // Line breaks and tabs are deleted, not turned into spaces, so the words run together.
  QTest::newRow("tab, line feed, carriage return") << "one\ttwo\nthree\rfour"
                                                   << "onetwothreefour";
  QTest::newRow("punctuation") << "What? 100% *real* | <b>; it's \"so\""
                               << "What 100 real  b its so";
  // Neither "QUOT" nor "youtube- " matches in this spelling. The hyphen with its space is still
  // removed by the general rule, which gives "youtubex".
  QTest::newRow("case matters") << "QUOT youtube- x"
                                << "QUOT youtubex";
  QTest::newRow("hyphen without space stays") << "X-Men - Trailer"
                                              << "X-Men Trailer";
  // Control characters have to go before the trim. Trimming first would stop at \x01 and \x02 and
  // leave the spaces behind them around "Title".
  QTest::newRow("trimmed of spaces and control characters")
      << QString("  \x01 Title \x02 ") << "Title";
  // A title can end up empty, so code that builds a file name from it has to expect that.
  QTest::newRow("nothing left") << "?!"
                                << "";
  // The length is passed because a NUL would otherwise end the string: 13 characters of name, the
  // NUL and the "x" make 15.
  QTest::newRow("NUL inside") << QString::fromUtf8("Band Song.mp4\0x", 15) << "Band Song.mp4x";
  // The literal is split because "b" is a hex digit, and "\x01b" would be read as a single escape.
  // Of the terminal sequence just the escape character goes; "[31m" is plain text and stays.
  QTest::newRow("other C0 inside") << QString(
                                          "a\x01"
                                          "b\x1b[31mc\x1f")
                                   << "ab[31mc";
  QTest::newRow("DEL inside") << QString(
                                     "a\x7f"
                                     "b")
                              << "ab";
  // U+0080 and U+009F are the two ends of the C1 range, so both limits of the removal are covered.
  QTest::newRow("C1 inside") << QString::fromUtf8("a\u0080b\u0085c\u009bd\u009fe") << "abcde";
  // U+00A0 is the first character after C1. QString::trimmed() counts it as white space and would
  // strip it here, so the trim in CleanTitle has to be narrower than that.
  QTest::newRow("letters next to C1 stay")
      << QString::fromUtf8("\u00a0caf\u00e9\u00ff") << QString::fromUtf8("\u00a0caf\u00e9\u00ff");
  // Once \x01 is gone the hyphen and the space become neighbours, so the control characters must
  // be removed before "- " is looked for. The other order would leave "Band - Song".
  QTest::newRow("control character between hyphen and space")
      << QString("Band -\x01 Song") << "Band Song";
}

void TestDownloadText::cleanTitle() {
  QFETCH(QString, title);
  QTEST(download::CleanTitle(title), "cleaned");
}

// The limit is 255 bytes of UTF-8 for title and extension together. A four-byte extension leaves
// 251 bytes for the title, whatever number of characters that is.
void TestDownloadText::fitTitle_data() {
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("extension");
  QTest::addColumn<QString>("fitted");
  const QString cjk = QString::fromUtf8("\u6b4c");        // 3 bytes
  const QString cyr = QString::fromUtf8("\u0416");        // 2 bytes
  const QString emoji = QString::fromUtf8("\U0001F3B5");  // 4 bytes, two UTF-16 units
  QTest::newRow("ASCII of 243 characters is kept")
      << QString(243, 'a') << ".mp4" << QString(243, 'a');
  QTest::newRow("251 ASCII bytes and .mp4 fill 255")
      << QString(251, 'a') << ".mp4" << QString(251, 'a');
  QTest::newRow("252 ASCII bytes are cut by one")
      << QString(252, 'a') << ".mp4" << QString(251, 'a');
  // 85 characters take 255 bytes. 84 would take 252, one too many, so 83 remain with 249.
  QTest::newRow("85 CJK characters cut to 83") << cjk.repeated(85) << ".mp4" << cjk.repeated(83);
  // 127 characters take 254 bytes, 126 take 252 and 125 take 250, the first count that fits.
  QTest::newRow("127 Cyrillic characters cut to 125")
      << cyr.repeated(127) << ".flv" << cyr.repeated(125);
  // The title has 1 + 84 × 3 = 253 bytes. A cut at byte 251 would keep one byte of the last
  // character, so that character goes whole and 250 bytes remain.
  QTest::newRow("cut between characters, not inside one") << "a" + cjk.repeated(84) << ".mp4"
                                                          << "a" + cjk.repeated(83);
  // 2 + 63 × 4 = 254 bytes become 2 + 62 × 4 = 250. Cutting by UTF-16 units could leave half a
  // pair at the end.
  QTest::newRow("surrogate pair stays whole") << "ab" + emoji.repeated(63) << ".mp4"
                                              << "ab" + emoji.repeated(62);
  // 249 bytes of text and the space make 250, and the next character no longer fits. The space
  // would then end the title, so it is trimmed after the cut.
  QTest::newRow("trailing space after the cut is trimmed")
      << cjk.repeated(83) + " " + cjk.repeated(3) << ".mp4" << cjk.repeated(83);
}

void TestDownloadText::fitTitle() {
  QFETCH(QString, title);
  QFETCH(QString, extension);
  const QString fitted = download::FitTitle(title, extension);
  QTEST(fitted, "fitted");
  // Checks the byte limit itself on every row, apart from the expected text, so a wrong row in the
  // table cannot hide an overlong name.
  QVERIFY((fitted + extension).toUtf8().size() <= 255);
}

void TestDownloadText::unavailableTitle() {
  // The check takes a title that has been through CleanTitle, so the two have to agree: a change
  // in what cleaning removes can stop this match.
  QVERIFY(download::IsUnavailableTitle(download::CleanTitle("YouTube - Broadcast Yourself.")));
  QVERIFY(!download::IsUnavailableTitle("broadcast yourself"));
}

void TestDownloadText::paste_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QString>("after");
  // The box starts with this text, so a refused clipboard shows as "typed" coming back unchanged.
  const QString old = "typed";
  QTest::newRow("https") << old << "https://www.example.org/watch?v=abc"
                         << "https://www.example.org/watch?v=abc";
  // The scheme is compared without regard to case, but the address goes into the box as it was
  // copied.
  QTest::newRow("upper-case scheme") << old << "HTTP://WWW.EXAMPLE.ORG/watch?v=A"
                                     << "HTTP://WWW.EXAMPLE.ORG/watch?v=A";
  QTest::newRow("http, any site") << old << "http://video.example.org/123"
                                  << "http://video.example.org/123";
  QTest::newRow("line break a copy leaves") << old << "  https://youtu.be/abc\n"
                                            << "https://youtu.be/abc";
  QTest::newRow("not an address") << old << "some words about a video" << old;
  QTest::newRow("no scheme") << old << "www.example.org/watch?v=abc" << old;
  QTest::newRow("another scheme") << old << "ftp://example.org/a.mp4" << old;
  QTest::newRow("scheme without host") << old << "https://" << old;
  // An inner line break refuses the whole clipboard; the first line is not picked out of it.
  QTest::newRow("several lines") << old << "https://example.org/1\r\nhttps://example.org/2" << old;
  QTest::newRow("empty clipboard") << old << "" << old;
}

void TestDownloadText::paste() {
  QFETCH(QString, box);
  QFETCH(QString, clipboard);
  QTEST(download::DownloadFlow::Paste(box, clipboard), "after");
}

void TestDownloadText::progressText_data() {
  QTest::addColumn<qint64>("received");
  QTest::addColumn<qint64>("total");
  QTest::addColumn<double>("speed");
  QTest::addColumn<QString>("text");
  const QString d = QString::fromUtf8(" \u00b7 ");
  // 59.2 of 160 MB is 37%. The remaining 100.8 MB at 2.4 MB/s take 42 seconds.
  QTest::newRow("percent, speed, time left")
      << qint64(59200000) << qint64(160000000) << 2.4e6 << "37%" + d + "2.4 MB/s" + d + "0:42 left";
  // 1.000001 seconds are shown as 2, so the time left does not reach 0:00 while bytes are missing.
  QTest::newRow("time left rounds up")
      << qint64(0) << qint64(1000001) << 1e6 << "0%" + d + "1.0 MB/s" + d + "0:02 left";
  QTest::newRow("hours") << qint64(0) << qint64(10000000000) << 1e6
                         << "0%" + d + "1.0 MB/s" + d + "2:46:40 left";
  QTest::newRow("no speed yet: no time left")
      << qint64(500) << qint64(1000) << 0.0 << "50%" + d + "0 B/s";
  QTest::newRow("whole") << qint64(5000) << qint64(5000) << 5e6
                         << "100%" + d + "5.0 MB/s" + d + "0:00 left";
  // Both parts are held at their limits: the percentage stops at 100, and the remaining bytes
  // count as zero rather than -1000.
  QTest::newRow("more than announced stays at 100%")
      << qint64(6000) << qint64(5000) << 5e6 << "100%" + d + "5.0 MB/s" + d + "0:00 left";
  // 99.9% reads 99%, so 100% is not shown before the last byte has arrived.
  QTest::newRow("percent is not rounded up")
      << qint64(999) << qint64(1000) << 1.0 << "99%" + d + "1 B/s" + d + "0:01 left";
  QTest::newRow("no announced length: bytes and speed")
      << qint64(12345678) << qint64(0) << 2.4e6 << "12.3 MB" + d + "2.4 MB/s";
  // A total of -1 is treated like 0, as an unknown length. From 100 of a unit on, the decimal is
  // dropped.
  QTest::newRow("kilobytes, whole from 100 on")
      << qint64(850000) << qint64(-1) << 850000.0 << "850 KB" + d + "850 KB/s";
  // The unit is chosen after rounding: 999.96 KB would read "1000 KB" and becomes 1.0 MB, while
  // 99.96 KB/s rounds to 100 and loses its decimal.
  QTest::newRow("rounding crosses into the next unit")
      << qint64(999960) << qint64(0) << 99960.0 << "1.0 MB" + d + "100 KB/s";
  QTest::newRow("gigabytes") << qint64(1100000000) << qint64(0) << 512.0
                             << "1.1 GB" + d + "512 B/s";
  // Numbers a hostile server can send.
  const qint64 max = std::numeric_limits<qint64>::max();
  // One byte at this speed would take 1e300 seconds, which fits no integer type, so the time has
  // to be dropped before it is converted.
  QTest::newRow("tiny speed: no time left")
      << qint64(99) << qint64(100) << 1e-300 << "99%" + d + "0 B/s";
  // 360000 seconds are exactly 100 hours and already too long to show; the next row, one second
  // less, gives 99:59:59.
  QTest::newRow("time left of 100 hours or more is not shown")
      << qint64(0) << qint64(360000) << 1.0 << "0%" + d + "1 B/s";
  QTest::newRow("just under 100 hours")
      << qint64(1) << qint64(360000) << 1.0 << "0%" + d + "1 B/s" + d + "99:59:59 left";
  // Multiplying by 100 would overflow qint64 here, and as doubles the two numbers are equal and
  // would read 100%. The percentage needs another way to reach 99.
  QTest::newRow("length near 2^63")
      << max - 1 << max << 1e9 << "99%" + d + "1.0 GB/s" + d + "0:01 left";
  // max / 2 is rounded down and so lies just under half, which gives 49%. The rest would take far
  // more than 100 hours, so no time is shown.
  QTest::newRow("half of a length near 2^63") << max / 2 << max << 1e6 << "49%" + d + "1.0 MB/s";
  // TB is the largest unit, so the number in front of it grows instead: 2^63 - 1 bytes are about
  // 9223372 × 10^12.
  QTest::newRow("bytes near 2^63, no length")
      << max << qint64(0) << 0.0 << "9223372 TB" + d + "0 B/s";
}

void TestDownloadText::progressText() {
  QFETCH(qint64, received);
  QFETCH(qint64, total);
  QFETCH(double, speed);
  QFETCH(QString, text);
  QCOMPARE(download::ProgressText(received, total, speed), text);
}

// The speed is the average over the last five seconds, and a transfer that starts over counts
// from its new start.
void TestDownloadText::speedAverage() {
  download::SpeedMeter meter;
  QCOMPARE(meter.bytesPerSecond(), 0.0);
  meter.add(0, 0);
  QCOMPARE(meter.bytesPerSecond(), 0.0);  // one sample spans no time
  qint64 bytes = 0;
  for (qint64 ms = 500; ms <= 10000; ms += 500) {
    bytes += ms <= 5000 ? 500000 : 1500000;  // 1 MB/s, then 3 MB/s
    meter.add(ms, bytes);
  }
  // The window reaches back to 5000 ms, and 15 MB in those 5 seconds are 3 MB/s. An average over
  // the whole transfer, 20 MB in 10 seconds, would give 2 MB/s.
  QCOMPARE(meter.bytesPerSecond(), 3e6);
  // The count falls from 20000000 to 1000, which marks a new start. The older samples are dropped,
  // and the one left spans no time.
  meter.add(10500, 1000);  // started over
  QCOMPARE(meter.bytesPerSecond(), 0.0);
  meter.add(11500, 3000);
  QCOMPARE(meter.bytesPerSecond(), 2000.0);
}

RK_TEST_MAIN(TestDownloadText)
#include "test_download_text.moc"
