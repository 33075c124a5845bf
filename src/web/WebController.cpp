/*
 * Puts widgets and the browser engine behind the two interfaces through which WebFlow works.
 * Clicks go to flow_, which calls back into Navigate, RunFormScript and the account getters. The
 * engine is made by the first Navigate, and each finished load returns through
 * EmbeddedWB1DocumentComplete to flow_. The account fields exist from populate on, while the rest
 * of the row is built at the panel's first show or just before the engine, whichever comes first.
 */
#include "web/WebController.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

#include "platform/Folders.h"
#include "platform/Proxy.h"
#include "shell/FirstShow.h"
#include "shell/Settings.h"
#include "shell/TForm1.h"
#include "shell/TextFit.h"
#include "web/SiteCookies.h"
#include "web/SitePages.h"

namespace web {
namespace {

QLabel* caption(QWidget* parent, const char* name, const QString& text, QRect room) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setGeometry(room);
  return l;
}

QLineEdit* edit(QWidget* parent, const char* name, QRect geometry) {
  // A field of this name that is already a direct child of the panel is reused and only placed
  // again.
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

// flow_ receives this object as both its browser and its account fields before any widget exists.
// That works because WebFlow's constructor only stores the references and calls nothing through
// them.
WebController::WebController(shell::PanelHost& host, WebAddresses addresses)
    : PanelController(host),
      flow_(host.state(), host.resetHooks(), *this, *this, std::move(addresses)) {
  showMessage_ = [this](const QString& text) {
    QMessageBox box(QMessageBox::Warning, shell::TForm1::kCaption, text, QMessageBox::Ok,
                    host_.window());
    box.setTextFormat(Qt::PlainText);  // the page's own text
    box.exec();
  };
}

// The engine's callbacks capture this object, and showMessage_ is declared after engine_ and so
// would be destroyed before it. Closing here ends the engine while every member is still alive.
WebController::~WebController() { closeBrowser(); }

QString WebController::StorageFolder() {
  return platform::SpecialFolder(platform::SpecialFolderKind::AppData) + "/Reelkeep/web";
}

QString WebController::CacheFolder() { return platform::CacheFolder() + "/Reelkeep/web"; }

void WebController::populate(QWidget* webPanel, QWidget*) {
  panel_ = webPanel;
  // The account values are read at start; the rest of the row waits for the panel's first show
  // (or the first page, which may come first: the automatic login).
  userName_ = edit(webPanel, "Edit12", QRect(5, 385, 94, 21));
  password_ = edit(webPanel, "Edit13", QRect(105, 385, 91, 21));
  password_->setEchoMode(QLineEdit::Password);
  shell::BuildOnFirstShow(webPanel, [this] { buildAccountRow(); });
}

void WebController::buildAccountRow() {
  // Both the first show and createBrowser call this; the flag makes the second call do nothing.
  if (rowBuilt_ || !panel_) return;
  rowBuilt_ = true;
  QWidget* webPanel = panel_;
  // Each caption has the room up to the next control of the row; both step down to one size
  // until each fits, so that neither runs into its neighbour nor is cut.
  QLabel* const captions[] = {
      caption(webPanel, "Label65", "YouTube UserName", QRect(5, 369, 97, 16)),
      caption(webPanel, "Label66", "YouTube Password", QRect(105, 369, 100, 16))};
  // The test fails a font as soon as one caption is too wide for its label, 97 pixels for the
  // first and 100 for the second, so both captions end with the same font.
  shell::StepFontDown({captions[0], captions[1]}, [&](const QFont& f) {
    const QFontMetrics m(f);
    for (QLabel* c : captions)
      if (m.horizontalAdvance(c->text()) > c->width()) return false;
    return true;
  });
  auto* howTo = new QGroupBox("How to use", webPanel);
  howTo->setObjectName("GroupBox9");
  howTo->setGeometry(208, 365, 260, 49);
  auto* howToText = new QLabel(
      "On first start fill required fields and click Login into Youtube, on every next start "
      "program will auto login",
      howTo);
  howToText->setObjectName("Label70");
  howToText->setWordWrap(true);
  shell::FitTitle(howTo);
  shell::LayOutParagraphs(howTo, {howToText});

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
  QList<QAbstractButton*> row;
  for (const auto& b : buttons) {
    auto* button = new QPushButton(b.caption, webPanel);
    button->setObjectName(b.name);
    button->setGeometry(b.left, 381, 100, 25);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, b.slot);
    row << button;
  }
  shell::FitButtons(row, 100);
  // Between the top of the row and the buttons.
  progress_ = caption(webPanel, "Label67", QString(), QRect(683, 364, 95, 16));
  progress_->setTextFormat(Qt::PlainText);

  // Holds the login address as text without being shown; navigation takes the address from flow_
  // instead.
  auto* loginAddress = new QLineEdit(flow_.addresses().login.toString(), webPanel);
  loginAddress->setObjectName("Edit11");
  loginAddress->hide();
}

// Has an effect only before the first page is opened or after the browser is closed; with a live
// engine the cookies stay.
void WebController::RemoveSiteCookies() {
  // The engine has not opened the store yet: its rows can be deleted directly.
  if (engine_) return;
  // The qualifier is needed: inside the class the plain name finds this method, not the function
  // in the namespace.
  web::RemoveSiteCookies(CookieDatabasePath(StorageFolder()), flow_.addresses().siteName);
}

void WebController::createBrowser() {
  // Navigate calls this every time, so it must do nothing once the engine exists or has failed to
  // start.
  if (engine_ || engineFailed_ || !panel_) return;
  // EmbeddedWB1ProgressChange uses progress_ without a check, so the row has to exist before the
  // engine can report progress.
  buildAccountRow();  // the progress caption
  EngineSetup setup;
  setup.profileName = "Reelkeep";
  setup.storageFolder = StorageFolder();
  setup.cacheFolder = CacheFolder();
  setup.userAgent = kUserAgent;
  setup.siteScheme = kSiteScheme;
  // Runs for each request of one of the program's pages, so the folders shown are those in use at
  // that moment. An empty result makes the scheme handler answer "not found".
  setup.sitePage = [this](const QString& path) {
    shell::Workspace& ws = host_.workspace();
    const SiteFacts facts{QCoreApplication::applicationVersion(), host_.settings().path(),
                          ws.ToolsFolder, ws.OutputFolder, StorageFolder()};
    return SitePage(path, flow_.addresses().results, WebAddresses::kSearchQueryKey, facts);
  };
  // EmbeddedWB1ShowMessage: an alert is a warning box, unless the filter drops it.
  setup.alert = [this](const QString& text) {
    if (!SuppressMessage(kWarningMessage, text)) showMessage_(text);
  };
  setup.loadFinished = [this](bool ok) { EmbeddedWB1DocumentComplete(ok); };
  setup.loadProgress = [this](int percent) { EmbeddedWB1ProgressChange(percent); };
  setup.proxyCredentials = &platform::ProxyCredentialsFor;
  QString error;
  engine_ = MakeEngineView(panel_, setup, &error);
  if (!engine_) {
    // Set before the message box, whose exec runs an event loop: a Navigate arriving meanwhile
    // would otherwise try to start the engine again.
    engineFailed_ = true;
    std::fprintf(stderr, "reelkeep: cannot load the browser module: %s\n", qPrintable(error));
    showMessage_("The web browser cannot be started: " + error);
    return;
  }
  QWidget* view = engine_->widget();
  // height_ may have been set before the view existed, as openAccountPage does by giving the
  // height first and navigating afterwards.
  view->setGeometry(5, 8, 772, height_);
  view->show();
}

// Destroying the engine object also deletes its page, view and profile. Calling this twice does no
// harm, since the second reset finds a null pointer.
void WebController::closeBrowser() { engine_.reset(); }

void WebController::exitCleanup() { closeBrowser(); }

void WebController::EmbeddedWB1DocumentComplete(bool loaded) {
  if (!engine_) return;
  // toHtml answers later, when the browser may already be on another page. The address is
  // therefore taken now and handed over with the HTML, and the form scripts check it again before
  // they act.
  const QUrl url = engine_->url();
  engine_->toHtml([this, url, loaded](const QString& html) {
    flow_.DocumentComplete(url, html, loaded);
    emit documentCompleted(url);
  });
}

void WebController::EmbeddedWB1ProgressChange(int progress) {
  // The engine reports percentages, so with a maximum of 100 a progress of 25 reads "25%
  // loaded...".
  progress_->setText(ProgressText(progress, 100));
}

void WebController::Navigate(const QUrl& url) {
  // After a failed start engine_ stays null and the request is dropped.
  createBrowser();
  if (engine_) engine_->load(url);
}

QUrl WebController::LocationURL() const { return engine_ ? engine_->url() : QUrl(); }

void WebController::SetBrowserHeight(int height) {
  // Kept even without a view, so that createBrowser can apply it.
  height_ = height;
  if (engine_) engine_->widget()->setGeometry(5, 8, 772, height_);
}

void WebController::ShowWebPanel() {
  if (!panel_) return;
  panel_->show();
  panel_->raise();
}

void WebController::RunFormScript(const QString& script) {
  if (engine_) engine_->runJavaScript(script);
}

// Before populate, or once the fields are destroyed, both getters return an empty string, which
// WebFlow treats as not filled in.
QString WebController::UserName() const { return userName_ ? userName_->text() : QString(); }
QString WebController::Password() const { return password_ ? password_->text() : QString(); }

void WebController::ClearAccount() {
  if (userName_) userName_->clear();
  if (password_) password_->clear();
}

}  // namespace web
