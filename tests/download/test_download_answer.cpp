// Reading what a media server and the extractor send: the answer's head, range answers, bodies
// that are not media, and the sizes the extractor names. One table per parser.
#include <limits>

#include "download/resolve/ExtractorRun.h"
#include "download/transfer/BodySniff.h"
#include "download/transfer/HttpHead.h"
#include "download/transfer/RangeAnswer.h"
#include "support/RkTest.h"

using download::BodyKind;

// Feeds literal bytes to the parsers that stand between a server or the extractor and a transfer,
// and checks what each accepts and what figure it gives back. Most methods come in pairs: the
// _data method fills a table and its partner runs once per row, fetching columns by name. The rows
// lean towards malformed and contradictory input, where the rule is to refuse an answer rather
// than to repair it. No network or process is used, so the order of the tests does not matter.
class TestDownloadAnswer : public QObject {
  Q_OBJECT
 private slots:
  void head_data();
  void head();
  void byteCount_data();
  void byteCount();
  void partial_data();
  void partial();
  void pieces();
  void notMedia_data();
  void notMedia();
  void extractorFigures_data();
  void extractorFigures();
};

void TestDownloadAnswer::head_data() {
  // The lower-case lookup in head() also covers field names, since the rows spell them both ETag
  // and Etag.
  QTest::addColumn<QByteArray>("head");  // as received, up to the body
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QByteArray>("etag");
  QTest::addColumn<bool>("keepAlive");
  QTest::newRow("CRLF") << QByteArray("HTTP/1.1 200 OK\r\nETag: \"a\"\r\n\r\n") << true
                        << QByteArray("\"a\"") << true;
  // White space around a value is trimmed, but the quotes belong to the tag and stay.
  QTest::newRow("LF only") << QByteArray("HTTP/1.1 200 OK\nEtag:  \"b\" \n\n") << true
                           << QByteArray("\"b\"") << true;
  // The connection stays open by default in HTTP/1.1, so only an explicit close turns keepAlive
  // off here.
  QTest::newRow("no reason phrase, close")
      << QByteArray("HTTP/1.1 206\r\nConnection: close\r\n\r\n") << true << QByteArray() << false;
  QTest::newRow("HTTP/1.0 closes")
      << QByteArray("HTTP/1.0 200 OK\r\n\r\n") << true << QByteArray() << false;
  // A lone CR is not a line end, yet it must not survive inside a value that may be sent back in a
  // later request.
  QTest::newRow("CR inside an ETag")
      << QByteArray("HTTP/1.1 200 OK\r\nETag: \"a\rX-Evil: 1\"\r\n\r\n") << false << QByteArray()
      << false;
  // The explicit length of 32 keeps the bytes after the NUL; without it the literal would end at
  // the "a".
  QTest::newRow("NUL inside an ETag") << QByteArray("HTTP/1.1 200 OK\r\nETag: \"a\0b\"\r\n\r\n", 32)
                                      << false << QByteArray() << false;
  QTest::newRow("control character in another field")
      << QByteArray("HTTP/1.1 200 OK\r\nX-Note: a\x1b[31m\r\n\r\n") << false << QByteArray()
      << false;
  QTest::newRow("tab inside a value is allowed")
      << QByteArray("HTTP/1.1 200 OK\r\nETag: \"a\tb\"\r\n\r\n") << true << QByteArray("\"a\tb\"")
      << true;
  // A line that starts with a space would continue the field before it; the whole head is refused
  // instead of joined.
  QTest::newRow("folded line") << QByteArray("HTTP/1.1 200 OK\r\nETag: \"a\"\r\n x\r\n\r\n")
                               << false << QByteArray() << false;
  QTest::newRow("not HTTP") << QByteArray("ICY 200 OK\r\n\r\n") << false << QByteArray() << false;
  QTest::newRow("status not a number")
      << QByteArray("HTTP/1.1 2x0 OK\r\n\r\n") << false << QByteArray() << false;
  QTest::newRow("field without a name")
      << QByteArray("HTTP/1.1 200 OK\r\n: x\r\n\r\n") << false << QByteArray() << false;
}

