#pragma once
// The web panel's rules: the three top-bar links, the account buttons, automatic login and what
// each completed page sets off. It drives the browser through a small interface and holds no
// widgets, so tests run it against a recording browser.
#include <QString>
#include <QUrl>

#include "shell/ModeSwitcher.h"
#include "shell/WindowState.h"
#include "web/WebAddresses.h"

namespace web {

// The embedded browser EmbeddedWB1 and its panel, as the rules use them.
class Browser {
 public:
  virtual ~Browser() = default;
  virtual void Navigate(const QUrl& url) = 0;
  // The browser's current address; empty before the first page.
  virtual QUrl LocationURL() const = 0;
  virtual void SetBrowserHeight(int height) = 0;
  // Shows the web panel Panel10 in front.
  virtual void ShowWebPanel() = 0;
  // Runs a script of FormScripts in the current page; scripts run in the order given.
  virtual void RunFormScript(const QString& script) = 0;
};

// The account row's user name Edit12 and password Edit13.
class AccountFields {
 public:
  virtual ~AccountFields() = default;
  virtual QString UserName() const = 0;
  virtual QString Password() const = 0;
  virtual void ClearAccount() = 0;  // empties both
};

class WebFlow {
 public:
  static constexpr int kAccountHeight = 353;  // the account row stays visible below
  static constexpr int kSiteHeight = 409;     // the browser covers the account row

  WebFlow(shell::WindowState& state, shell::ResetHooks& hooks, Browser& browser,
          AccountFields& fields, WebAddresses addresses)
      : state_(state),
        hooks_(hooks),
        browser_(browser),
        fields_(fields),
        addresses_(std::move(addresses)) {}

  const WebAddresses& addresses() const { return addresses_; }

  // Top-bar links; each returns false when refused (not connected yet, or a conversion runs).
  bool Label3Click();   // "Upload Video"
  bool Label4Click();   // "Video Search"
  bool Label69Click();  // "Contact"

  void Button7Click();  // "Login into YouTube"
  void Button6Click();  // "Go to MyVideos"
  void Button8Click();  // "Go to Upload Page"

  // Automatic login at start: opens the login address when both values are stored. Returns
  // whether it did.
  bool AutoLogin();

  // Every completed document: its address, its HTML and whether it loaded (a failed load shows
  // the engine's error page, which is never filled in).
  void DocumentComplete(const QUrl& url, const QString& html, bool loaded = true);

 private:
  bool linkAllowed() const { return state_.Connected && !state_.ConversionBusy; }
  bool bothFilled() const { return !fields_.UserName().isEmpty() && !fields_.Password().isEmpty(); }
  // Stops what the current panel plays; afterwards no panel mode is active.
  void LeaveCurrentMode();
  void openAccountPage(const QUrl& url);

  shell::WindowState& state_;
  shell::ResetHooks& hooks_;
  Browser& browser_;
  AccountFields& fields_;
  WebAddresses addresses_;
};

// Label67's text for a load progress: "25% loaded..." for 50 of 200; empty when the maximum is
// 0, the progress is -1 or it exceeds the maximum.
QString ProgressText(qint64 progress, qint64 maximum);

// Message box types as the page asks for them.
inline constexpr int kWarningMessage = 48;
inline constexpr int kInformationMessage = 64;

// Whether a message box the page asks for is swallowed: a warning about ActiveX.
bool SuppressMessage(int type, const QString& text);

}  // namespace web
