#pragma once
// What the main window asks of the web panel's controller: the three top-bar links and its
// start-up steps.
namespace shell {

class WebLinks {
 public:
  virtual ~WebLinks() = default;
  virtual void Label3Click() = 0;   // "Upload Video"
  virtual void Label4Click() = 0;   // "Video Search"
  virtual void Label69Click() = 0;  // "Contact"
  // Start-up: remove the video site's cookies, then log in when both account values are stored.
  virtual void RemoveSiteCookies() = 0;
  virtual void AutoLogin() = 0;
};

}  // namespace shell
