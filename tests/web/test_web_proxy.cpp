// The browser engine asks no proxy factory: it gets the environment's proxy as switches, and the
// proxy's password when the proxy asks. A page on 127.0.0.1 loads through a tinyproxy of the
// test's own that wants a password; its log shows the request.
#include <QApplication>
#include <QWidget>

#include "Tinyproxy.h"
#include "platform/Proxy.h"
#include "support/LocalHttpServer.h"
#include "support/RkTest.h"
#include "web/EngineView.h"

using rktest::HttpRequest;
using rktest::HttpResponse;

class TestWebProxy : public QObject {
  Q_OBJECT
 private slots:
  void pageLoadsThroughTheProxy() {
    rktest::Tinyproxy proxy({{}, "browser", "pa.ss"});
    QVERIFY2(proxy.error().isEmpty(), qPrintable(proxy.error()));
    rktest::LocalHttpServer server([](const HttpRequest&) {
      HttpResponse page{200, "<html><body><p>through</p></body></html>"};
      page.contentType = "text/html";
      return page;
    });
    // Before the engine starts: it reads its switches once.
    qunsetenv("no_proxy");  // the test entry sets it to "*"
    qputenv("http_proxy", proxy.address("browser:pa%2Ess").toUtf8());
    qputenv("https_proxy", proxy.address("browser:pa%2Ess").toUtf8());
    platform::InstallProxyFactory();
    qputenv("RK_BROWSER_MODULE", RK_BROWSER_MODULE_PATH);

    QWidget parent;
    web::EngineSetup setup;
    setup.profileName = "proxytest";
    setup.storageFolder = rktest::homeDir() + "/web-storage";
    setup.cacheFolder = rktest::homeDir() + "/web-cache";
    setup.siteScheme = "reelkeep";
    setup.proxyCredentials = &platform::ProxyCredentialsFor;
    // A first about:blank may end too: only an end after the server's answer counts.
    bool loaded = false;
    setup.loadFinished = [&](bool ok) {
      if (!server.requests().isEmpty()) loaded = ok;
    };
    QString error;
    std::unique_ptr<web::EngineView> view = web::MakeEngineView(&parent, setup, &error);
    QVERIFY2(view, qPrintable(error));
    view->load(QUrl(server.base() + "page"));
    QVERIFY(QTest::qWaitFor([&] { return loaded; }, 60000));
    QCOMPARE(server.requests().size(), 1);
    // The proxy may ask for the password first: one request or two in its log.
    QVERIFY2(QTest::qWaitFor([&] { return proxy.requestsTo(server.port()) >= 1; }, 10000),
             qPrintable(proxy.log()));
    view.reset();
  }
};

RK_TEST_GUI_MAIN(TestWebProxy)
#include "test_web_proxy.moc"