void TestDownloadAnswer::head() {
  QFETCH(QByteArray, head);
  QFETCH(bool, ok);
  QFETCH(QByteArray, etag);
  QFETCH(bool, keepAlive);
  // The head ends at its blank line, and not before it has come.
  QCOMPARE(download::HeadEnd(head + "\r\nBODY\r\n\r\n"), head.size());
  // With its last byte missing the blank line is incomplete, so the answer is -1, meaning more
  // must be read. This holds for rows whose head is refused later, too.
  QCOMPARE(download::HeadEnd(head.left(head.size() - 1)), qsizetype(-1));
  download::HttpHead parsed;
  QCOMPARE(download::ParseHttpHead(head, &parsed), ok);
  // For a refused head the etag and keepAlive columns are only fillers and are not compared.
  if (!ok) return;
  QCOMPARE(parsed.value("etag"), etag);
  QCOMPARE(parsed.KeepAlive, keepAlive);
}

void TestDownloadAnswer::byteCount_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<qint64>("count");
  QTest::newRow("plain") << QByteArray("4120220") << qint64(4120220);
  QTest::newRow("zero") << QByteArray("0") << qint64(0);
  QTest::newRow("18 digits") << QByteArray("999999999999999999") << qint64(999999999999999999);
  // This is the largest qint64 and would fit, yet it is refused, which leaves room for adding to
  // an accepted count.
  QTest::newRow("near 2^63") << QByteArray("9223372036854775807") << qint64(-1);
  // This is 2^64 + 1: arithmetic that wraps at 64 bits would turn it into 1.
  QTest::newRow("past 2^64") << QByteArray("18446744073709551617") << qint64(-1);
  QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
  QTest::newRow("sign") << QByteArray("+5") << qint64(-1);
  QTest::newRow("inner space") << QByteArray("1 2") << qint64(-1);
  // Missing text is -1, not 0, because 0 is a valid size.
  QTest::newRow("empty") << QByteArray() << qint64(-1);
}

void TestDownloadAnswer::byteCount() {
  QFETCH(QByteArray, text);
  QTEST(download::ParseByteCount(text), "count");
}

