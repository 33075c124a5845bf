// Which proxy a request takes under the proxy environment variables, and the texts that name a
// failing proxy.
#include <QMap>

#include "platform/Proxy.h"
#include "support/RkTest.h"

using platform::ProxyRules;

namespace {

// "name=value;name=value"
ProxyRules rulesFrom(const QString& environment) {
  QMap<QString, QString> vars;
  for (const QString& pair : environment.split(';', Qt::SkipEmptyParts)) {
    const qsizetype eq = pair.indexOf('=');
    vars[pair.left(eq)] = pair.mid(eq + 1);
  }
  return ProxyRules::FromLookup([vars](const char* name) { return vars.value(name); });
}

// "direct", or "http host:port", "socks5 host:port", with " user/password" when given.
QString describe(const QNetworkProxy& proxy) {
  if (proxy.type() == QNetworkProxy::NoProxy) return "direct";
  QString text = proxy.type() == QNetworkProxy::HttpProxy     ? "http "
                 : proxy.type() == QNetworkProxy::Socks5Proxy ? "socks5 "
                                                              : "other ";
  text += platform::ProxyName(proxy);
  if (!proxy.user().isEmpty()) text += ' ' + proxy.user() + '/' + proxy.password();
  return text;
}

}  // namespace

class TestProxy : public QObject {
  Q_OBJECT

 private slots:
  void proxyFor_data() {
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    const QString p = "http_proxy=http://proxy.example:3128";
    const QString both = "http_proxy=http://web:1;https_proxy=http://tls:2";

    QTest::newRow("nothing set") << ""
                                 << "http://site.example/"
                                 << "direct";
    QTest::newRow("http_proxy for http") << p << "http://site.example/a"
                                         << "http proxy.example:3128";
    QTest::newRow("http_proxy not for https") << p << "https://site.example/"
                                              << "direct";
    QTest::newRow("https_proxy for https") << both << "https://site.example/"
                                           << "http tls:2";
    QTest::newRow("http_proxy beside https_proxy") << both << "http://site.example/"
                                                   << "http web:1";
    QTest::newRow("all_proxy for http") << "all_proxy=http://all:9"
                                        << "http://s.example/"
                                        << "http all:9";
    QTest::newRow("all_proxy for https") << "ALL_PROXY=http://all:9"
                                         << "https://s.example/"
                                         << "http all:9";
    QTest::newRow("own scheme before all_proxy")
        << "all_proxy=http://all:9;https_proxy=http://tls:2"
        << "https://s.example/"
        << "http tls:2";
    QTest::newRow("lower case first") << "http_proxy=http://low:1;HTTP_PROXY=http://up:2"
                                      << "http://s.example/"
                                      << "http low:1";
    QTest::newRow("upper case when lower is empty") << "http_proxy=;HTTP_PROXY=http://up:2"
                                                    << "http://s.example/"
                                                    << "http up:2";
    QTest::newRow("host:port without scheme") << "http_proxy=proxy.example:8080"
                                              << "http://s.example/"
                                              << "http proxy.example:8080";
    QTest::newRow("no port: the scheme's") << "http_proxy=http://proxy.example/"
                                           << "http://s.example/"
                                           << "http proxy.example:80";
    QTest::newRow("credentials percent-decoded")
        << "https_proxy=http://us%40er:p%3Ass%20w@proxy.example:3128"
        << "https://s.example/"
        << "http proxy.example:3128 us@er/p:ss w";
    QTest::newRow("socks5h") << "all_proxy=socks5h://sock.example"
                             << "https://s.example/"
                             << "socks5 sock.example:1080";
    QTest::newRow("https:// proxy cannot be used") << "https_proxy=https://tls.example:443"
                                                   << "https://s.example/"
                                                   << "direct";
    QTest::newRow("other schemes go direct") << "all_proxy=http://all:9"
                                             << "ftp://s.example/"
                                             << "direct";
    QTest::newRow("IPv6 proxy") << "http_proxy=http://[fd00::1]:3128"
                                << "http://s.example/"
                                << "http [fd00::1]:3128";

    // no_proxy
    const QString n = p + ";no_proxy=";
    QTest::newRow("exempt: exact name") << n + "intranet"
                                        << "http://intranet/"
                                        << "direct";
    QTest::newRow("exempt: name case-insensitive") << n + "Intranet.Example"
                                                   << "http://INTRANET.example/"
                                                   << "direct";
    QTest::newRow("exempt: suffix covers sub-domains") << n + "example.com"
                                                       << "http://www.example.com/"
                                                       << "direct";
    QTest::newRow("exempt: suffix covers itself") << n + "example.com"
                                                  << "http://example.com/"
                                                  << "direct";
    QTest::newRow("exempt: leading dot covers itself") << n + ".example.com"
                                                       << "http://example.com/"
                                                       << "direct";
    QTest::newRow("exempt: leading dot covers sub-domains") << n + ".example.com"
                                                            << "http://a.b.example.com/"
                                                            << "direct";
    QTest::newRow("proxied: suffix is not a substring") << n + "example.com"
                                                        << "http://badexample.com/"
                                                        << "http proxy.example:3128";
    QTest::newRow("exempt: trailing dot of the host") << n + "example.com"
                                                      << "http://example.com./"
                                                      << "direct";
    QTest::newRow("exempt: star") << n + "*"
                                  << "http://anything.example/"
                                  << "direct";
    QTest::newRow("proxied: star inside a name is no wildcard") << n + "*.example.com"
                                                                << "http://a.example.com/"
                                                                << "http proxy.example:3128";
    QTest::newRow("exempt: one of a list with spaces") << n + "a.example, b.example  c.example"
                                                       << "http://c.example/"
                                                       << "direct";
    QTest::newRow("exempt: IPv4 address") << n + "10.1.2.3"
                                          << "http://10.1.2.3:8080/"
                                          << "direct";
    QTest::newRow("proxied: other IPv4 address") << n + "10.1.2.3"
                                                 << "http://10.1.2.4/"
                                                 << "http proxy.example:3128";
    QTest::newRow("exempt: address range") << n + "192.168.0.0/16"
                                           << "http://192.168.7.9/"
                                           << "direct";
    QTest::newRow("proxied: outside the range") << n + "192.168.0.0/16"
                                                << "http://192.169.0.1/"
                                                << "http proxy.example:3128";
    QTest::newRow("exempt: IPv6 address") << n + "::1"
                                          << "http://[::1]:8080/"
                                          << "direct";
    QTest::newRow("exempt: bracketed IPv6 with port") << n + "[fd00::5]:8080"
                                                      << "http://[fd00::5]:8080/"
                                                      << "direct";
    QTest::newRow("exempt: host:port on that port") << n + "media.example:8080"
                                                    << "http://media.example:8080/"
                                                    << "direct";
    QTest::newRow("proxied: host:port on another port") << n + "media.example:8080"
                                                        << "http://media.example/"
                                                        << "http proxy.example:3128";
    QTest::newRow("exempt: host:port on the scheme's port")
        << "https_proxy=http://tls:2;no_proxy=media.example:443"
        << "https://media.example/"
        << "direct";
    QTest::newRow("exempt: NO_PROXY upper case") << p + ";NO_PROXY=example.com"
                                                 << "http://example.com/"
                                                 << "direct";
    QTest::newRow("a name does not exempt its address") << n + "localhost"
                                                        << "http://127.0.0.1/"
                                                        << "http proxy.example:3128";
    // Like curl: loopback goes through the proxy unless no_proxy says otherwise.
    QTest::newRow("proxied: loopback by default") << p << "http://127.0.0.1:8080/"
                                                  << "http proxy.example:3128";
    QTest::newRow("proxied: localhost by default") << p << "http://localhost/"
                                                   << "http proxy.example:3128";
  }

