// The web panel's rules against a recording browser: links, account buttons, automatic login,
// completed pages, progress text and the message filter.
#include <QtTest>

#include "support/RkTest.h"
#include "web/FormScripts.h"
#include "web/WebFlow.h"

using shell::Mode;
using web::WebFlow;

namespace {

// Nothing is loaded here. Navigate() notes the address and makes it the current location at once,
// and no page ever reports completion by itself, so tests call DocumentComplete() where they need
// it.
class RecordingBrowser : public web::Browser {
 public:
  QList<QUrl> opened;
  QUrl location;
  // Stays at -1 until a height is set, which lets tests tell "not resized" from a real height.
  int height = -1;
  // Counts the calls, so a test can also see a panel shown twice or not at all.
  int shown = 0;
  QStringList scripts;

  void Navigate(const QUrl& url) override {
    opened << url;
    location = url;
  }
  QUrl LocationURL() const override { return location; }
  void SetBrowserHeight(int h) override { height = h; }
  void ShowWebPanel() override { ++shown; }
  void RunFormScript(const QString& script) override { scripts << script; }
};

// The tests change the two texts directly. ClearAccount() empties both, so an empty user name
// after a call shows that the stored account was dropped.
class Fields : public web::AccountFields {
 public:
  QString user, password;
  QString UserName() const override { return user; }
  QString Password() const override { return password; }
  void ClearAccount() override {
    user.clear();
    password.clear();
  }
};

// Keeps the steps in call order, because the tests compare the whole list and not just its
// contents.
class Hooks : public shell::ResetHooks {
 public:
  QStringList steps;
  void StopPreview() override { steps << "StopPreview"; }
  void StopRingtone() override { steps << "StopRingtone"; }
  void ClearWaveform() override { steps << "ClearWaveform"; }
  void ZeroSliders() override { steps << "ZeroSliders"; }
};

// Each call builds an equal set, so the flow can own one and the tests can compare against
// another. The login, home and upload addresses have different hosts, which keeps a mix-up between
// them from passing unnoticed.
web::WebAddresses testAddresses() {
  web::WebAddresses a;
  a.login = QUrl("https://accounts.test/accounts/ServiceLoginAuth?service=youtube");
  a.home = QUrl("http://site.test/");
  a.upload = QUrl("http://upload.site.test/my_videos_upload?restrict=html_form");
  a.myVideos = QUrl("http://site.test/my_videos");
  a.results = QUrl("http://site.test/results");
  a.search = QUrl("reelkeep://site/indexsearch.php");
  a.contact = QUrl("reelkeep://site/contactapp.htm");
  a.siteName = "site.test";
  return a;
}

// One window's worth of web state.
struct Rig {
  shell::WindowState state;
  Hooks hooks;
  RecordingBrowser browser;
  Fields fields;
  // Declared last: members are constructed in order of declaration, so the objects handed to the
  // flow exist before it does and outlive it.
  WebFlow flow{state, hooks, browser, fields, testAddresses()};
  // Without this the links refuse to act, as linksRefused() checks, and tests of anything behind
  // them would see no effect.
  Rig() { state.Connected = true; }
};

enum class Page { None, Contact, Search, Other };

QUrl pageUrl(Page p) {
  switch (p) {
    case Page::Contact:
      return QUrl("reelkeep://site/contactapp.htm");
    case Page::Search:
      return QUrl("reelkeep://site/indexsearch.php");
    case Page::Other:
      return QUrl("http://elsewhere.test/watch?v=1");
    case Page::None:
      // An empty address stands for a browser that has not shown a page yet.
      break;
  }
  return QUrl();
}

}  // namespace

// QTest stores table columns as QVariant, so both enums have to be known to the meta-type system
// before addColumn() and QFETCH can use them.
Q_DECLARE_METATYPE(Page)
Q_DECLARE_METATYPE(Mode)

class TestWebFlow : public QObject {
  Q_OBJECT

