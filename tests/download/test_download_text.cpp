// Reply grammar, title cleaning and the paste rule.
#include "download/DownloadFlow.h"
#include "download/ResolverReply.h"
#include "support/RkTest.h"

using download::ParseResolverReply;

class TestDownloadText : public QObject {
  Q_OBJECT
 private slots:
  void replyGrammar_data();
  void replyGrammar();
  void cleanTitle_data();
  void cleanTitle();
  void unavailableTitle();
  void paste_data();
  void paste();
};

namespace {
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

  QTest::newRow("mp4 wins over flv")
      << "x" + flv("http://f/1") + mp4("http://m/1") + name("Clip") << "http://m/1"
      << ".mp4"
      << "Clip";
  QTest::newRow("flv only") << flv("http://f/1") + name("Clip") << "http://f/1"
                            << ".flv"
                            << "Clip";
  QTest::newRow("no addresses, no title") << "nothing here"
                                          << ""
                                          << ".flv"
                                          << "";
  QTest::newRow("tags in any order, text around")
      << "<html>" + name("T") + "junk\n" + mp4("http://m/x") + "</html>"
      << "http://m/x"
      << ".mp4"
      << "T";
  QTest::newRow("&amp; separators")
      << mp4("http://m/v?a=1&amp;b=2&amp;c=3") << "http://m/v?a=1&b=2&c=3"
      << ".mp4"
      << "";
  QTest::newRow("first opening tag counts")
      << mp4("http://m/first") + mp4("http://m/second") << "http://m/first"
      << ".mp4"
      << "";
  QTest::newRow("first closing tag in the window")
      << "<VideoURLMP4>http://m/a</VideoURLMP4>b</VideoURLMP4>"
      << "http://m/a"
      << ".mp4"
      << "";
  QTest::newRow("address of 498 characters fits") << mp4(a498) << a498 << ".mp4"
                                                  << "";
  QTest::newRow("address of 499 characters reads empty, flv taken")
      << mp4(a499) + flv("http://f/1") << "http://f/1"
      << ".flv"
      << "";
  QTest::newRow("title of 243 characters fits") << name(t243) << ""
                                                << ".flv" << t243;
  QTest::newRow("title of 244 characters reads empty") << name(t243 + "u") << ""
                                                       << ".flv"
                                                       << "";
  QTest::newRow("missing closing tag") << "<VideoURLMP4>http://m/1" + name("T") << ""
                                       << ".flv"
                                       << "T";
  QTest::newRow("tags are case-sensitive") << "<videourlmp4>http://m/1</videourlmp4>"
                                           << ""
                                           << ".flv"
                                           << "";
  QTest::newRow("title is cleaned")
      << mp4("http://m/1") + name("Band - Song: Live!") << "http://m/1"
      << ".mp4"
      << "Band Song Live";
}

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
  QTest::newRow("hyphen, colon, exclamation") << "Band - Song: Live!"
                                              << "Band Song Live";
  QTest::newRow("&quot; entities") << "He said &quot;yes&quot;"
                                   << "He said yes";
  QTest::newRow("site prefix") << "YouTube- My clip"
                               << "My clip";
  QTest::newRow("quot inside words") << "quotation"
                                     << "ation";
  QTest::newRow("&amp; removed whole, & alone kept") << "Tom &amp; Jerry & Co"
                                                     << "Tom  Jerry & Co";
  QTest::newRow("&quot; before quot") << "a&quot;b"
                                      << "ab";
  QTest::newRow("slashes") << "AC/DC \\ live"
                           << "ACDC  live";
  QTest::newRow("tab, line feed, carriage return") << "one\ttwo\nthree\rfour"
                                                   << "onetwothreefour";
  QTest::newRow("punctuation") << "What? 100% *real* | <b>; it's \"so\""
                               << "What 100 real  b its so";
  QTest::newRow("case matters") << "QUOT youtube- x"
                                << "QUOT youtubex";
  QTest::newRow("hyphen without space stays") << "X-Men - Trailer"
                                              << "X-Men Trailer";
  QTest::newRow("trimmed of spaces and control characters")
      << QString("  \x01 Title \x02 ") << "Title";
  QTest::newRow("nothing left") << "?!"
                                << "";
}

void TestDownloadText::cleanTitle() {
  QFETCH(QString, title);
  QTEST(download::CleanTitle(title), "cleaned");
}

void TestDownloadText::unavailableTitle() {
  QVERIFY(download::IsUnavailableTitle(download::CleanTitle("YouTube - Broadcast Yourself.")));
  QVERIFY(!download::IsUnavailableTitle("broadcast yourself"));
}

void TestDownloadText::paste_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QString>("after");
  const QString old = "typed";
  QTest::newRow("http with the site's name") << old << "http://www.youtube.com/watch?v=abc"
                                             << "http://www.youtube.com/watch?v=abc";
  QTest::newRow("upper case") << old << "HTTP://WWW.YOUTUBE.COM/watch?v=A"
                              << "HTTP://WWW.YOUTUBE.COM/watch?v=A";
  QTest::newRow("https is not taken") << old << "https://www.youtube.com/watch?v=abc" << old;
  QTest::newRow("another site") << old << "http://video.example.org/123" << old;
  QTest::newRow("no scheme") << old << "www.youtube.com/watch?v=abc" << old;
  QTest::newRow("first line only") << old << "http://youtube.com/watch?v=1\r\nsecond"
                                   << "http://youtube.com/watch?v=1";
  QTest::newRow("empty clipboard") << old << "" << old;
}

void TestDownloadText::paste() {
  QFETCH(QString, box);
  QFETCH(QString, clipboard);
  QTEST(download::DownloadFlow::Paste(box, clipboard), "after");
}

RK_TEST_MAIN(TestDownloadText)
#include "test_download_text.moc"
