// The service's parts without a network: signed short-address tokens and the key file, the
// answer cache's bounds and refusals, the private-address and Host rules, the metrics text.
#include <QFile>
#include <QRegularExpression>

#include "resolverservice/AddressGuard.h"
#include "resolverservice/AnswerCache.h"
#include "resolverservice/ServiceMetrics.h"
#include "resolverservice/ShortToken.h"
#include "support/RkTest.h"

using namespace resolverservice;

namespace {

// Checks the parts by calling them directly, with no server, socket or real clock. The signer and
// the cache take the current time as an argument, so expiry is tested by adding seconds to one
// fixed moment instead of waiting. The table-driven tests take their rows from a function of the
// same name ending in _data, and one body runs them all. Signers, caches and metrics are built
// inside each test, and the two key file tests use different paths, so the tests don't depend on
// their order.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

download::Resolution found(const QString& media) {
  download::Resolution r;
  r.Found = true;
  r.Source = "extractor";
  r.Values.MP4 = media;
  r.Values.Title = "T";
  return r;
}

}  // namespace

class TestResolverServiceParts : public QObject {
  Q_OBJECT
 private slots:
  void tokenRoundTrip();
  void tokenRefusals_data();
  void tokenRefusals();
  void keyFileMadeOnceAndShared();
  void keyFileTooShortRefused();
  void cacheKeepsAndExpires();
  void cacheRefuses_data();
  void cacheRefuses();
  void cacheStaysBoundedLeastRecentOut();
  void privateAddresses_data();
  void privateAddresses();
  void hostNamesUs_data();
  void hostNamesUs();
  void metricsFollowTheTextFormat();
};

void TestResolverServiceParts::tokenRoundTrip() {
  const TokenSigner signer(QByteArray(32, 'k'));
  // Over 700 characters go in and fewer than 200 may come out, which is possible only if the
  // address is compressed. The ü checks that text outside ASCII comes back unchanged.
  const QString target = "https://media.test/v.mp4?sig=" + QString(700, 'a') + "&x=ü";
  const QString token = signer.make(target, kNow.addSecs(60));
  // Long repetitive addresses shrink, and the token is URL-safe as it is.
  QVERIFY2(token.size() < 200, qPrintable(QString::number(token.size())));
  // Two non-empty parts joined by a single dot. The refusal test relies on this shape when it cuts
  // tokens at the dot and recombines the halves.
  QVERIFY(QRegularExpression("^[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+$").match(token).hasMatch());
  QString out;
  QCOMPARE(signer.open(token, kNow, &out), TokenSigner::Check::Valid);
  QCOMPARE(out, target);
  // Another copy with the same key reads it too.
  QCOMPARE(TokenSigner(QByteArray(32, 'k')).open(token, kNow, &out), TokenSigner::Check::Valid);
}

void TestResolverServiceParts::tokenRefusals_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<int>("expected");
  QTest::newRow("expired") << "expired" << int(TokenSigner::Check::Expired);
  // The expiry second itself is already too late: a token made for kNow and opened at kNow is
  // refused, so a token holds only while the time is before its expiry.
  QTest::newRow("expires this second") << "now" << int(TokenSigner::Check::Expired);
  QTest::newRow("foreign key") << "key" << int(TokenSigner::Check::Invalid);
  QTest::newRow("payload changed") << "payload" << int(TokenSigner::Check::Invalid);
  QTest::newRow("mac changed") << "mac" << int(TokenSigner::Check::Invalid);
  QTest::newRow("payload of another token") << "swap" << int(TokenSigner::Check::Invalid);
  QTest::newRow("no mac") << "nomac" << int(TokenSigner::Check::Invalid);
  QTest::newRow("not a token") << "junk" << int(TokenSigner::Check::Invalid);
}