// The held bytes are 1,648,088 of a 4,120,220-byte file tagged "v1" (or dated, for the rows with
// a Last-Modified validator).
void TestDownloadAnswer::partial_data() {
  QTest::addColumn<qint64>("to");  // the last byte asked for, -1: to the end
  QTest::addColumn<QByteArray>("validator");
  QTest::addColumn<QByteArray>("contentRange");
  QTest::addColumn<qint64>("length");
  QTest::addColumn<QByteArray>("etag");
  QTest::addColumn<QByteArray>("lastModified");
  QTest::addColumn<bool>("accepted");
  const QByteArray v1 = "\"v1\"";
  const QByteArray date = "Tue, 15 Dec 2026 10:00:00 GMT";
  // Both ends of a range are included, so the length is 4120219 - 1648088 + 1 = 2472132.
  QTest::newRow("the rest of the same file")
      << qint64(-1) << v1 << QByteArray("bytes 1648088-4120219/4120220") << qint64(2472132) << v1
      << QByteArray() << true;
  // The answer agrees with itself, 2472132 - 1648088 = 824044, and even repeats the tag. Only the
  // total, which is not the expected 4120220, gives the other file away.
  QTest::newRow("a smaller file (If-Range ignored)")
      << qint64(-1) << v1 << QByteArray("bytes 1648088-2472131/2472132") << qint64(824044) << v1
      << QByteArray() << false;
  // Appending from byte 1000000 to 1648088 held bytes would repeat a part of the file, so a start
  // other than the one asked for is refused.
  QTest::newRow("another start") << qint64(-1) << v1 << QByteArray("bytes 1000000-4120219/4120220")
                                 << qint64(3120220) << v1 << QByteArray() << false;
  // An open request runs to the end of the file; stopping at 4000000 leaves the rest missing
  // although the length fits the range.
  QTest::newRow("end short of the total")
      << qint64(-1) << v1 << QByteArray("bytes 1648088-4000000/4120220") << qint64(2351913) << v1
      << QByteArray() << false;
  // The length is that of the whole file while the range names 2472132 bytes; one of the two must
  // be wrong.
  QTest::newRow("length not that of the range")
      << qint64(-1) << v1 << QByteArray("bytes 1648088-4120219/4120220") << qint64(4120220) << v1
      << QByteArray() << false;
  // Silence is not agreement: when the request went out with an ETag, the answer has to repeat it.
  QTest::newRow("ETag missing") << qint64(-1) << v1 << QByteArray("bytes 1648088-4120219/4120220")
                                << qint64(2472132) << QByteArray() << QByteArray() << false;
  QTest::newRow("ETag changed") << qint64(-1) << v1 << QByteArray("bytes 1648088-4120219/4120220")
                                << qint64(2472132) << QByteArray("\"v2\"") << QByteArray() << false;
  QTest::newRow("Last-Modified the same")
      << qint64(-1) << date << QByteArray("bytes 1648088-4120219/4120220") << qint64(2472132)
      << QByteArray() << date << true;
  QTest::newRow("Last-Modified changed")
      << qint64(-1) << date << QByteArray("bytes 1648088-4120219/4120220") << qint64(2472132)
      << QByteArray() << QByteArray("Wed, 16 Dec 2026 10:00:00 GMT") << false;
  // A request with an end is satisfied by exactly that piece: 2000000 - 1648088 + 1 = 351913.
  QTest::newRow("a piece of the same file")
      << qint64(2000000) << v1 << QByteArray("bytes 1648088-2000000/4120220") << qint64(351913)
      << v1 << QByteArray() << true;
  QTest::newRow("a piece longer than asked")
      << qint64(2000000) << v1 << QByteArray("bytes 1648088-4120219/4120220") << qint64(2472132)
      << v1 << QByteArray() << false;
  // The end asked for lies beyond the file, so the range may stop at the last byte, 4120219, and
  // still counts as complete.
  QTest::newRow("the last piece asked past the end")
      << qint64(9000000) << v1 << QByteArray("bytes 1648088-4120219/4120220") << qint64(2472132)
      << v1 << QByteArray() << true;
  QTest::newRow("total near 2^63") << qint64(-1) << v1
                                   << QByteArray(
                                          "bytes 1648088-9223372036854775806/"
                                          "9223372036854775807")
                                   << qint64(2472132) << v1 << QByteArray() << false;
  QTest::newRow("last before first")
      << qint64(-1) << v1 << QByteArray("bytes 4120219-1648088/4120220") << qint64(2472132) << v1
      << QByteArray() << false;
  // The star form names a total but no bytes, so nothing in it can be matched with the request.
  QTest::newRow("not a range") << qint64(-1) << v1 << QByteArray("bytes */4120220")
                               << qint64(2472132) << v1 << QByteArray() << false;
}

void TestDownloadAnswer::partial() {
  QFETCH(qint64, to);
  QFETCH(QByteArray, validator);
  QFETCH(QByteArray, contentRange);
  QFETCH(qint64, length);
  QFETCH(QByteArray, etag);
  QFETCH(QByteArray, lastModified);
  // Order of the fields: the first byte wanted, which equals the number of bytes held, the last
  // byte, the known total and the validator.
  const download::RangeRequest asked{1648088, to, 4120220, validator};
  QTEST(download::AcceptsPartial(asked, {contentRange, length, etag, lastModified}), "accepted");
}

