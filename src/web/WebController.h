#pragma once
// The web panel Panel10: the embedded browser EmbeddedWB1 (made, from the browser module, the
// first time a page is opened) over the account row. The rules live in WebFlow; this class only
// shows them.
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

#include "shell/PanelController.h"
#include "shell/WebLinks.h"
#include "web/EngineView.h"
#include "web/WebFlow.h"

class QLabel;
class QLineEdit;

namespace web {

class WebController : public shell::PanelController,
                      public shell::WebLinks,
                      private Browser,
                      private AccountFields {
  Q_OBJECT
 public:
  static constexpr const char* kUserAgent =
      "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; Mozilla/4.0 (compatible; MSIE 6.0; "
      "Windows NT 5.1; SV1) )";

  explicit WebController(shell::PanelHost& host,
                         WebAddresses addresses = WebAddresses::FromConfig());
  ~WebController() override;

  // Takes the web panel: the browser's place and the account row, built when first shown.
  void populate(QWidget* webPanel, QWidget* optionsPanel) override;
  void go() override {}
  // Closes the browser so that its cookies reach the disk.
  void exitCleanup() override;

  // shell::WebLinks
  void Label3Click() override { flow_.Label3Click(); }
  void Label4Click() override { flow_.Label4Click(); }
  void Label69Click() override { flow_.Label69Click(); }
  void RemoveSiteCookies() override;
  void AutoLogin() override { flow_.AutoLogin(); }

  void Button7Click() { flow_.Button7Click(); }
  void Button6Click() { flow_.Button6Click(); }
  void Button8Click() { flow_.Button8Click(); }

  // Where the browser keeps its cookies and its cache.
  static QString StorageFolder();
  static QString CacheFolder();

  // The page's message boxes (after the filter); a warning box by default.
  void setMessageHandler(std::function<void(const QString&)> handler) {
    showMessage_ = std::move(handler);
  }
  // The browser's view, or null before the first page was opened.
  QWidget* view() const { return engine_ ? engine_->widget() : nullptr; }

 signals:
  // A document completed and its rules ran.
  void documentCompleted(const QUrl& url);

 private:
  // Browser
  void Navigate(const QUrl& url) override;
  QUrl LocationURL() const override;
  void SetBrowserHeight(int height) override;
  void ShowWebPanel() override;
  void RunFormScript(const QString& script) override;
  // AccountFields
  QString UserName() const override;
  QString Password() const override;
  void ClearAccount() override;

  void buildAccountRow();
  void createBrowser();
  void EmbeddedWB1DocumentComplete(bool loaded);
  void EmbeddedWB1ProgressChange(int progress);
  void closeBrowser();

  WebFlow flow_;
  QPointer<QWidget> panel_;
  QPointer<QLineEdit> userName_;  // Edit12
  QPointer<QLineEdit> password_;  // Edit13
  QPointer<QLabel> progress_;     // Label67
  std::unique_ptr<EngineView> engine_;
  bool rowBuilt_ = false;
  bool engineFailed_ = false;  // the module could not be loaded; said once
  int height_ = WebFlow::kAccountHeight;
  std::function<void(const QString&)> showMessage_;
};

}  // namespace web
