/*
 * Decides which page the browser opens, how high it is and when the login form is filled. Links
 * and buttons start a navigation, and DocumentComplete carries on when the page arrives: a login
 * page gets filled in and submitted, and the home page marks the user as logged in and leads to
 * the upload page. The flags in state_ carry the outcome from one step to the next, so a later
 * click on a link can depend on it.
 */
#include "web/WebFlow.h"

#include "web/FormScripts.h"

namespace web {
namespace {

// What the account service answers to a failed login, tested in this order.
const char* const kFailureTexts[] = {
    "Account disabled, please use a different email",
    "Enter the correct password above and then type the characters you see in the picture below",
    "The username or password you entered is incorrect",
};

}  // namespace

// Edit mode only stops the preview and keeps CurrentFile; Ringtone mode also forgets the file and
// resets its waveform and sliders. In any other mode just the mode itself changes.
void WebFlow::LeaveCurrentMode() {
  if (state_.ActiveMode == shell::Mode::Edit) {
    hooks_.StopPreview();
  } else if (state_.ActiveMode == shell::Mode::Ringtone) {
    hooks_.StopRingtone();
    hooks_.StopPreview();
    state_.CurrentFile.clear();
    hooks_.ClearWaveform();
    hooks_.ZeroSliders();
  }
  state_.ActiveMode = shell::Mode::None;
}

void WebFlow::openAccountPage(const QUrl& url) {
  browser_.SetBrowserHeight(kAccountHeight);
  // An empty address keeps the loaded page, so only the height and the flags change.
  if (!url.isEmpty()) browser_.Navigate(url);
  state_.SearchPageShown = false;
  state_.AccountPageShown = true;
}

// The current page decides first, then the account. From the contact page it opens upload or
// login, depending on LoggedIn. On the search page with both fields filled but no login, the first
// three branches fail and the last opens the login page. Elsewhere, a logged-in user with both
// fields filled keeps the current page.
bool WebFlow::Label3Click() {
  if (!linkAllowed()) return false;
  LeaveCurrentMode();
  browser_.ShowWebPanel();
  const QUrl current = browser_.LocationURL();
  const bool both = bothFilled();
  if (addresses_.IsContactPage(current)) {
    openAccountPage(state_.LoggedIn ? addresses_.upload : addresses_.login);
  } else if (addresses_.IsSearchPage(current) && !both) {
    openAccountPage(addresses_.login);
  } else if (addresses_.IsSearchPage(current) && state_.LoggedIn) {
    openAccountPage(addresses_.upload);
  } else if (!both) {
    // the panel shows the current page
  } else {
    openAccountPage(state_.LoggedIn ? QUrl() : addresses_.login);
  }
  return true;
}

bool WebFlow::Label4Click() {
  if (!linkAllowed()) return false;
  LeaveCurrentMode();
  // While the search page counts as shown, another click brings back what the browser holds, such
  // as a list of results, instead of loading the page anew.
  if (!state_.SearchPageShown) browser_.Navigate(addresses_.search);
  browser_.SetBrowserHeight(kSiteHeight);
  browser_.ShowWebPanel();
  state_.SearchPageShown = true;
  return true;
}

bool WebFlow::Label69Click() {
  if (!linkAllowed()) return false;
  LeaveCurrentMode();
  browser_.Navigate(addresses_.contact);
  browser_.SetBrowserHeight(kSiteHeight);
  browser_.ShowWebPanel();
  state_.SearchPageShown = false;
  state_.ContactPageShown = true;
  return true;
}

void WebFlow::Button7Click() {
  // Once logged in the fields no longer matter, since the button then leads to the upload page.
  if (!state_.LoggedIn && !bothFilled()) return;
  browser_.SetBrowserHeight(kAccountHeight);
  browser_.Navigate(state_.LoggedIn ? addresses_.upload : addresses_.login);
  state_.SearchPageShown = false;
}

void WebFlow::Button6Click() {
  browser_.SetBrowserHeight(kAccountHeight);
  browser_.Navigate(addresses_.myVideos);
  state_.SearchPageShown = false;
}

void WebFlow::Button8Click() {
  browser_.SetBrowserHeight(kAccountHeight);
  browser_.Navigate(addresses_.upload);
  state_.SearchPageShown = false;
}

bool WebFlow::AutoLogin() {
  // This only opens the page; DocumentComplete fills in and sends the form when it has loaded.
  if (!bothFilled()) return false;
  browser_.Navigate(addresses_.login);
  return true;
}

void WebFlow::DocumentComplete(const QUrl& url, const QString& html, bool loaded) {
  // Must come before the login page test: a refusal can arrive on the login page itself, and
  // filling that in again would send the same rejected values in a loop.
  for (const char* failure : kFailureTexts) {
    if (html.contains(QLatin1String(failure), Qt::CaseSensitive)) {
      // Written back at exit, so the next start does not try again.
      fields_.ClearAccount();
      return;
    }
  }
  // Arriving at exactly this address is taken as the sign that the login succeeded; nothing else
  // here sets LoggedIn.
  if (addresses_.IsHomePage(url)) {
    browser_.Navigate(addresses_.upload);
    state_.SearchPageShown = false;
    state_.LoggedIn = true;
    return;
  }
  if (addresses_.IsLoginPage(url)) {
    const QString user = fields_.UserName();
    const QString password = fields_.Password();
    // The scripts run in whatever document is current by then; each one checks it is `url`.
    if (loaded && !user.isEmpty()) browser_.RunFormScript(FillFormFieldScript(url, "Email", user));
    if (loaded && !password.isEmpty())
      browser_.RunFormScript(FillFormFieldScript(url, "Passwd", password));
    // The click comes last because it sends the form, and scripts run in the order given. With one
    // field empty the other is still filled in, but nothing is sent.
    if (loaded && !user.isEmpty() && !password.isEmpty())
      browser_.RunFormScript(ClickFormElementScript(url, "Sign in"));
    state_.SearchPageShown = false;
  }
}

QString ProgressText(qint64 progress, qint64 maximum) {
  if (maximum == 0 || progress == -1 || progress > maximum) return QString();
  // Multiplying first keeps the integer division useful: 1 of 3 gives 33, not 0. A maximum of 0
  // has already returned above.
  return QString::number(progress * 100 / maximum) + "% loaded...";
}

bool SuppressMessage(int type, const QString& text) {
  return type == kWarningMessage && text.toLower().contains("activex");
}

}  // namespace web