// The ranges a transfer in pieces asks for, and what goes back to the server in If-Range.
void TestDownloadAnswer::pieces() {
  // The end is the last byte itself, not one past it: 0 + 1000 - 1 = 999.
  QCOMPARE(download::PieceEnd(0, 1000, 2500), qint64(999));
  // 2000 + 1000 - 1 = 2999 would pass the end, so the last byte of the file, 2499, is used.
  QCOMPARE(download::PieceEnd(2000, 1000, 2500), qint64(2499));
  QCOMPARE(download::PieceEnd(0, 1000, -1), qint64(999));
  // A piece size of 0 means no pieces, and -1 asks for everything up to the end.
  QCOMPARE(download::PieceEnd(0, 0, 2500), qint64(-1));
  const qint64 max = std::numeric_limits<qint64>::max();
  // Adding the two numbers first would overflow qint64; the end has to stop at max - 1 instead.
  QCOMPARE(download::PieceEnd(max - 10, max, -1), max - 1);
  QCOMPARE(download::RangeValue(100, -1), QByteArray("bytes=100-"));
  QCOMPARE(download::RangeValue(0, 1023), QByteArray("bytes=0-1023"));
  QVERIFY(download::IsSendableValidator("\"v1\""));
  // The validator is copied into a request header, where a line break would start a header of its
  // own.
  QVERIFY(!download::IsSendableValidator("\"a\r\nX: 1\""));
  QVERIFY(!download::IsSendableValidator(QByteArray("\"a\0\"", 4)));
  QVERIFY(!download::IsSendableValidator({}));
}

void TestDownloadAnswer::notMedia_data() {
  // The type and the first bytes are judged separately, so a row can have a refused type and a
  // body that looks like media.
  QTest::addColumn<QByteArray>("contentType");
  QTest::addColumn<QByteArray>("start");
  QTest::addColumn<bool>("whole");
  QTest::addColumn<bool>("typeRefused");
  QTest::addColumn<int>("kind");
  const int media = int(BodyKind::Media);
  const int notMedia = int(BodyKind::NotMedia);
  const int undecided = int(BodyKind::Undecided);
  // The explicit length keeps the leading NULs, and the literal is split after \x20 because the
  // "f" of ftyp would otherwise be read as another hex digit.
  QTest::newRow("MP4") << QByteArray("video/mp4")
                       << QByteArray(
                              "\0\0\0\x20"
                              "ftypisom",
                              12)
                       << false << false << media;
  QTest::newRow("HTML type") << QByteArray("text/html; charset=utf-8") << QByteArray("x") << false
                             << true << media;
  QTest::newRow("HLS type") << QByteArray("Application/VND.Apple.MpegURL") << QByteArray() << false
                            << true << undecided;
  QTest::newRow("DASH type") << QByteArray("application/dash+xml") << QByteArray() << false << true
                             << undecided;
  QTest::newRow("stream list as octets")
      << QByteArray("application/octet-stream") << QByteArray("#EXTM3U\n#EXT-X-VERSION:3\n")
      << false << false << notMedia;
  // A byte order mark and white space before the mark are skipped, and letter case is ignored.
  QTest::newRow("BOM, blank lines, lower case")
      << QByteArray("video/mp4") << QByteArray("\xEF\xBB\xBF \r\n\t#extm3u\n") << false << false
      << notMedia;
  QTest::newRow("XML manifest") << QByteArray("video/mp4")
                                << QByteArray("<?xml version=\"1.0\"?><MPD>") << false << false
                                << notMedia;
  QTest::newRow("page with doctype")
      << QByteArray() << QByteArray("<!doctype html><html>") << false << false << notMedia;
  QTest::newRow("page without doctype")
      << QByteArray() << QByteArray("  <HTML lang=en>") << false << false << notMedia;
  // These bytes could still become a doctype, so no verdict is given until more arrive.
  QTest::newRow("cut inside a mark: wait")
      << QByteArray() << QByteArray("\n<!DOC") << false << false << undecided;
  // The same beginning with nothing more to come can no longer grow into a mark, so it counts as
  // media.
  QTest::newRow("cut inside a mark, body ended")
      << QByteArray() << QByteArray("<!DOC") << true << false << media;
  QTest::newRow("only white space so far")
      << QByteArray() << QByteArray("   ") << false << false << undecided;
  QTest::newRow("another tag") << QByteArray() << QByteArray("<svg") << false << false << media;
}

