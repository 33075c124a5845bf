// The web panel with the real browser engine against a fake video site and account service on
// 127.0.0.1: automatic login, failed logins, look-alike pages, the bundled pages, message
// boxes, progress text, cookies at start, and the top-bar links in the main window.
#include <sqlite3.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "shell/Settings.h"
#include "shell/TForm1.h"
#include "support/FakePanelHost.h"
#include "support/LocalHttpServer.h"
#include "support/QuietServices.h"
#include "web/FormScripts.h"
#include "web/WebController.h"

using rktest::HttpRequest;
using rktest::HttpResponse;

namespace {

constexpr int kWait = 60000;  // the engine's first start is slow on a loaded machine

HttpResponse html(const QByteArray& body, int status = 200) {
  HttpResponse r(
      status, "<!DOCTYPE html><html><head><title>t</title></head><body>" + body + "</body></html>");
  r.contentType = "text/html; charset=utf-8";
  return r;
}

const QByteArray kLoginForm =
    "<form method='post' action='/accounts/ServiceLoginAuth?service=youtube'>"
    "<input type='text' name='Email'><input type='password' name='Passwd'>"
    "<input type='submit' value='Sign in'></form>";

// The fake site: the account service's login, the site's pages, and a few test pages.
class FakeSite {
 public:
  QString goodPassword = "p\"a'ss\\w<>&%+ ü";
  QList<QByteArray> posts;      // bodies of the login posts
  bool loginRedirects = false;  // the login page moves on to /elsewhere as soon as it loaded
  rktest::LocalHttpServer server{[this](const HttpRequest& r) { return answer(r); }};

  QString base() const { return server.base(); }
  QString localhostBase() const { return QString("http://localhost:%1/").arg(server.port()); }
  bool requested(const QString& pathAndQuery) const {
    for (const HttpRequest& r : server.requests())
      if (r.target == pathAndQuery.toUtf8()) return true;
    return false;
  }
  // The requests the site received for `path`, whatever their query.
  QList<HttpRequest> received(const QString& path) const {
    QList<HttpRequest> found;
    for (const HttpRequest& r : server.requests())
      if (r.url().path() == path) found << r;
    return found;
  }

 private:
  HttpResponse answer(const HttpRequest& r) {
    const QString path = r.url().path();
    if (path == "/accounts/ServiceLoginAuth" && r.method == "POST") {
      posts << r.body;
      const QUrlQuery form(QString::fromUtf8(r.body).replace('+', ' '));
      if (form.queryItemValue("Passwd", QUrl::FullyDecoded) != goodPassword)
        return html("<p>The username or password you entered is incorrect.</p>" + kLoginForm);
      HttpResponse redirect(302, "");
      redirect.headers << qMakePair(QByteArray("Location"), base().toUtf8());
      return redirect;
    }
    if (path == "/accounts/ServiceLoginAuth" && loginRedirects)
      // A client-side redirect right after the page has loaded (and has been checked).
      return html(kLoginForm +
                  "<script>addEventListener('load', function () { setTimeout(function () {"
                  " location.replace('/elsewhere'); }, 0); });</script>");
    if (path == "/accounts/ServiceLoginAuth") return html(kLoginForm);
    if (path == "/elsewhere")
      return html(
          "<form method='post' action='/stolen'><input name='Email'>"
          "<input name='Passwd'><input type='submit' value='Sign in'></form>");
    if (path == "/") return html("<p>home</p>");
    if (path == "/my_videos_upload") return html("<p>upload</p>");
    if (path == "/my_videos") return html("<p>my videos</p>");
    if (path == "/results") return html("<p>results</p>");
    if (path == "/lookalike")
      return html(
          "<form method='post' action='/stolen'><input name='Email'>"
          "<input name='Passwd'><input type='submit' value='Sign in'></form>");
    if (path == "/alerts")
      return html("<script>alert('This page needs an ActiveX control'); alert('Hello');</script>");
    if (path == "/cookie") {
      HttpResponse r = html("<p>cookie</p>");
      r.headers << qMakePair(QByteArray("Set-Cookie"), QByteArray("SID=x; Max-Age=86400; Path=/"));
      return r;
    }
    if (path == "/slow") {
      HttpResponse r = html("<p>slow</p>" + QByteArray(4096, ' '));
      r.announcedLength = r.body.size() + 6;
      r.stall = true;
      return r;
    }
    return html("<p>not found</p>", 404);
  }
};

// The web panel on its own, as the main window holds it.
struct Panel {
  rktest::FakePanelHost host;
  QWidget* panel = new QWidget(&host.mainWindow);
  QStringList messages;
  std::unique_ptr<web::WebController> c;