void TestResolverServiceParts::tokenRefusals() {
  QFETCH(QString, change);
  QFETCH(int, expected);
  const TokenSigner signer(QByteArray(32, 'k'));
  QString token = signer.make("http://m.test/a.mp4", kNow.addSecs(3600));
  const QString other = signer.make("http://evil.test/b.mp4", kNow.addSecs(3600));
  const qsizetype dot = token.indexOf('.');
  if (change == "expired") token = signer.make("http://m.test/a.mp4", kNow.addSecs(-1));
  if (change == "now") token = signer.make("http://m.test/a.mp4", kNow);
  // This token expires at kNow as well, yet Invalid is expected and not Expired. The signature
  // therefore has to be judged before the expiry time, which can't be believed until the signature
  // matches.
  if (change == "key") token = TokenSigner(QByteArray(32, 'x')).make("http://m.test/a.mp4", kNow);
  // Picking between A and B guarantees a real change whatever character stood there, while the
  // token keeps its length and alphabet.
  if (change == "payload") token[dot - 3] = token[dot - 3] == 'A' ? 'B' : 'A';
  // The last character is left alone: in unpadded base64url it can carry spare bits that a decoder
  // ignores, so changing it might decode to the same bytes.
  if (change == "mac") token[token.size() - 2] = token[token.size() - 2] == 'A' ? 'B' : 'A';
  // Both halves are genuine and made with the same key, but the signature belongs to the other
  // payload. Only a signature bound to its own payload catches this.
  if (change == "swap") token = other.left(other.indexOf('.')) + token.mid(dot);
  if (change == "nomac") token = token.left(dot);
  if (change == "junk") token = "0123456789abcdef";
  // A marker value: a refused token must not write to the output, not even when it was correctly
  // signed and has merely expired.
  QString out = "untouched";
  QCOMPARE(int(signer.open(token, kNow, &out)), expected);
  QCOMPARE(out, QString("untouched"));
}

void TestResolverServiceParts::keyFileMadeOnceAndShared() {
  const QString path = rktest::homeDir() + "/state/key";
  // The folder has to exist first, because LoadOrCreateKey doesn't make it; the missing-folder
  // case below expects a failure for that reason.
  QDir().mkpath(rktest::homeDir() + "/state");
  QString error;
  const QByteArray first = LoadOrCreateKey(path, &error);
  QCOMPARE(first.size(), kKeyBytes);
  // Mode 0600: the owner reads and writes it, nobody else anything.
  QCOMPARE(QFile::permissions(path) & 0xF000, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // The mask covers the group and other bits. Qt's separate user bits (0x0F00) stay out of both
  // checks, since they describe the current user's access and would repeat the owner's.
  QCOMPARE(QFile::permissions(path) & 0x00FF, QFileDevice::Permissions());
  // A second start (another copy on a shared volume) reads the same key.
  QCOMPARE(LoadOrCreateKey(path, &error), first);
  // The key is the only file in the folder, so making it may leave no temporary or lock file
  // behind.
  QCOMPARE(QDir(rktest::homeDir() + "/state").entryList(QDir::Files), QStringList{"key"});
  QVERIFY(LoadOrCreateKey(rktest::homeDir() + "/missing-folder/key", &error).isEmpty());
  QVERIFY(error.contains("missing-folder"));
}

void TestResolverServiceParts::keyFileTooShortRefused() {
  const QString path = rktest::homeDir() + "/short-key";
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("secret");
  f.close();
  QString error;
  // Six bytes are too few for a key. The result is empty with a reason in error, and the file
  // keeps its content: an existing file is never replaced by a fresh key here.
  QVERIFY(LoadOrCreateKey(path, &error).isEmpty());
  QVERIFY(error.contains("fewer than 32"));
  QCOMPARE(rktest::readFile(path), QByteArray("secret"));
}

void TestResolverServiceParts::cacheKeepsAndExpires() {
  AnswerCache cache;
  cache.put("http://p.test/1", found("http://m.test/1.mp4"), kNow);
  QCOMPARE(cache.find("http://p.test/1", kNow.addSecs(599))->Values.MP4,
           QString("http://m.test/1.mp4"));
  // Entries live for 600 seconds with the end excluded: found at 599, gone at 600. The failed
  // lookup also drops the entry, which is why the size is 0 afterwards.
  QVERIFY(!cache.find("http://p.test/1", kNow.addSecs(600)));
  QCOMPARE(cache.size(), 0);
  QVERIFY(!cache.find("http://p.test/other", kNow));
}

void TestResolverServiceParts::cacheRefuses_data() {
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QString>("media");
  QTest::addColumn<bool>("kept");
  const qint64 now = kNow.toSecsSinceEpoch();
  QTest::newRow("failure") << false << "" << false;
  QTest::newRow("expires in 5 minutes")
      << true << QString("http://m.test/a.mp4?expire=%1&x=1").arg(now + 300) << false;
  // Nine minutes is 540 seconds, less than the 600 an entry lives, so a kept answer could be
  // handed out for a minute after its media address had died. The capital E checks the other
  // spelling of the parameter.
  QTest::newRow("Expires in 9 minutes")
      << true << QString("http://m.test/a.mp4?Expires=%1").arg(now + 540) << false;
  QTest::newRow("expires in 6 hours")
      << true << QString("http://m.test/a.mp4?expire=%1").arg(now + 6 * 3600) << true;
  // A value that isn't a number counts as no expiry at all, so the answer is kept for the normal
  // time.
  QTest::newRow("no expiry named") << true << "http://m.test/a.mp4?expire=soon" << true;
}

void TestResolverServiceParts::cacheRefuses() {
  QFETCH(bool, ok);
  QFETCH(QString, media);
  QFETCH(bool, kept);
  AnswerCache cache;
  download::Resolution r = found(media);
  r.Found = ok;
  cache.put("page", r, kNow);
  // Looked up at the same instant it was put in, so a missing entry means that put refused it and
  // not that it aged out.
  QCOMPARE(cache.find("page", kNow).has_value(), kept);
}

void TestResolverServiceParts::cacheStaysBoundedLeastRecentOut() {
  AnswerCache cache;
  cache.put("popular", found("http://m.test/p.mp4"), kNow);
  // All entries get the same time, so none can expire during the loop. Whatever disappears was
  // pushed out by the size bound, in order of last use.
  for (int i = 0; i < 20000; ++i) {
    cache.put(QString("http://p.test/%1").arg(i), found("http://m.test/x.mp4"), kNow);
    // Asked for now and then, the popular page stays while others go.
    if (i % 1000 == 0) QVERIFY2(cache.find("popular", kNow), qPrintable(QString::number(i)));
    QVERIFY(cache.size() <= AnswerCache::kDefaultEntries);
  }
  QCOMPARE(cache.size(), AnswerCache::kDefaultEntries);
  // Last looked up at i = 19000, this page has 999 newer entries after it (19001 to 19999). The
  // test thus needs a bound of at least 1000 entries.
  QVERIFY(cache.find("popular", kNow));
  QVERIFY(cache.find("http://p.test/19999", kNow));
  QVERIFY(!cache.find("http://p.test/0", kNow));
  // The popular page holds one slot, which leaves the bound minus one for numbered pages. With a
  // bound of 1000, pages 19001 to 19999 would stay and 19000 would be the newest one dropped,
  // which is the page asked for here.
  QVERIFY(!cache.find(QString("http://p.test/%1").arg(20000 - AnswerCache::kDefaultEntries), kNow));
}

void TestResolverServiceParts::privateAddresses_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<bool>("isPrivate");
  for (const char* a : {"127.0.0.1", "127.8.9.10", "10.1.2.3", "172.16.0.1", "172.31.255.255",
                        "192.168.1.1", "169.254.169.254", "100.64.0.1", "0.0.0.0", "::1",
                        "::", "fe80::1", "fd00::1", "::ffff:127.0.0.1", "::ffff:10.0.0.1"})
    QTest::newRow(a) << QString(a) << true;
  for (const char* a : {"8.8.8.8", "172.32.0.1", "192.169.0.1", "100.128.0.1", "2001:db8::1",
                        "::ffff:93.184.216.34"})
    QTest::newRow(a) << QString(a) << false;
}