void TestDownloadAnswer::notMedia() {
  QFETCH(QByteArray, contentType);
  QFETCH(QByteArray, start);
  QFETCH(bool, whole);
  QTEST(download::IsNotMediaType(contentType), "typeRefused");
  QTEST(int(download::SniffBody(start, whole)), "kind");
}

void TestDownloadAnswer::extractorFigures_data() {
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<qint64>("chunk");
  QTest::addColumn<qint64>("audioChunk");
  QTest::addColumn<qint64>("audioSize");
  // The picture half of the two-stream rows, whose own chunk size must not be taken for that of
  // the sound.
  const QByteArray video = R"({"url":"https://m.test/v.mp4","vcodec":"avc1","acodec":"none",)"
                           R"("downloader_options":{"http_chunk_size":10485760}})";
  QTest::newRow("chunk size of a single file")
      << QByteArray(R"({"title":"T","ext":"mp4","url":"https://m.test/f.mp4",)"
                    R"("downloader_options":{"http_chunk_size":10485760}})")
      << qint64(10485760) << qint64(0) << qint64(0);
  QTest::newRow("no chunk size") << QByteArray(R"({"title":"T","url":"https://m.test/f.mp4"})")
                                 << qint64(0) << qint64(0) << qint64(0);
  // A chunk size of the wrong type is treated as missing; it does not make the whole result fail.
  QTest::newRow("chunk size not a number")
      << QByteArray(R"({"title":"T","url":"https://m.test/f.mp4",)"
                    R"("downloader_options":{"http_chunk_size":"big"}})")
      << qint64(0) << qint64(0) << qint64(0);
  // 128 kbit/s for 60 s is 128 * 1000 / 8 * 60 = 960000 bytes.
  QTest::newRow("two streams: sound size from bit rate and duration")
      << QByteArray(R"({"title":"T","duration":60,"requested_formats":[)" + video +
                    R"(,{"url":"https://m.test/a.m4a","vcodec":"none","acodec":"mp4a",)"
                    R"("abr":128,"downloader_options":{"http_chunk_size":1048576}}]})")
      << qint64(10485760) << qint64(1048576) << qint64(960000);
  // The bit rate would again give 960000, but a size the extractor names is preferred over the
  // estimate.
  QTest::newRow("two streams: named size wins")
      << QByteArray(R"({"title":"T","duration":60,"requested_formats":[)" + video +
                    R"(,{"url":"https://m.test/a.m4a","vcodec":"none","acodec":"mp4a",)"
                    R"("abr":128,"filesize":5000}]})")
      << qint64(10485760) << qint64(0) << qint64(5000);
  // The product is far beyond qint64, so the size stays 0, unknown, instead of being converted out
  // of range.
  QTest::newRow("two streams: hostile duration")
      << QByteArray(R"({"title":"T","duration":1e300,"requested_formats":[)" + video +
                    R"(,{"url":"https://m.test/a.m4a","vcodec":"none","acodec":"mp4a",)"
                    R"("tbr":128}]})")
      << qint64(10485760) << qint64(0) << qint64(0);
}

void TestDownloadAnswer::extractorFigures() {
  QFETCH(QByteArray, json);
  const download::ExtractorResult r = download::ParseExtractorOutput(json);
  QVERIFY2(r.Ok, qPrintable(r.Reason));
  QTEST(r.ChunkSize, "chunk");
  QTEST(r.AudioChunkSize, "audioChunk");
  QTEST(r.AudioSize, "audioSize");
}

RK_TEST_MAIN(TestDownloadAnswer)
#include "test_download_answer.moc"