  Panel(const QString& user, const QString& password) {
    auto* u = new QLineEdit(user, panel);
    u->setObjectName("Edit12");
    auto* p = new QLineEdit(password, panel);
    p->setObjectName("Edit13");
    panel->setGeometry(32, 121, 783, 417);
    panel->hide();
    host.st.Connected = true;
    c = std::make_unique<web::WebController>(host);
    c->populate(panel, nullptr);
    c->setMessageHandler([this](const QString& text) { messages << text; });
  }
  QLineEdit* field(const char* name) const { return panel->findChild<QLineEdit*>(name); }
  QString label67() const { return panel->findChild<QLabel*>("Label67")->text(); }
  QWebEngineView* view() const { return qobject_cast<QWebEngineView*>(c->view()); }
  QUrl url() const { return view() ? view()->url() : QUrl(); }

  // Runs a script in the page and waits for its result.
  QVariant run(const QString& script) {
    QVariant result;
    bool done = false;
    view()->page()->runJavaScript(script, [&](const QVariant& v) {
      result = v;
      done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, kWait)) qWarning("script gave no answer");
    return result;
  }
  bool waitFor(const QUrl& u) {
    return QTest::qWaitFor([&] { return url() == u && lastCompleted == u; }, kWait);
  }
  bool waitForPage(const QString& path) {
    return QTest::qWaitFor([&] { return url().path() == path && lastCompleted.path() == path; },
                           kWait);
  }
  QUrl lastCompleted;
  void track() {
    QObject::connect(c.get(), &web::WebController::documentCompleted,
                     [this](const QUrl& u) { lastCompleted = u; });
  }
};

// Whether the browser engine existed when the window was first painted.
class FirstPaintWatch : public QObject {
 public:
  FirstPaintWatch(QWidget* window, web::WebController* web) : web_(web) {
    window->installEventFilter(this);
  }
  bool painted = false;
  bool engineAtFirstPaint = false;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && !painted) {
      painted = true;
      engineAtFirstPaint = web_->view() != nullptr;
    }
    return false;
  }

 private:
  web::WebController* web_;
};

std::unique_ptr<shell::PanelController> webOnly(shell::Mode mode, shell::PanelHost& host) {
  if (mode == shell::Mode::None) return std::make_unique<web::WebController>(host);
  return nullptr;
}

// The hosts of the cookies in the browser's cookie database, sorted.
QStringList hostsIn(const QString& database) {
  QStringList hosts;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_exec(
        db, "SELECT host_key FROM cookies",
        [](void* out, int, char** values, char**) {
          static_cast<QStringList*>(out)->append(QString::fromUtf8(values[0]));
          return 0;
        },
        &hosts, nullptr);
  }
  sqlite3_close(db);
  hosts.sort();
  return hosts;
}

}  // namespace

class TestWebPanel : public QObject {
  Q_OBJECT

  std::unique_ptr<FakeSite> site;

 private slots:
  void initTestCase() {
    qputenv("RK_BROWSER_MODULE", RK_BROWSER_MODULE_PATH);
    site = std::make_unique<FakeSite>();
    for (const char* name :
         {"RK_ACCOUNT_LOGIN_ADDRESS", "RK_UPLOAD_PAGE_ADDRESS", "RK_MY_VIDEOS_PAGE_ADDRESS"})
      qputenv(name, site->base().toUtf8());
    qputenv("RK_SITE_NAME", "127.0.0.1");
    qputenv("RK_CONNECTION_CHECK_ADDRESS",
            QString("http://127.0.0.1:%1/").arg(rktest::LocalHttpServer::closedPort()).toUtf8());
  }