void TestResolverServiceParts::privateAddresses() {
  QFETCH(QString, address);
  QFETCH(bool, isPrivate);
  QCOMPARE(IsPrivateAddress(QHostAddress(address)), isPrivate);
}

void TestResolverServiceParts::hostNamesUs_data() {
  QTest::addColumn<QByteArray>("host");
  QTest::addColumn<QString>("local");
  QTest::addColumn<bool>("ours");
  const QString lo = "127.0.0.1";
  QTest::newRow("listen address and port") << QByteArray("127.0.0.1:8097") << lo << true;
  QTest::newRow("listen address") << QByteArray("127.0.0.1") << lo << true;
  QTest::newRow("localhost on loopback") << QByteArray("localhost:8097") << lo << true;
  // The name localhost is accepted only when the connection arrived on a loopback address.
  QTest::newRow("localhost elsewhere") << QByteArray("localhost") << "192.0.2.7" << false;
  QTest::newRow("arrival address") << QByteArray("192.0.2.7:8097") << "192.0.2.7" << true;
  // A socket serving both IP versions reports IPv4 peers in mapped form, so the two spellings have
  // to compare as equal.
  QTest::newRow("arrival address, v4 mapped")
      << QByteArray("192.0.2.7:8097") << "::ffff:192.0.2.7" << true;
  QTest::newRow("IPv6 literal") << QByteArray("[::1]:8097") << "::1" << true;
  QTest::newRow("public name") << QByteArray("Resolver.Office.test") << lo << true;
  QTest::newRow("public name, any port") << QByteArray("resolver.office.test:80") << lo << true;
  QTest::newRow("public name with its port") << QByteArray("lb.office.test:8443") << lo << true;
  // A configured name without a port matches any port, but one configured with a port, here 8443,
  // matches that port only.
  QTest::newRow("public name, another port") << QByteArray("lb.office.test:80") << lo << false;
  QTest::newRow("rebound name") << QByteArray("attacker.test:8097") << lo << false;
  // Being a loopback address isn't enough: the Host must name the very address the connection
  // arrived on.
  QTest::newRow("another address") << QByteArray("127.0.0.2:8097") << lo << false;
  QTest::newRow("suffix of a public name")
      << QByteArray("evil-resolver.office.test") << lo << false;
  QTest::newRow("missing") << QByteArray() << lo << false;
  QTest::newRow("broken brackets") << QByteArray("[::1") << "::1" << false;
}

