#include "web/WebController.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "platform/Folders.h"
#include "shell/Settings.h"
#include "shell/TForm1.h"
#include "web/SiteCookies.h"
#include "web/SiteSchemeHandler.h"
#include "web/WebPage.h"

namespace web {
namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->adjustSize();
  l->move(x, y);
  return l;
}

QLineEdit* edit(QWidget* parent, const char* name, QRect geometry) {
  auto* e = parent->findChild<QLineEdit*>(name, Qt::FindDirectChildrenOnly);
  if (!e) {
    e = new QLineEdit(parent);
    e->setObjectName(name);
  }
  e->setGeometry(geometry);
  e->setFocusPolicy(Qt::ClickFocus);  // not in the tab order
  return e;
}

}  // namespace

WebController::WebController(shell::PanelHost& host, WebAddresses addresses)
    : PanelController(host),
      flow_(host.state(), host.resetHooks(), *this, *this, std::move(addresses)) {
  showMessage_ = [this](const QString& text) {
    QMessageBox box(QMessageBox::Warning, shell::TForm1::kCaption, text, QMessageBox::Ok,
                    host_.window());
    box.exec();
  };
}

WebController::~WebController() { closeBrowser(); }

QString WebController::StorageFolder() {
  return platform::SpecialFolder(platform::SpecialFolderKind::AppData) + "/Reelkeep/web";
}

QString WebController::CacheFolder() { return platform::CacheFolder() + "/Reelkeep/web"; }

void WebController::populate(QWidget* webPanel, QWidget*) {
  panel_ = webPanel;
  label(webPanel, "Label65", "YouTube UserName", 5, 369);
  userName_ = edit(webPanel, "Edit12", QRect(5, 385, 94, 21));
  label(webPanel, "Label66", "YouTube Password", 105, 369);
  password_ = edit(webPanel, "Edit13", QRect(105, 385, 91, 21));
  password_->setEchoMode(QLineEdit::Password);

  auto* howTo = new QGroupBox("How to use", webPanel);
  howTo->setObjectName("GroupBox9");
  howTo->setGeometry(208, 365, 260, 49);
  auto* howToText = new QLabel(
      "On first start fill required fields and click Login into Youtube, on every next start "
      "program will auto login",
      howTo);
  howToText->setObjectName("Label70");
  howToText->setWordWrap(true);
  auto* layout = new QVBoxLayout(howTo);
  layout->setContentsMargins(4, 0, 4, 1);
  layout->addWidget(howToText);

  const struct {
    const char* name;
    const char* caption;
    int left;
    void (WebController::*slot)();
  } buttons[] = {
      {"Button7", "Login into YouTube", 472, &WebController::Button7Click},
      {"Button6", "Go to MyVideos", 575, &WebController::Button6Click},
      {"Button8", "Go to Upload Page", 678, &WebController::Button8Click},
  };
  for (const auto& b : buttons) {
    auto* button = new QPushButton(b.caption, webPanel);
    button->setObjectName(b.name);
    button->setGeometry(b.left, 381, 100, 25);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, b.slot);
  }
  progress_ = label(webPanel, "Label67", QString(), 683, 364);
  progress_->setFixedWidth(95);

  auto* loginAddress = new QLineEdit(flow_.addresses().login.toString(), webPanel);
  loginAddress->setObjectName("Edit11");
  loginAddress->hide();
}

void WebController::RemoveSiteCookies() {
  // The engine has not opened the store yet: its rows can be deleted directly.
  if (profile_) return;
  web::RemoveSiteCookies(CookieDatabasePath(StorageFolder()), flow_.addresses().siteName);
}

void WebController::createBrowser() {
  if (view_) return;
  SiteSchemeHandler::RegisterScheme();
  profile_ = new QWebEngineProfile("Reelkeep", this);
  profile_->setPersistentStoragePath(StorageFolder());
  profile_->setCachePath(CacheFolder());
  profile_->setHttpUserAgent(kUserAgent);
  auto* scheme = new SiteSchemeHandler(
      flow_.addresses().results,
      [this] {
        shell::Workspace& ws = host_.workspace();
        return SiteFacts{QCoreApplication::applicationVersion(), host_.settings().path(),
                         ws.ToolsFolder, ws.OutputFolder, StorageFolder()};
      },
      profile_);
  profile_->installUrlSchemeHandler(kSiteScheme, scheme);

  view_ = new QWebEngineView(panel_);
  view_->setObjectName("EmbeddedWB1");
  page_ = new WebPage(
      profile_, [this](const QString& text) { showMessage_(text); }, view_);
  QWebEngineSettings* s = page_->settings();
  s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  view_->setPage(page_);
  view_->setGeometry(5, 8, 772, height_);
  view_->show();
  connect(page_, &QWebEnginePage::loadFinished, this, &WebController::EmbeddedWB1DocumentComplete);
  connect(page_, &QWebEnginePage::loadProgress, this, &WebController::EmbeddedWB1ProgressChange);
}

void WebController::closeBrowser() {
  // Page first, then the profile: only then does the engine write its cookies.
  delete page_;
  delete view_;
  delete profile_;
  profile_ = nullptr;
}

void WebController::exitCleanup() { closeBrowser(); }

void WebController::EmbeddedWB1DocumentComplete() {
  const QUrl url = page_->url();
  page_->toHtml([this, url](const QString& html) {
    flow_.DocumentComplete(url, html);
    emit documentCompleted(url);
  });
}

void WebController::EmbeddedWB1ProgressChange(int progress) {
  progress_->setText(ProgressText(progress, 100));
}

void WebController::Navigate(const QUrl& url) {
  createBrowser();
  view_->load(url);
}

QUrl WebController::LocationURL() const { return page_ ? page_->url() : QUrl(); }

void WebController::SetBrowserHeight(int height) {
  height_ = height;
  if (view_) view_->setGeometry(5, 8, 772, height_);
}

void WebController::ShowWebPanel() {
  if (!panel_) return;
  panel_->show();
  panel_->raise();
}

void WebController::RunFormScript(const QString& script) {
  if (page_) page_->runJavaScript(script);
}

QString WebController::UserName() const { return userName_ ? userName_->text() : QString(); }
QString WebController::Password() const { return password_ ? password_->text() : QString(); }

void WebController::ClearAccount() {
  if (userName_) userName_->clear();
  if (password_) password_->clear();
}

}  // namespace web