 private slots:
  // The expected result depends on the page in the browser, the stored account and the login state
  // together. A row changes few of these against its neighbours, so a failing row points at the
  // condition that broke.
  void uploadVideoRules_data() {
    QTest::addColumn<Page>("page");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("loggedIn");
    // Empty text means that no navigation may happen at all.
    QTest::addColumn<QString>("opens");  // "", "login", "upload"
    QTest::addColumn<bool>("accountPage");

    QTest::newRow("contact, nothing stored, logged out") << Page::Contact << ""
                                                         << "" << false << "login" << true;
    // On the contact page the login state is enough: both fields are empty and the upload page
    // still opens.
    QTest::newRow("contact, logged in") << Page::Contact << ""
                                        << "" << true << "upload" << true;
    QTest::newRow("search, password missing") << Page::Search << "me"
                                              << "" << false << "login" << true;
    // On the search page it is not enough. The name is missing, so the login page opens although
    // the state says logged in.
    QTest::newRow("search, name missing, logged in") << Page::Search << ""
                                                     << "pw" << true << "login" << true;
    QTest::newRow("search, both, logged in") << Page::Search << "me"
                                             << "pw" << true << "upload" << true;
    QTest::newRow("search, both, logged out") << Page::Search << "me"
                                              << "pw" << false << "login" << true;
    // On a foreign page an incomplete account changes nothing: no address is opened, the search
    // flag stays set and the height stays at -1.
    QTest::newRow("other, password missing") << Page::Other << "me"
                                             << "" << false << "" << false;
    QTest::newRow("other, both, logged out") << Page::Other << "me"
                                             << "pw" << false << "login" << true;
    // The page is left in place, yet it now counts as the account page and gets the account
    // height.
    QTest::newRow("other, both, logged in: stays") << Page::Other << "me"
                                                   << "pw" << true << "" << true;
    QTest::newRow("no page yet, both") << Page::None << "me"
                                       << "pw" << false << "login" << true;
    // With no page and no account there is nothing to open, just as on a foreign page.
    QTest::newRow("no page yet, nothing stored") << Page::None << ""
                                                 << "" << false << "" << false;
  }
  void uploadVideoRules() {
    QFETCH(Page, page);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, loggedIn);
    QFETCH(QString, opens);
    QFETCH(bool, accountPage);
    Rig r;
    // Set directly and not through Navigate(), so that `opened` holds only what the flow itself
    // asks for.
    r.browser.location = pageUrl(page);
    r.fields.user = user;
    r.fields.password = password;
    r.state.LoggedIn = loggedIn;
    // Starts as true so that the test can see whether the click cleared it.
    r.state.SearchPageShown = true;