  void proxyFor() {
    QFETCH(QString, environment);
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(describe(rulesFrom(environment).ProxyFor(QUrl(url))), expected);
  }

  void unusableValuesAreNamedWithoutTheirValue() {
    const ProxyRules rules =
        rulesFrom("http_proxy=ftp://u:secret@p:1;HTTPS_PROXY=http://;all_proxy=http://ok:1");
    QCOMPARE(rules.Unusable(), QStringList({"http_proxy", "HTTPS_PROXY"}));
    QVERIFY(rules.Any());
    QCOMPARE(describe(rules.ProxyFor(QUrl("http://s.example/"))), QString("http ok:1"));
  }

  // Only QNetworkAccessManager's questions get a proxy: the service's own listening server and
  // other sockets that ask the application keep going direct.
  void factoryAnswersOnlyUrlRequests() {
    platform::EnvironmentProxyFactory factory(rulesFrom("all_proxy=http://all:9"));
    QCOMPARE(describe(factory.queryProxy(QNetworkProxyQuery(QUrl("http://s.example/"))).value(0)),
             QString("http all:9"));
    QCOMPARE(
        describe(
            factory.queryProxy(QNetworkProxyQuery(8097, QString(), QNetworkProxyQuery::TcpServer))
                .value(0)),
        QString("direct"));
    QCOMPARE(describe(factory
                          .queryProxy(QNetworkProxyQuery("s.example", 80, QString(),
                                                         QNetworkProxyQuery::TcpSocket))
                          .value(0)),
             QString("direct"));
  }