  void init() {
    site->posts.clear();
    QFile::remove(web::WebController::StorageFolder() + "/Cookies");
  }

  void autoLoginFillsExactValuesAndMovesToUpload() {
    Panel p("me@example.org", site->goodPassword);
    p.track();
    QVERIFY(p.c->view() == nullptr);  // nothing is created before a page is needed
    p.c->AutoLogin();
    QVERIFY2(p.waitForPage("/my_videos_upload"), qPrintable(p.url().toString()));
    QVERIFY(p.host.st.LoggedIn);
    QVERIFY(p.panel->isHidden());  // logged in in the background
    QCOMPARE(site->posts.size(), 1);
    const QUrlQuery form(QString::fromUtf8(site->posts.value(0)).replace('+', ' '));
    QCOMPARE(form.queryItemValue("Email", QUrl::FullyDecoded), QString("me@example.org"));
    QCOMPARE(form.queryItemValue("Passwd", QUrl::FullyDecoded), site->goodPassword);
    QCOMPARE(p.view()->page()->profile()->httpUserAgent(), QString(web::WebController::kUserAgent));

    // Logged in: "Upload Video" from another page keeps what is shown, at the account height.
    p.c->Label3Click();
    QVERIFY(!p.panel->isHidden());
    QCOMPARE(p.view()->height(), 353);
    QVERIFY(p.host.st.AccountPageShown);
  }

  void failedLoginEmptiesTheFields() {
    Panel p("me@example.org", "wrong");
    p.track();
    p.c->Button7Click();
    QVERIFY(QTest::qWaitFor([&] { return p.field("Edit12")->text().isEmpty(); }, kWait));
    QVERIFY(p.field("Edit13")->text().isEmpty());
    QVERIFY(!p.host.st.LoggedIn);
    QCOMPARE(site->posts.size(), 1);  // the failure page is not submitted again
  }

  void lookAlikePageReceivesNothing() {
    Panel p("me@example.org", "secret");
    p.track();
    p.c->Button6Click();
    QVERIFY(p.waitForPage("/my_videos"));
    p.view()->load(QUrl(site->base() + "lookalike?next=/accounts/ServiceLogin&service=youtube"));
    QVERIFY(p.waitForPage("/lookalike"));
    QCOMPARE(p.run("document.forms[0].elements['Passwd'].value + '|' + "
                   "document.forms[0].elements['Email'].value")
                 .toString(),
             QString("|"));
    QVERIFY(!site->requested("/stolen"));
    QCOMPARE(p.field("Edit13")->text(), QString("secret"));
  }

  void loginPageThatMovesOnReceivesNothing() {
    // The login page was checked when it loaded; the page it moves on to gets no values,
    // whichever lands first, the redirect or the fill (the next test shows the scripts' own
    // check on another document).
    site->loginRedirects = true;
    Panel p("me@example.org", "secret");
    p.track();
    p.c->Button7Click();
    // Either the redirect lands first, or the fill does and the account service answers the
    // (wrong) password, which empties the fields.
    QVERIFY(QTest::qWaitFor(
        [&] {
          return p.lastCompleted.path() == "/elsewhere" || p.field("Edit13")->text().isEmpty();
        },
        kWait));
    if (p.lastCompleted.path() == "/elsewhere") {
      // Scripts run in order: once this one answers, every fill script has run.
      QCOMPARE(p.run("document.forms[0].elements['Passwd'].value + '|' + "
                     "document.forms[0].elements['Email'].value")
                   .toString(),
               QString("|"));
    }
    QVERIFY(!site->requested("/stolen"));
    site->loginRedirects = false;
  }