    // The link reports success even in the rows where it opens nothing; false is kept for a
    // refused click.
    QVERIFY(r.flow.Label3Click());
    QCOMPARE(r.browser.shown, 1);
    QCOMPARE(r.state.ActiveMode, Mode::None);
    const QList<QUrl> expected = opens == "login"    ? QList<QUrl>{testAddresses().login}
                                 : opens == "upload" ? QList<QUrl>{testAddresses().upload}
                                                     : QList<QUrl>{};
    QCOMPARE(r.browser.opened, expected);
    QCOMPARE(r.state.AccountPageShown, accountPage);
    // The two flags exclude each other here: taking the account page clears the search flag, and
    // otherwise it keeps its starting value.
    QCOMPARE(r.state.SearchPageShown, !accountPage);
    QCOMPARE(r.browser.height, accountPage ? WebFlow::kAccountHeight : -1);
  }

  void linksRefused_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("converting");
    QTest::addColumn<int>("link");  // 3, 4 or 69
    // Three links times two reasons give six rows, so a guard missing from a single link shows up
    // under that link's name.
    for (int link : {3, 4, 69}) {
      // One condition at a time: here only the connection is missing, while the next row is
      // connected and blocked by the conversion alone.
      QTest::addRow("Label%d before the first connection check", link) << false << false << link;
      QTest::addRow("Label%d while a conversion runs", link) << true << true << link;
    }
  }
  void linksRefused() {
    QFETCH(bool, connected);
    QFETCH(bool, converting);
    QFETCH(int, link);
    Rig r;
    // A complete account rules out missing fields as the reason why nothing opens.
    r.fields.user = "me";
    r.fields.password = "pw";
    r.state.Connected = connected;
    r.state.ConversionBusy = converting;
    // Leaving Edit would record "StopPreview". The empty step list below therefore shows that the
    // refusal comes before the mode is left, not after half of the work.
    r.state.ActiveMode = Mode::Edit;
    const bool acted = link == 3   ? r.flow.Label3Click()
                       : link == 4 ? r.flow.Label4Click()
                                   : r.flow.Label69Click();
    QVERIFY(!acted);
    QVERIFY(r.browser.opened.isEmpty());
    QCOMPARE(r.browser.shown, 0);
    QVERIFY(r.hooks.steps.isEmpty());
    QCOMPARE(r.state.ActiveMode, Mode::Edit);
    QVERIFY(!r.state.SearchPageShown && !r.state.ContactPageShown && !r.state.AccountPageShown);
  }

  // The Ringtone row lists its four steps in the order they must be asked for. Download and
  // Convert expect an empty list, so an extra reset step fails as well.
  void leavingTheMode_data() {
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("Edit stops the preview") << Mode::Edit << QStringList{"StopPreview"};
    QTest::newRow("Ringtone unloads the source")
        << Mode::Ringtone
        << QStringList{"StopRingtone", "StopPreview", "ClearWaveform", "ZeroSliders"};
    QTest::newRow("Download") << Mode::Download << QStringList{};
    QTest::newRow("Convert") << Mode::Convert << QStringList{};
  }
  void leavingTheMode() {
    QFETCH(Mode, mode);
    QFETCH(QStringList, steps);
    for (int link : {3, 4, 69}) {
      // A fresh rig for each link, because the first click already sets the mode to None and later
      // ones would have nothing left to leave.
      Rig r;
      r.state.ActiveMode = mode;
      r.state.CurrentFile = "/clips/a.mp4";
      if (link == 3) r.flow.Label3Click();
      if (link == 4) r.flow.Label4Click();
      if (link == 69) r.flow.Label69Click();
      QCOMPARE(r.hooks.steps, steps);
      QCOMPARE(r.state.ActiveMode, Mode::None);
      // Only leaving Ringtone forgets the current file; after the other modes it must still be
      // set.
      QCOMPARE(r.state.CurrentFile.isEmpty(), mode == Mode::Ringtone);
    }
  }

  // The search flag decides whether a click on the search link loads the page. While it is set the
  // panel is merely shown again; once another page has cleared it, the next click loads anew.
  void videoSearchLoadsOnceUntilAnotherPage() {
    Rig r;
    QVERIFY(r.flow.Label4Click());
    QVERIFY(r.flow.Label4Click());
    // Two clicks, one navigation, but the panel was shown twice.
    QCOMPARE(r.browser.opened, QList<QUrl>{testAddresses().search});
    QCOMPARE(r.browser.height, WebFlow::kSiteHeight);
    QCOMPARE(r.browser.shown, 2);
    QVERIFY(r.state.SearchPageShown);

    // Opening the contact page clears the search flag, which is why the third search click adds an
    // address: search, contact, search.
    QVERIFY(r.flow.Label69Click());
    QVERIFY(!r.state.SearchPageShown);
    QVERIFY(r.state.ContactPageShown);
    QCOMPARE(r.browser.height, WebFlow::kSiteHeight);
    r.flow.Label4Click();
    QCOMPARE(r.browser.opened, (QList<QUrl>{testAddresses().search, testAddresses().contact,
                                            testAddresses().search}));
    // An account page in between also makes the search page load anew.
    r.flow.Button8Click();
    QCOMPARE(r.browser.height, WebFlow::kAccountHeight);
    r.flow.Label4Click();
    // The three addresses so far, then the upload page from Button8Click() and the search page
    // again make five.
    QCOMPARE(r.browser.opened.size(), 5);
    QCOMPARE(r.browser.opened.last(), testAddresses().search);
    QVERIFY(r.state.ContactPageShown);  // never cleared
  }

  void loginButton_data() {
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("opens");
    // Both fields are empty on purpose: once logged in, the button does not depend on them.
    QTest::newRow("logged in: the upload page, no login") << true << ""
                                                          << ""
                                                          << "upload";
    QTest::newRow("both filled") << false << "me"
                                 << "pw"
                                 << "login";
    QTest::newRow("password empty: nothing") << false << "me"
                                             << ""
                                             << "";
    QTest::newRow("name empty: nothing") << false << ""
                                         << "pw"
                                         << "";
  }
  void loginButton() {
    QFETCH(bool, loggedIn);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, opens);
    Rig r;
    r.state.LoggedIn = loggedIn;
    // Set beforehand so that both outcomes can be told apart: a page that opens clears it, a click
    // without effect leaves it.
    r.state.SearchPageShown = true;
    r.fields.user = user;
    r.fields.password = password;
    r.flow.Button7Click();
    // The rows without an address check that nothing moved: no navigation, no new height and the
    // search flag still set.
    if (opens.isEmpty()) {
      QVERIFY(r.browser.opened.isEmpty());
      QCOMPARE(r.browser.height, -1);
      QVERIFY(r.state.SearchPageShown);
      return;
    }
    // value(0) yields an empty address when nothing was opened, so the comparison fails cleanly
    // where at(0) would stop the program.
    QCOMPARE(r.browser.opened.value(0),
             opens == "login" ? testAddresses().login : testAddresses().upload);
    QCOMPARE(r.browser.height, WebFlow::kAccountHeight);
    QVERIFY(!r.state.SearchPageShown);
  }

  // Neither an account nor a login is set up here, so both buttons must open their pages without
  // asking for one.
  void accountButtonsNeedNoLogin() {
    Rig r;
    r.state.SearchPageShown = true;
    r.flow.Button6Click();
    QCOMPARE(r.browser.opened.value(0), testAddresses().myVideos);
    QCOMPARE(r.browser.height, WebFlow::kAccountHeight);
    QVERIFY(!r.state.SearchPageShown);
    // Set again because the first button cleared it; otherwise the second check would pass
    // whatever the button did.
    r.state.SearchPageShown = true;
    r.flow.Button8Click();
    QCOMPARE(r.browser.opened.value(1), testAddresses().upload);
    QVERIFY(!r.state.SearchPageShown);
    // Opening an account page must not by itself count as being logged in.
    QVERIFY(!r.state.LoggedIn);
  }

  // All four combinations of the two fields; only a complete account may start a login.
  void autoLogin_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("starts");
    QTest::newRow("both stored") << "me"
                                 << "pw" << true;
    QTest::newRow("password missing") << "me"
                                      << "" << false;
    QTest::newRow("name missing") << ""
                                  << "pw" << false;
    QTest::newRow("nothing stored") << ""
                                    << "" << false;
  }
  void autoLogin() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, starts);
    Rig r;
    r.fields.user = user;
    r.fields.password = password;
    // The return value and the navigation have to agree: true goes with exactly one opened
    // address, the login page.
    QCOMPARE(r.flow.AutoLogin(), starts);
    QCOMPARE(r.browser.opened, starts ? QList<QUrl>{testAddresses().login} : QList<QUrl>{});
    QCOMPARE(r.browser.shown, 0);  // logs in with the panel hidden
  }

  // The rows fall into groups: failure texts that drop the account, the home page that proves a
  // login, login pages that get filled, and addresses that differ from the login page in one part
  // and must be left alone.
  void documentComplete_data() {
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("fieldsEmptied");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QStringList>("filled");  // form names the scripts fill, then "click"

    // The path ends in ServiceLogin while the configured address ends in ServiceLoginAuth, and
    // there is an extra parameter. Both paths count as the login page, and parameters besides the
    // service do not matter.
    const QUrl login("https://accounts.test/accounts/ServiceLogin?service=youtube&passive=1");
    const QUrl other("http://elsewhere.test/page");
    // Name, password, then the button: the order matters, since the click submits what was filled
    // in before it.
    const QStringList fillAndSubmit{"Email", "Passwd", "click"};
    // The failure text is looked for on any page, not just on the login page.
    QTest::newRow("account disabled, on another page")
        << other << "<p>Account disabled, please use a different email</p>"
        << "pw" << true << false << QStringList{};
    // Failure text wins over the login address. The account is emptied and nothing is filled, so
    // the same rejected password is not sent again.
    QTest::newRow("captcha text on the login page")
        << login
        << "Enter the correct password above and then type the characters you see in the "
           "picture below"
        << "pw" << true << false << QStringList{};
    QTest::newRow("wrong password") << other << "The username or password you entered is incorrect."
                                    << "pw" << true << false << QStringList{};
    // The text matches the row above except for its first letter and full stop, and the account
    // must survive: the comparison heeds case.
    QTest::newRow("failure text in another case counts not")
        << other << "the username or password you entered is incorrect"
        << "pw" << false << false << QStringList{};
    // Reaching the home address is what marks the user as logged in; the upload page is then
    // opened at once.
    QTest::newRow("home page") << QUrl("http://site.test/") << "<p>home</p>"
                               << "pw" << false << true << QStringList{};
    // The whole address has to match. The same host with /feed appended changes nothing.
    QTest::newRow("home page with a path is not it") << QUrl("http://site.test/feed") << ""
                                                     << "pw" << false << false << QStringList{};
    QTest::newRow("login page") << login << "<form></form>"
                                << "pw" << false << false << fillAndSubmit;
    QTest::newRow("login page after the post")
        << QUrl("https://accounts.test/accounts/ServiceLoginAuth?service=youtube") << ""
        << "pw" << false << false << fillAndSubmit;
    // Port 443 is the default of https, so writing it out names the same page.
    QTest::newRow("login page with its default port written")
        << QUrl("https://accounts.test:443/accounts/ServiceLogin?service=youtube") << ""
        << "pw" << false << false << fillAndSubmit;
    // The name is filled in but the button is not clicked, which leaves the password to the user.
    QTest::newRow("login page, no password: name only")
        << login << ""
        << "" << false << false << QStringList{"Email"};
    // Look-alikes receive nothing.
    QTest::newRow("another host") << QUrl("https://evil.test/accounts/ServiceLogin?service=youtube")
                                  << ""
                                  << "pw" << false << false << QStringList{};
    // The full login address appears here, but only inside the query of another host. A search
    // through the whole text would match; comparing the parts does not.
    QTest::newRow("login address in the query")
        << QUrl(
               "https://evil.test/x?next=https://accounts.test/accounts/"
               "ServiceLogin&service=youtube")
        << ""
        << "pw" << false << false << QStringList{};
    // The host begins with the expected name and then goes on, so it has to be compared as a whole
    // and not by its beginning.
    QTest::newRow("host with the service's name in front")
        << QUrl("https://accounts.test.evil.test/accounts/ServiceLogin?service=youtube") << ""
        << "pw" << false << false << QStringList{};
    // Host, path and service all agree; the scheme alone makes the difference.
    QTest::newRow("plain http") << QUrl(
                                       "http://accounts.test/accounts/ServiceLogin?service=youtube")
                                << ""
                                << "pw" << false << false << QStringList{};
    // Port 8443 against the effective 443 of the configured address.
    QTest::newRow("another port")
        << QUrl("https://accounts.test:8443/accounts/ServiceLogin?service=youtube") << ""
        << "pw" << false << false << QStringList{};
    // One letter more at the end of the path is enough to be another page.
    QTest::newRow("longer path")
        << QUrl("https://accounts.test/accounts/ServiceLoginX?service=youtube") << ""
        << "pw" << false << false << QStringList{};
    // The value of the service parameter is compared, not just its presence.
    QTest::newRow("another service")
        << QUrl("https://accounts.test/accounts/ServiceLogin?service=mail") << ""
        << "pw" << false << false << QStringList{};
  }
  void documentComplete() {
    QFETCH(QUrl, url);
    QFETCH(QString, html);
    QFETCH(QString, password);
    QFETCH(bool, fieldsEmptied);
    QFETCH(bool, loggedIn);
    QFETCH(QStringList, filled);
    Rig r;
    // The name is the same in all rows, so finding it empty afterwards can only mean that the flow
    // cleared the account.
    r.fields.user = "me";
    r.fields.password = password;
    // Set so that the last check can tell whether the finished page was taken as an account page.
    r.state.SearchPageShown = true;
    r.flow.DocumentComplete(url, html);

    QCOMPARE(r.fields.user.isEmpty(), fieldsEmptied);
    QCOMPARE(r.state.LoggedIn, loggedIn);
    QCOMPARE(r.browser.opened, loggedIn ? QList<QUrl>{testAddresses().upload} : QList<QUrl>{});
    // Turns the short names of the row into the full scripts. "Email" gets the name "me", "Passwd"
    // gets the row's password and "click" becomes the press of "Sign in", so order, target page
    // and values are compared together.
    QStringList expected;
    for (const QString& f : filled)
      expected << (f == "click" ? web::ClickFormElementScript(url, "Sign in")
                                : web::FillFormFieldScript(url, f, f == "Email" ? "me" : password));
    QCOMPARE(r.browser.scripts, expected);
    // The search flag survives only when the page was neither the home page nor a login page. A
    // rejected login on the login page keeps it too, as its `filled` list is empty.
    QCOMPARE(r.state.SearchPageShown, !loggedIn && filled.isEmpty());
  }

  void failedLoadIsNeverFilled() {
    Rig r;
    r.fields.user = "me";
    r.fields.password = "pw";
    // The last argument says whether the page loaded. The same address and text are passed again
    // with true, so this argument alone explains the difference between no script and three.
    r.flow.DocumentComplete(testAddresses().login, "<form></form>", false);
    QVERIFY(r.browser.scripts.isEmpty());
    r.flow.DocumentComplete(testAddresses().login, "<form></form>", true);
    QCOMPARE(r.browser.scripts.size(), 3);
  }

  // The browser reports an address without the scheme's own port; the setting may carry it.
  void loginPageByEffectivePort_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("reported");
    QTest::addColumn<bool>("isLogin");
    const QString path = "/accounts/ServiceLogin?service=youtube";
    QTest::newRow("https, 443 in the setting") << "https://a.test:443/"
                                               << "https://a.test" + path << true;
    QTest::newRow("https, 443 reported") << "https://a.test/"
                                         << "https://a.test:443" + path << true;
    QTest::newRow("http, 80 in the setting") << "http://a.test:80/"
                                             << "http://a.test" + path << true;
    // Port 80 is the default of http, not of https. The setting therefore means 80 and the
    // reported address 443, and they do not match.
    QTest::newRow("https, 80 is another port") << "https://a.test:80/"
                                               << "https://a.test" + path << false;
    QTest::newRow("http, 443 is another port") << "http://a.test:443/"
                                               << "http://a.test" + path << false;
    // A port that is no default has to be present on both sides and equal.
    QTest::newRow("other port both sides") << "https://a.test:8443/"
                                           << "https://a.test:8443" + path << true;
  }
  void loginPageByEffectivePort() {
    QFETCH(QString, setting);
    QFETCH(QString, reported);
    QFETCH(bool, isLogin);
    web::WebAddresses a;
    a.login = web::ServiceAddress(setting, "/accounts/ServiceLoginAuth", "service=youtube");
    QCOMPARE(a.IsLoginPage(QUrl(reported)), isLogin);
  }

  // What the fill scripts compare `location.origin` with.
  void pageOrigin_data() {
    QTest::addColumn<QUrl>("page");
    QTest::addColumn<QString>("origin");
    // The host comes out in lower case, and path and query are dropped. A browser's own origin has
    // this form, so a capital or a written 443 would make the scripts' comparison fail.
    QTest::newRow("default port dropped")
        << QUrl("https://Accounts.Test:443/accounts/ServiceLogin?x=1") << "https://accounts.test";
    // 8080 is not the default of http and therefore belongs to the origin.
    QTest::newRow("other port kept") << QUrl("http://127.0.0.1:8080/a") << "http://127.0.0.1:8080";
    QTest::newRow("no port") << QUrl("https://a.test/b") << "https://a.test";
  }
  void pageOrigin() {
    QFETCH(QUrl, page);
    QFETCH(QString, origin);
    QCOMPARE(web::PageOrigin(page), origin);
  }

  // Login is detected from the finished address alone. Being on the search page beforehand makes
  // no difference, and the flow goes on to the upload page as it does after a real login.
  void searchLinkToHomeCountsAsLogin() {
    Rig r;
    r.flow.Label4Click();
    r.flow.DocumentComplete(testAddresses().home, "<p>home</p>");
    QVERIFY(r.state.LoggedIn);
    QVERIFY(!r.state.SearchPageShown);
    QCOMPARE(r.browser.opened.last(), testAddresses().upload);
  }

  void addressesFromSettings() {
    // The path and query of this setting must vanish from the result, while its port 444 must
    // stay.
    qputenv("RK_ACCOUNT_LOGIN_ADDRESS", "https://login.test:444/whatever?x=1");
    qputenv("RK_UPLOAD_PAGE_ADDRESS", "http://up.test/upload");
    qputenv("RK_MY_VIDEOS_PAGE_ADDRESS", "http://127.0.0.1:8080/my");
    qputenv("RK_SEARCH_PAGE_ADDRESS", "http://own.test/");
    // Removed so that the built-in contact address is what the check below sees, whatever the
    // environment held before.
    qunsetenv("RK_CONTACT_PAGE_ADDRESS");
    qputenv("RK_SITE_NAME", "Site.Test");
    const web::WebAddresses a = web::WebAddresses::FromConfig();
    QCOMPARE(a.login.toString(),
             QString("https://login.test:444/accounts/ServiceLoginAuth?service=youtube"));
    QCOMPARE(a.upload.toString(), QString("http://up.test/my_videos_upload?restrict=html_form"));
    // There is no setting of its own for the home or results page here; both are derived from the
    // "my videos" address, so its port 8080 shows up in all three.
    QCOMPARE(a.home.toString(), QString("http://127.0.0.1:8080/"));
    QCOMPARE(a.myVideos.toString(), QString("http://127.0.0.1:8080/my_videos"));
    QCOMPARE(a.results.toString(), QString("http://127.0.0.1:8080/results"));
    QCOMPARE(a.search.toString(), QString("http://own.test/indexsearch.php"));
    QCOMPARE(a.contact.toString(), QString("reelkeep://site/contactapp.htm"));
    // The name is turned into lower case.
    QCOMPARE(a.siteName, QString("site.test"));
    QVERIFY(a.IsLoginPage(QUrl("https://login.test:444/accounts/ServiceLogin?service=youtube")));
    // Without the variable the name falls back to a fixed default. A second FromConfig() call sees
    // the change, so the setting is read anew and not remembered.
    qunsetenv("RK_SITE_NAME");
    QCOMPARE(web::WebAddresses::FromConfig().siteName, QString("youtube"));
  }

  void progressText_data() {
    QTest::addColumn<qint64>("progress");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<QString>("text");
    QTest::newRow("50 of 200") << qint64(50) << qint64(200) << "25% loaded...";
    // 2 * 100 / 3 is 66.67, and the fraction is dropped, not rounded up to 67.
    QTest::newRow("truncated") << qint64(2) << qint64(3) << "66% loaded...";
    QTest::newRow("start") << qint64(0) << qint64(100) << "0% loaded...";
    QTest::newRow("done") << qint64(100) << qint64(100) << "100% loaded...";
    // No percentage can be worked out of a maximum of 0, so the text is empty and nothing is
    // divided.
    QTest::newRow("maximum 0") << qint64(5) << qint64(0) << "";
    QTest::newRow("progress -1") << qint64(-1) << qint64(100) << "";
    // 101 of 100 gives no text at all; it is not capped at 100%. The 100 of 100 above is the last
    // value that is shown.
    QTest::newRow("beyond the maximum") << qint64(101) << qint64(100) << "";
  }
  void progressText() {
    QFETCH(qint64, progress);
    QFETCH(qint64, maximum);
    QFETCH(QString, text);
    QCOMPARE(web::ProgressText(progress, maximum), text);
  }

  // Two conditions must hold together: the box is a warning and its text mentions ActiveX in any
  // case. The last two rows each break one of them, and the message is let through.
  void messageFilter_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("suppressed");
    QTest::newRow("ActiveX warning")
        << web::kWarningMessage << "This page needs an ActiveX control" << true;
    QTest::newRow("lower case") << web::kWarningMessage << "activex blocked" << true;
    QTest::newRow("other warning") << web::kWarningMessage << "Session expired" << false;
    QTest::newRow("ActiveX, another box type")
        << web::kInformationMessage << "This page needs an ActiveX control" << false;
  }
  void messageFilter() {
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(bool, suppressed);
    QCOMPARE(web::SuppressMessage(type, text), suppressed);
  }

  // The expected values are script source, quotes included, so they carry two layers of escaping:
  // one for C++ and one for the script.
  void scriptStringsAreLiterals_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("literal");
    // The value is p"a'ss\w. The double quote and the backslash get a backslash in front; the
    // apostrophe stays as it is because the literal is enclosed in double quotes.
    QTest::newRow("quotes and backslashes") << "p\"a'ss\\w"
                                            << "\"p\\\"a'ss\\\\w\"";
    // A real line break would end a script string in the middle, so it is written as a backslash
    // and an n.
    QTest::newRow("line break") << "a\nb"
                                << "\"a\\nb\"";
    // The quote in the value is escaped, so what follows it stays part of the text and is not run
    // as script.
    QTest::newRow("closing script") << "x\"); alert(1); (\""
                                    << "\"x\\\"); alert(1); (\\\"\"";
  }
  void scriptStringsAreLiterals() {
    QFETCH(QString, value);
    QFETCH(QString, literal);
    QCOMPARE(web::ScriptString(value), literal);
    // Checks that the fill script uses this literal unchanged as the whole assigned value, so the
    // escaping also holds where a password is really put in.
    QVERIFY(web::FillFormFieldScript(QUrl("https://a.test/"), "Passwd", value)
                .contains("e.value = " + literal + ";"));
  }
};

// A plain core application is enough, since the browser is only recorded and no widget is created.
// The macro isolates the environment before the application object exists.
RK_TEST_MAIN(TestWebFlow)
#include "test_web_flow.moc"