void TestResolverServiceParts::hostNamesUs() {
  QFETCH(QByteArray, host);
  QFETCH(QString, local);
  QFETCH(bool, ours);
  QCOMPARE(HostNamesUs(host, QHostAddress(local), {"resolver.office.test", "lb.office.test:8443"}),
           ours);
}

void TestResolverServiceParts::metricsFollowTheTextFormat() {
  ServiceMetrics m;
  m.countRequest(200);
  m.countRequest(200);
  m.countRequest(404);
  m.countResolution("extractor", 0.3);
  m.countResolution("cache", 0.001);
  ServiceMetrics::Gauges g;
  g.waiting = 3;
  g.running = 2;
  g.extractorAgeDays = 12;
  const QString text = QString::fromUtf8(m.text(g));
  // Each line: a comment, or `name{labels} value` with a number as the value.
  static const QRegularExpression sample(
      R"(^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{[a-zA-Z_][a-zA-Z0-9_]*="[^"\\\n]*"(,[a-zA-Z_][a-zA-Z0-9_]*="[^"\\\n]*")*\})? (-?[0-9.eE+-]+|\+Inf|NaN)$)");
  QMap<QString, QString> typed;
  QMap<QString, QString> samples;
  for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
    if (line.startsWith("# TYPE ")) {
      const QStringList parts = line.split(' ');
      QCOMPARE(parts.size(), 4);
      // A TYPE line has four words, the third being the family name, and a family may be declared
      // only once.
      QVERIFY(!typed.contains(parts[2]));
      typed[parts[2]] = parts[3];
      continue;
    }
    if (line.startsWith("# HELP ")) continue;
    const auto match = sample.match(line);
    QVERIFY2(match.hasMatch(), qPrintable(line));
    // A sample belongs to a family declared above it.
    QString family = match.captured(1);
    // A histogram is declared under its bare name while its samples carry a suffix. The suffix is
    // cut only if the full name isn't declared itself, so a plain metric that happens to end in
    // _count keeps its name.
    for (const char* suffix : {"_bucket", "_sum", "_count"})
      if (!typed.contains(family) && family.endsWith(suffix)) family.chop(strlen(suffix));
    QVERIFY2(typed.contains(family), qPrintable(line));
    // The key is the name plus the label text exactly as printed, so the lookups below must match
    // it down to the quotes.
    samples[match.captured(1) + match.captured(2)] = match.captured(4);
  }
  QCOMPARE(typed.value("reelkeep_resolver_resolution_seconds"), QString("histogram"));
  QCOMPARE(samples.value("reelkeep_resolver_requests_total{status=\"200\"}"), QString("2"));
  QCOMPARE(samples.value("reelkeep_resolver_requests_total{status=\"404\"}"), QString("1"));
  QCOMPARE(samples.value("reelkeep_resolver_resolutions_total{source=\"cache\"}"), QString("1"));
  QCOMPARE(samples.value("reelkeep_resolver_resolution_seconds_bucket{le=\"0.05\"}"), QString("1"));
  // Buckets are cumulative: 0.001 s falls under 0.05, and 0.5 counts it again together with 0.3 s,
  // giving 2. The +Inf bucket holds the total.
  QCOMPARE(samples.value("reelkeep_resolver_resolution_seconds_bucket{le=\"0.5\"}"), QString("2"));
  QCOMPARE(samples.value("reelkeep_resolver_resolution_seconds_bucket{le=\"+Inf\"}"), QString("2"));
  QCOMPARE(samples.value("reelkeep_resolver_waiting_requests"), QString("3"));
  QCOMPARE(samples.value("reelkeep_resolver_running_extractors"), QString("2"));
  QCOMPARE(samples.value("reelkeep_resolver_extractor_age_days"), QString("12"));
}

RK_TEST_MAIN(TestResolverServiceParts)
#include "test_resolverservice_parts.moc"