  void fillScriptsTouchOnlyTheCheckedPage() {
    // The scripts themselves, in the real engine: on the checked login page they fill; on any
    // other document they leave the fields alone.
    Panel p("", "");
    p.track();
    p.c->Button6Click();
    QVERIFY(p.waitForPage("/my_videos"));
    const QUrl login(site->base() + "accounts/ServiceLoginAuth?service=youtube");
    p.view()->load(QUrl(site->base() + "elsewhere"));
    QVERIFY(p.waitForPage("/elsewhere"));
    QCOMPARE(p.run(web::FillFormFieldScript(login, "Passwd", "secret")).toBool(), false);
    QCOMPARE(p.run(web::ClickFormElementScript(login, "Sign in")).toBool(), false);
    QCOMPARE(p.run("document.forms[0].elements['Passwd'].value").toString(), QString());
    p.view()->load(login);
    QVERIFY(p.waitForPage("/accounts/ServiceLoginAuth"));
    QCOMPARE(p.run(web::FillFormFieldScript(login, "Passwd", "secret")).toBool(), true);
    QCOMPARE(p.run("document.forms[0].elements['Passwd'].value").toString(), QString("secret"));
    QVERIFY(!site->requested("/stolen"));
  }

  void bundledSearchPageSendsTheQuery() {
    Panel p("", "");
    p.track();
    p.c->Label4Click();
    QVERIFY(p.waitForPage("/indexsearch.php"));
    QCOMPARE(p.url().scheme(), QString("reelkeep"));
    QCOMPARE(p.view()->height(), 409);
    QVERIFY(!p.panel->isHidden());
    QVERIFY(p.host.st.SearchPageShown);
    p.run(
        "document.forms[0].elements['search_query'].value = 'cute cats & dogs';"
        "document.forms[0].submit();");
    QVERIFY(p.waitForPage("/results"));
    // The site itself received the query (an error page would have the same address).
    const QList<HttpRequest> results = site->received("/results");
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0].method, QByteArray("GET"));
    // A form sends spaces as "+".
    const QUrlQuery sent(results[0].url().query(QUrl::FullyEncoded).replace('+', "%20"));
    QCOMPARE(sent.queryItemValue("search_query", QUrl::FullyDecoded), QString("cute cats & dogs"));
    QVERIFY(p.run("document.body.innerText").toString().contains("results"));

    // The contact page tells where the settings are.
    p.c->Label69Click();
    QVERIFY(p.waitForPage("/contactapp.htm"));
    QVERIFY(p.run("document.body.innerText").toString().contains(p.host.settingsFile.path()));
    QVERIFY(p.host.st.ContactPageShown);
  }

  void alertsPassTheFilter() {
    Panel p("", "");
    p.track();
    p.c->Button6Click();
    QVERIFY(p.waitForPage("/my_videos"));
    p.view()->load(QUrl(site->base() + "alerts"));
    QVERIFY(p.waitForPage("/alerts"));
    QTRY_COMPARE_WITH_TIMEOUT(p.messages, QStringList{"Hello"}, kWait);
  }

  void progressTextWhileLoading() {
    Panel p("", "");
    p.track();
    p.c->Button6Click();
    QVERIFY(p.waitForPage("/my_videos"));
    QTRY_COMPARE_WITH_TIMEOUT(p.label67(), QString("100% loaded..."), kWait);
    p.view()->load(QUrl(site->base() + "slow"));
    // The server has sent part of the page and holds back the rest.
    QVERIFY(QTest::qWaitFor(
        [&] {
          return site->requested("/slow") && p.label67().endsWith("% loaded...") &&
                 p.label67() != "100% loaded...";
        },
        kWait));
    site->server.sendMore("\n\n\n\n\n\n");
    site->server.dropStalled();
    QVERIFY(p.waitForPage("/slow"));
    QTRY_COMPARE_WITH_TIMEOUT(p.label67(), QString("100% loaded..."), kWait);
  }

  void siteCookiesRemovedAtStartOthersKept() {
    {
      Panel p("", "");
      p.track();
      p.c->Button6Click();
      QVERIFY(p.waitForPage("/my_videos"));
      for (const QString& base : {site->base(), site->localhostBase()}) {
        p.view()->load(QUrl(base + "cookie"));
        QVERIFY(p.waitFor(QUrl(base + "cookie")));
      }
      p.c->exitCleanup();  // the engine writes its cookies when it closes
    }
    const QString database = web::WebController::StorageFolder() + "/Cookies";
    const QStringList both{"127.0.0.1", "localhost"};
    QVERIFY(QTest::qWaitFor([&] { return hostsIn(database) == both; }, kWait));

    // The next start, before its browser exists; the site is 127.0.0.1 here.
    Panel p("", "");
    p.c->RemoveSiteCookies();
    QCOMPARE(hostsIn(database), QStringList{"localhost"});
  }

  // The main window: start-up steps and the top-bar links.
  void windowStartsAutoLoginOnlyWithBothValues_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("starts");
    QTest::newRow("both stored") << "me@example.org" << site->goodPassword << true;
    QTest::newRow("password missing") << "me@example.org"
                                      << "" << false;
    QTest::newRow("name missing") << ""
                                  << "pw" << false;
  }
  void windowStartsAutoLoginOnlyWithBothValues() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, starts);
    const QString ini = rktest::homeDir() + "/.local/share/Reelkeep/reelkeep.ini";
    QDir().mkpath(QFileInfo(ini).path());
    QFile::remove(ini);
    shell::Settings stored(ini);
    stored.SetUserName(user);
    stored.SetPassword(password);

    shell::TForm1 w(&webOnly, rktest::QuietServices());
    auto* c = dynamic_cast<web::WebController*>(w.controller(shell::Mode::None));
    QVERIFY(c);
    // The window is shown first: the engine (and the account row its login needs) is made
    // only after the window's first paint.
    QVERIFY(!c->view());
    QVERIFY(!w.webPanel()->findChild<QPushButton*>("Button7"));
    FirstPaintWatch watch(&w, c);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY_WITH_TIMEOUT(watch.painted, kWait);
    QVERIFY2(!watch.engineAtFirstPaint, "the browser engine was made before the first paint");
    if (starts) QTRY_VERIFY_WITH_TIMEOUT(c->view() != nullptr, kWait);
    QCoreApplication::processEvents();
    QCOMPARE(c->view() != nullptr, starts);  // without a login the browser is not even made
    // Nor the account row: it waits for the panel's first show, unless the login needs it.
    QCOMPARE(w.webPanel()->findChild<QPushButton*>("Button7") != nullptr, starts);
    if (starts) {
      QTRY_VERIFY_WITH_TIMEOUT(w.state().LoggedIn, kWait);
      QVERIFY(w.webPanel()->isHidden());
    }
    c->exitCleanup();
  }

  void windowLinksWaitForConnectionAndConversion() {
    shell::TForm1 w(&webOnly, rktest::QuietServices());
    w.show();
    auto clickLink = [&](const char* name) {
      QTest::mouseClick(w.findChild<QLabel*>(name), Qt::LeftButton);
    };
    for (const char* link : {"Label3", "Label4", "Label69"}) {
      clickLink(link);
      QVERIFY2(w.webPanel()->isHidden(), link);
    }
    w.XNetDetectConnectionStatus(true);
    w.state().ConversionBusy = true;
    for (const char* link : {"Label3", "Label4", "Label69"}) {
      clickLink(link);
      QVERIFY2(w.webPanel()->isHidden(), link);
    }
    QCOMPARE(w.state().ActiveMode, shell::Mode::Download);
    w.state().ConversionBusy = false;
    clickLink("Label4");
    QVERIFY(w.webPanel()->isVisible());
    for (const char* row : {"Label65", "Edit12", "GroupBox9", "Button7", "Button8"})
      QVERIFY2(w.webPanel()->findChild<QWidget*>(row)->isVisible(), row);
    QVERIFY(w.webPanel()->findChild<QWidget*>("Edit11")->isHidden());
    QCOMPARE(w.state().ActiveMode, shell::Mode::None);
    QVERIFY(w.state().SearchPageShown);
    // A panel button hides the web panel again.
    QTest::mouseClick(w.findChild<QWidget*>("EzRgnBtn6"), Qt::LeftButton);
    QVERIFY(w.webPanel()->isHidden());
    QCOMPARE(w.state().ActiveMode, shell::Mode::Download);
    if (auto* c = dynamic_cast<web::WebController*>(w.controller(shell::Mode::None)))
      c->exitCleanup();
  }
};

RK_TEST_GUI_MAIN(TestWebPanel)
#include "test_web_panel.moc"