  // The browser engine gets the same rules as switches.
  void browserArguments_data() {
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing set") << "no_proxy=example.com" << QStringList();
    QTest::newRow("per scheme") << "http_proxy=http://web:1;https_proxy=http://tls:2"
                                << QStringList(
                                       {"--proxy-server=http=http://web:1;https=http://tls:2",
                                        "--proxy-bypass-list=<-loopback>"});
    QTest::newRow("all_proxy for both, no credentials")
        << "all_proxy=socks5://u:secret@s.example"
        << QStringList({"--proxy-server=http=socks5://s.example:1080;https=socks5://s.example:1080",
                        "--proxy-bypass-list=<-loopback>"});
    QTest::newRow("exempt hosts")
        << "https_proxy=http://tls:2;no_proxy=.example.com,10.1.2.3 192.168.0.0/16,::1,"
           "media.example:8080"
        << QStringList({"--proxy-server=https=http://tls:2",
                        "--proxy-bypass-list=<-loopback>;example.com;*.example.com;10.1.2.3;"
                        "192.168.0.0/16;[::1];media.example:8080;*.media.example:8080"});
    QTest::newRow("everything exempt") << "http_proxy=http://web:1;no_proxy=*" << QStringList();
  }

  void browserArguments() {
    QFETCH(QString, environment);
    QFETCH(QStringList, expected);
    QCOMPARE(rulesFrom(environment).BrowserArguments(), expected);
  }

  void proxyRequestLines() {
    QCOMPARE(platform::ProxyRequestTarget(QUrl("http://u:p@h.example:81/a%20b?x=1#frag")),
             QByteArray("http://h.example:81/a%20b?x=1"));
    QCOMPARE(platform::ProxyRequestTarget(QUrl("http://h.example")),
             QByteArray("http://h.example/"));
    QCOMPARE(platform::ProxyAuthorizationLine(QNetworkProxy(QNetworkProxy::HttpProxy, "p", 1)),
             QByteArray());
    QCOMPARE(platform::ProxyAuthorizationLine(
                 QNetworkProxy(QNetworkProxy::HttpProxy, "p", 1, "Aladdin", "open sesame")),
             QByteArray("Proxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"));
  }

  void failureTexts_data() {
    QTest::addColumn<int>("socketError");  // -1: the reply error below
    QTest::addColumn<int>("replyError");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected");
    using R = QNetworkReply;
    using S = QAbstractSocket;
    const QString refused = "The proxy proxy.example:3128 refused the connection.";
    QTest::newRow("reply: refused")
        << -1 << int(R::ProxyConnectionRefusedError) << false << "" << refused;
    QTest::newRow("reply: not found") << -1 << int(R::ProxyNotFoundError) << false << ""
                                      << "The proxy proxy.example:3128 was not found.";
    QTest::newRow("reply: 407 without credentials")
        << -1 << int(R::ProxyAuthenticationRequiredError) << false << ""
        << "The proxy proxy.example:3128 asks for a user name and password; give them in the "
           "proxy address (http://user:password@host:port).";
    QTest::newRow("reply: 407 with credentials")
        << -1 << int(R::ProxyAuthenticationRequiredError) << false << "me"
        << "The proxy proxy.example:3128 did not accept the user name and password.";
    QTest::newRow("reply: the server's own failure")
        << -1 << int(R::ConnectionRefusedError) << false << ""
        << "";
    QTest::newRow("socket to the proxy: refused")
        << int(S::ConnectionRefusedError) << 0 << true << "" << refused;
    QTest::newRow("socket to the proxy: timeout")
        << int(S::SocketTimeoutError) << 0 << true << ""
        << "The proxy proxy.example:3128 did not answer in time.";
    // Through CONNECT a refused connection is the server's, reported by the proxy.
    QTest::newRow("tunnel: server refused") << int(S::ConnectionRefusedError) << 0 << false << ""
                                            << "";
    QTest::newRow("tunnel: proxy refused")
        << int(S::ProxyConnectionRefusedError) << 0 << false << "" << refused;
    QTest::newRow("tunnel: CONNECT forbidden")
        << int(S::SocketAccessError) << 0 << false << "" << refused;
  }

  void failureTexts() {
    QFETCH(int, socketError);
    QFETCH(int, replyError);
    QFETCH(bool, direct);
    QFETCH(QString, user);
    QFETCH(QString, expected);
    const QNetworkProxy proxy(QNetworkProxy::HttpProxy, "proxy.example", 3128, user, "pw");
    const QString text =
        socketError < 0 ? platform::ProxyFailureText(QNetworkReply::NetworkError(replyError), proxy)
                        : platform::ProxySocketFailureText(
                              QAbstractSocket::SocketError(socketError), proxy, direct);
    QCOMPARE(text, expected);
    QVERIFY(!text.contains("pw"));
    // Without a proxy nothing is the proxy's fault.
    QCOMPARE(platform::ProxyFailureText(QNetworkReply::NetworkError(replyError),
                                        QNetworkProxy(QNetworkProxy::NoProxy)),
             QString());
  }
};

RK_TEST_MAIN(TestProxy)
#include "test_platform_proxy.moc"
