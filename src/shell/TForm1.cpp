/*
 * Builds the main window and routes what the user does in it to one controller per mode. The
 * constructor lays out the frame, then the panels and their controllers, then loads folders and
 * settings, each step relying on the one before. Mode buttons go through the switcher, which works
 * on the shared window state and calls back into this class to change panels and reset playback.
 * GO, dropped files and handed-over files reach a controller through controller(), which fills its
 * panel on first use. Options are written back when the close button is used.
 */
#include "shell/TForm1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QSlider>
#include <QSvgRenderer>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "platform/Firewall.h"
#include "platform/Folders.h"
#include "platform/Notifications.h"
#include "platform/Processes.h"
#include "shell/LinkLabel.h"
#include "shell/MessageBoxes.h"
#include "shell/OutputFolderRule.h"
#include "shell/PictureButton.h"
#include "shell/PreviewPanel.h"
#include "shell/TXNetDetect.h"
#include "shell/WorkspaceSetup.h"

// Pictures live in a static library: register them before first use.
static void initShellResources() { Q_INIT_RESOURCE(shell); }

namespace shell {
namespace {

// The number after each colour is the same value with blue in the high byte: 129 * 65536 + 120 *
// 256 + 117 = 8484981.
constexpr QRgb kPanelColour = qRgb(117, 120, 129);   // 8484981
constexpr QRgb kGroupColour = qRgb(88, 88, 98);      // 6445144
constexpr QRgb kEditColour = qRgb(166, 166, 166);    // 10921638
constexpr QRgb kWindowColour = qRgb(220, 220, 220);  // 14474460

// The colours are filled in by place: %1 panel, %2 group, %3 edit. QColor::name() gives the form a
// style sheet takes, so qRgb(117, 120, 129) becomes #757881.
QString windowStyleSheet() {
  return QString(
             "QWidget { font-family: Tahoma, 'DejaVu Sans', sans-serif; font-size: 8pt; }"
             "QFrame#Panel1, QFrame#Panel3, QFrame#Panel4, QFrame#Panel6, QFrame#Panel5,"
             " QWidget#Panel2, QWidget#Panel10 { background: %1; border-radius: 6px; color: white; "
             "}"
             "QGroupBox { background: %2; color: white; border: 1px solid #9aa0b0;"
             " border-radius: 6px; margin-top: 8px; padding-top: 6px; }"
             "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"
             "QLabel { color: white; background: transparent; }"
             "QLineEdit, QComboBox { background: %3; color: black; }"
             "QRadioButton { color: white; background: transparent; }"
             // The style's own indicator is dark on the dark panels: a ring that shows on
             // them, filled with a white dot when chosen.
             "QRadioButton::indicator { width: 10px; height: 10px; border: 1px solid white;"
             " border-radius: 6px; background: %2; }"
             "QRadioButton::indicator:checked { background: qradialgradient(cx: 0.5, cy: 0.5,"
             " radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 white, stop: 0.55 white, stop: 0.65 %2,"
             " stop: 1 %2); }"
             "QRadioButton::indicator:disabled { border-color: #a0a0a0; }"
             "QFrame#Panel9 { background: %2; border: 2px solid #f4c542; border-radius: 4px; }"
             "QLabel#Label3, QLabel#Label4, QLabel#Label69 { color: silver; }"
             // The Download and Convert lists look alike.
             "QTreeView#ListView1, QTreeView#ListViewEx1 { background: %2; color: #c0c0c0; }")
      .arg(QColor(kPanelColour).name(), QColor(kGroupColour).name(), QColor(kEditColour).name());
}

// Set on a child once it has its style sheet, so that later passes of styleChildren don't put the
// sheet in front of it again.
constexpr const char* kStyledProperty = "rkWindowStyled";

// The boxes of all modes share this rectangle inside the 498x300 work area, so they lie on top of
// each other and BringToFront(Mode) picks the visible one.
QGroupBox* makeGroupBox(QWidget* parent, const char* name, const QString& title) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(name);
  box->setGeometry(6, 6, 487, 285);
  return box;
}

// Options panels share one rectangle as well, but in window coordinates: it ends at x = 40 + 609 =
// 649, left of the GO button at 668.
QFrame* makeOptionsPanel(QWidget* parent, const char* name) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setGeometry(40, 432, 609, 105);
  return panel;
}

constexpr const char* kPasswordUnreadableMessage =
    "The stored password of the YouTube account could not be read: the desktop keyring is "
    "locked or not running. The stored password is kept; type it again in the account panel to "
    "replace it.";

}  // namespace

// Each service left empty gets its real implementation here, so a caller can replace just some of
// them. This comes first because FormCreate already queues messages that use showMessage.
TForm1::TForm1(const ControllerFactory& factory, Services services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), services_(std::move(services)) {
  if (!services_.terminate) {
    services_.terminate = [] {
      // _Exit runs no destructors or exit handlers and need not write out buffered C streams,
      // hence the flush before it.
      std::fflush(nullptr);
      std::_Exit(0);
    };
  }
  if (!services_.browseForFolder) {
    services_.browseForFolder = [this](const QString& caption, QString* chosen) {
      const QString dir = QFileDialog::getExistingDirectory(this, caption, workspace_.OutputFolder,
                                                            QFileDialog::ShowDirsOnly);
      // An empty result means the dialog was cancelled; chosen then keeps its old value.
      if (dir.isEmpty()) return false;
      *chosen = dir;
      return true;
    };
  }
  if (!services_.showMessage)
    services_.showMessage = [this](const QString& t) { ShowMessageBox(this, t); };
  if (!services_.startMove) {
    services_.startMove = [this] {
      // windowHandle() is null until the native window exists.
      if (QWindow* w = windowHandle()) w->startSystemMove();
    };
  }

  // Must come before buildFrame, whose buttons name pictures from these resources.
  initShellResources();
  setObjectName("Form1");
  setWindowTitle(kCaption);
  setFixedSize(850, 586);

  // Created with the window's components: the first check starts at once.
  XNetDetect_ = new TXNetDetect(this);
  XNetDetect_->SetEnabled(false);
  XNetDetect_->SetTimeOut(1000);
  XNetDetect_->SetInterval(3000);
  connect(XNetDetect_, &TXNetDetect::OnConnectionStatus, this, &TForm1::XNetDetectConnectionStatus);

  // The order matters: FormCreate fills widgets that the two build steps make. Settings exist only
  // from FormCreate on, so the factory and the web panel's populate, which run inside buildPanels,
  // must not call settings().
  buildFrame();
  buildPanels(factory);
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::buildFrame() {
  auto* minimize = new PictureButton(":/shell/minimize.svg", "Minimize", this);
  minimize->setObjectName("EzRgnBtn3");
  minimize->setGeometry(767, 11, 24, 23);
  connect(minimize, &QAbstractButton::clicked, this, &TForm1::EzRgnBtn1Click);
  auto* close = new PictureButton(":/shell/close.svg", "Close", this);
  close->setObjectName("EzRgnBtn4");
  close->setGeometry(791, 11, 24, 23);
  connect(close, &QAbstractButton::clicked, this, &TForm1::EzRgnBtn2Click);

  struct WebLink {
    const char* name;
    const char* text;
    const char* hint;
    void (TForm1::*slot)();
  };
  int x = 20;
  for (const WebLink& l :
       {WebLink{"Label3", "Upload Video", "Upload Video On YouTube", &TForm1::Label3Click},
        WebLink{"Label4", "Video Search", "Visit Website", &TForm1::Label4Click},
        WebLink{"Label69", "Contact", "Visit Website", &TForm1::Label69Click}}) {
    auto* link = new LinkLabel(l.text, l.hint, this);
    link->setObjectName(l.name);
    // The link must have its final size before its width is used to place the next one: a first
    // link 60 wide at x = 20 puts the second at 20 + 60 + 18 = 98.
    link->adjustSize();
    link->move(x, 7);
    x += link->width() + 18;
    connect(link, &LinkLabel::clicked, this, l.slot);
  }

  struct PanelButton {
    const char* name;
    const char* picture;
    const char* hint;
    int left;
    void (TForm1::*slot)();
  };
  // The left edges are 133 apart: a button width of 128 and a gap of 5.
  for (const PanelButton& b :
       {PanelButton{"EzRgnBtn6", ":/shell/download.svg", "Download", 281, &TForm1::EzRgnBtn6Click},
        PanelButton{"EzRgnBtn8", ":/shell/convert.svg", "Convert", 414, &TForm1::EzRgnBtn8Click},
        PanelButton{"EzRgnBtn9", ":/shell/ringtone.svg", "Ringtone", 547, &TForm1::EzRgnBtn9Click},
        PanelButton{"EzRgnBtn10", ":/shell/edit.svg", "Edit", 680, &TForm1::EzRgnBtn10Click}}) {
    auto* button = new PictureButton(b.picture, b.hint, this);
    button->setObjectName(b.name);
    button->setGeometry(b.left, 62, 128, 51);
    connect(button, &QAbstractButton::clicked, this, b.slot);
  }

  auto* goButton = new PictureButton(":/shell/go.svg", "GO", this);
  goButton->setObjectName("EzRgnBtn11");
  goButton->setGeometry(668, 452, 139, 72);
  connect(goButton, &QAbstractButton::clicked, this, &TForm1::ImageButton1Click);

  preview_ = new PreviewPanel(this);
  preview_->move(33, 123);
}

void TForm1::buildPanels(const ControllerFactory& factory) {
  auto* workArea = new QWidget(this);
  workArea->setObjectName("Panel2");
  workArea->setGeometry(317, 122, 498, 300);

  const struct {
    Mode mode;
    const char* box;
    const char* title;
    const char* options;
  } layout[] = {
      {Mode::Download, "GroupBox2", "Download Video", "Panel1"},
      {Mode::Convert, "GroupBox1", "Convert Video (right click to add file)", "Panel3"},
      {Mode::Ringtone, "GroupBox4", "Make Ringtone From Media File", "Panel4"},
      {Mode::Edit, "GroupBox5", "Edit Video", "Panel6"},
  };
  // The group box belongs to the work area and the options panel directly to the window, so the
  // two have to be shown, hidden and raised separately.
  for (const auto& l : layout) {
    QGroupBox* box = makeGroupBox(workArea, l.box, l.title);
    QFrame* options = makeOptionsPanel(this, l.options);
    // Lets mousePressEvent start a window move from the box's own surface.
    box->setProperty(kMovesWindow, true);
    // controller() looks a mode up here with at(), which throws for a missing entry, so a mode
    // that gets a controller needs its row in the layout table.
    panels_[l.mode] = {box, options};
  }

  // The output-folder button lives on the Download options panel.
  auto* folderButton = new PictureButton(":/shell/folder.svg", "Select output folder",
                                         panels_[Mode::Download].second);
  folderButton->setObjectName("EzRgnBtn18");
  folderButton->setGeometry(570, 44, 31, 33);
  connect(folderButton, &QAbstractButton::clicked, this, &TForm1::EzRgnBtn18Click);

  webPanel_ = new QWidget(this);
  webPanel_->setObjectName("Panel10");
  webPanel_->setGeometry(32, 121, 783, 417);
  webPanel_->setAutoFillBackground(true);
  webPanel_->hide();
  userName_ = new QLineEdit(webPanel_);
  userName_->setObjectName("Edit12");
  password_ = new QLineEdit(webPanel_);
  password_->setObjectName("Edit13");
  password_->setEchoMode(QLineEdit::Password);

  busyNotice_ = new QFrame(this);
  busyNotice_->setObjectName("Panel9");
  busyNotice_->setGeometry(297, 280, 265, 41);
  busyCaption_ = new QLabel(busyNotice_);
  // Three lines of 13 pixels start at 1, 14 and 27 and end at 40, just inside the notice's height
  // of 41.
  busyCaption_->setGeometry(6, 1, 253, 13);
  busyCaption_->setStyleSheet("font-weight: bold;");
  busyLine1_ = new QLabel("Working, please wait...", busyNotice_);
  busyLine1_->setObjectName("Label22");
  busyLine1_->setGeometry(6, 14, 253, 13);
  busyLine2_ = new QLabel("processing file...", busyNotice_);
  busyLine2_->setObjectName("Label23");
  busyLine2_->setGeometry(6, 27, 253, 13);
  // The lines name the file being worked on.
  for (QLabel* line : {busyCaption_, busyLine1_, busyLine2_}) line->setTextFormat(Qt::PlainText);
  busyNotice_->hide();

  // The pass that event() queues would run only when the event loop does, which is too late for
  // the panels built during the start.
  styleChildren();  // before the panels measure their texts
  // Every controller exists from the start (the preview's buttons and the reset steps reach
  // them); a panel's widgets are built when it first comes to the front or something asks for
  // its controller, so the start builds only the panel in front.
  for (const auto& l : layout) {
    // Without a factory the window still works as a frame: controller() returns null and the
    // callers here check for that.
    if (!factory) break;
    if (std::unique_ptr<PanelController> c = factory(l.mode, *this))
      controllers_[l.mode] = std::move(c);
  }
  // The web panel's controller is the one asked for no mode: no panel mode is active while a
  // web page is shown.
  std::unique_ptr<PanelController> web = factory ? factory(Mode::None, *this) : nullptr;
  // The plain pointer stays valid after the move because the map then owns the same object. A
  // controller that is not a WebLinks is dropped at the end of this function, and the web links
  // then do nothing.
  if (auto* links = dynamic_cast<WebLinks*>(web.get())) {
    // Filled here at once, since controller() never populates Mode::None.
    web->populate(webPanel_, nullptr);
    webLinks_ = links;
    controllers_[Mode::None] = std::move(web);
  }
}

// Runs once at the end of the constructor. Folders come first, because the settings path is
// derived from them; settings come next, because the panel brought to the front may ask for them.
void TForm1::FormCreate() {
  platform::FirewallAuthorize();  // nothing to register on Linux; the outcome is not used
  Workspace found = FindWorkspaceFolders();
  workspace_.TempFolder = found.TempFolder;
  setAcceptDrops(true);
  workspace_.OutputFolder = found.OutputFolder;
  workspace_.ToolsFolder = found.ToolsFolder;
  CreateWorkspaceFolders(workspace_);
  LocateTools(workspace_);

  settings_ = std::make_unique<Settings>(SettingsPath(workspace_));
  // The folder just found is only the fallback; a stored one replaces it.
  workspace_.OutputFolder = settings_->OutputFolder(workspace_.OutputFolder);
  preview_->volumeSlider()->setValue(settings_->Volume());
  userName_->setText(settings_->UserName());
  // The flag is kept until exit, where it decides whether the stored password may be overwritten.
  password_->setText(settings_->Password(&passwordUnreadable_));
  if (passwordUnreadable_) {
    // The zero timer fires from the event loop, so the message box does not hold up the
    // constructor.
    QTimer::singleShot(0, this, [this] { services_.showMessage(kPasswordUnreadableMessage); });
  }

  // Builds the Download panel and hides the other three, which are still visible by default.
  BringToFront(Mode::Download);
  // Repeated here although the close button does the same, because closeEvent skips that cleanup.
  RemoveWavWorkFiles(workspace_.TempFolder);
  // The cookies go before anything can start the browser engine; the engine and the automatic
  // login wait until the window has been painted once (loading the engine takes longer than
  // the whole rest of the start).
  if (webLinks_) {
    webLinks_->RemoveSiteCookies();
    autoLoginPending_ = true;
  }

  const QStringList missing = MissingTools(workspace_);
  if (!missing.isEmpty()) {
    // The list is captured by value, as the local one is gone when the timer fires.
    QTimer::singleShot(0, this, [this, missing] {
      services_.showMessage(
          "These programs were not found, so the panels that need them cannot "
          "work:\n\n" +
          missing.join("\n") + "\n\nInstall them with apt-get.");
    });
  }
}

void TForm1::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Show events come again when a hidden or minimised window returns; the flag keeps the mask and
  // the shown() signal to the first.
  if (firstShow_) {
    firstShow_ = false;
    FormShow();
  }
}

void TForm1::FormShow() {
  // The mask cuts the corners to a radius of 15. It is computed once, which is enough because the
  // window's size is fixed.
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, 0, width(), height()), 15, 15);
  setMask(QRegion(shape.toFillPolygon().toPolygon()));
  emit shown();
}

void TForm1::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(kWindowColour));
  // Static, so the picture is parsed at the first paint only, by which time the constructor has
  // registered the resources.
  static QSvgRenderer background(QStringLiteral(":/shell/background.svg"));
  background.render(&p, rect());
  if (autoLoginPending_) {
    // Cleared before queueing, so further paints don't start a second login.
    autoLoginPending_ = false;
    // Queued: the children are painted and the frame reaches the screen first.
    QTimer::singleShot(0, this, [this] {
      if (webLinks_) webLinks_->AutoLogin();
    });
  }
}

void TForm1::closeEvent(QCloseEvent* e) {
  // Any close other than the close button writes nothing and removes nothing.
  e->accept();
}

void TForm1::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Presses that a child ignored arrive here too: only the background and the surfaces that
  // ask for it move the window.
  const QWidget* hit = childAt(e->position().toPoint());
  // No child under the pointer means the bare background. A child counts only if it carries the
  // property itself; its parents are not looked at.
  if (!hit || hit->property(kMovesWindow).toBool()) FormMouseDown();
}

void TForm1::FormMouseDown() { services_.startMove(); }

// The styling is queued because ChildAdded can arrive while the child is still being constructed,
// before it has its object name or a style sheet of its own.
bool TForm1::event(QEvent* e) {
  // Children added later (panels built on demand) get the window's look too.
  if (e->type() == QEvent::ChildAdded)
    QMetaObject::invokeMethod(this, &TForm1::styleChildren, Qt::QueuedConnection);
  return QWidget::event(e);
}

void TForm1::styleChildren() {
  // The style sheet goes on the window's parts, not on the window itself: a dialog parented
  // to the window would inherit it and show white text on a light background.
  static const QString sheet = windowStyleSheet();
  // Direct children are enough, since deeper widgets inherit the sheet from them.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow() || child->property(kStyledProperty).toBool()) continue;
    child->setProperty(kStyledProperty, true);
    // The child's own rules go last, so they win over shared rules of equal weight.
    child->setStyleSheet(sheet + child->styleSheet());
  }
}

void TForm1::dragEnterEvent(QDragEnterEvent* e) {
  // Any URL is let in here; dropEvent then keeps the local files.
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

// Drops go to the Convert controller whichever panel is in front, and build its widgets if needed.
// The list can be empty, for instance when only web addresses were dropped, so filesDropped has to
// accept that.
void TForm1::dropEvent(QDropEvent* e) {
  QStringList paths;
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  e->acceptProposedAction();
  if (PanelController* c = controller(Mode::Convert)) c->filesDropped(paths);
}

PanelController* TForm1::controller(Mode mode) {
  auto it = controllers_.find(mode);
  if (it == controllers_.end()) return nullptr;
  // insert() reports true only the first time, and the mode is marked before populate runs. A
  // populate that asks for its own controller therefore gets it back without starting over.
  if (mode != Mode::None && built_.insert(mode).second) {
    const auto& [box, options] = panels_.at(mode);
    it->second->populate(box, options);
  }
  return it->second.get();
}

// Only looks, whereas controller() would build the panel. The web panel always counts as built.
bool TForm1::panelBuilt(Mode mode) const { return mode == Mode::None || built_.count(mode) > 0; }

void TForm1::workFinished(const QString& summary, const QString& body, const QString& path) {
  // The user who is looking at the window needs no notice.
  if (isActiveWindow()) return;
  // Created on first need and parented to the window, which deletes it.
  if (!notifications_)
    notifications_ = new platform::DBusNotifications(QStringLiteral("org.reelkeep.Reelkeep"), this);
  notifications_->Notify(summary, body, path);
}

// Switches modes the way a click on the mode button would, so the same refusals apply. Download or
// None as target works only if already active. The result is true only when the target's
// controller took the file.
bool TForm1::handOff(Mode target, const QString& path) {
  if (state_.ActiveMode != target) {
    switch (target) {
      case Mode::Convert:
        EzRgnBtn8Click();
        break;
      case Mode::Ringtone:
        EzRgnBtn9Click();
        break;
      case Mode::Edit:
        EzRgnBtn10Click();
        break;
      default:
        return false;
    }
  }
  // A refused switch (a conversion or a transfer holds it) refuses the file too.
  if (state_.ActiveMode != target) return false;
  PanelController* c = controller(target);
  return c && c->takeFile(path);
}

// These slots do no more than ask the switcher, which may refuse and leave ActiveMode as it was;
// handOff relies on that.
void TForm1::EzRgnBtn6Click() { switcher_.SwitchToDownload(); }
void TForm1::EzRgnBtn8Click() { switcher_.SwitchToConvert(); }
void TForm1::EzRgnBtn9Click() { switcher_.SwitchToRingtone(); }
void TForm1::EzRgnBtn10Click() { switcher_.SwitchToEdit(); }

void TForm1::ImageButton1Click() {
  const Mode target = switcher_.GoTarget();
  if (target == Mode::None) return;
  if (PanelController* c = controller(target)) c->go();
}

void TForm1::EzRgnBtn18Click() {
  // The folder must not change while a download or conversion is running.
  if (state_.DownloadBusy || state_.ConversionBusy) return;
  QString chosen;
  if (!services_.browseForFolder("Select Output Folder", &chosen)) return;
  // The system folder check sees the converted value, the same one that is stored, and not the raw
  // choice of the dialog.
  const QString value = OutputFolderValue(chosen);
  if (IsSystemFolder(value)) {
    services_.showMessage(kSystemFolderMessage);
    return;  // the old folder stays in force
  }
  // The workspace copy takes effect at once; the settings copy is for the next start.
  workspace_.OutputFolder = value;
  settings_->SetOutputFolder(value);
}

void TForm1::Label3Click() {
  if (webLinks_) webLinks_->Label3Click();
}
void TForm1::Label4Click() {
  if (webLinks_) webLinks_->Label4Click();
}
void TForm1::Label69Click() {
  if (webLinks_) webLinks_->Label69Click();
}

void TForm1::EzRgnBtn1Click() { showMinimized(); }

// The one exit that saves. The default terminate never returns and runs no destructors, so
// whatever has to be stored or removed must be done before it.
void TForm1::EzRgnBtn2Click() {
  // No work folder: never the current folder's files.
  if (!workspace_.TempFolder.isEmpty()) {
    // The name is appended directly, so TempFolder must end with a separator. With an empty folder
    // this would be a plain "open.bat", looked up in the current folder.
    QFile::remove(workspace_.TempFolder + "open.bat");
    QFile::remove(workspace_.TempFolder + "duration_time.txt");
  }
  // Reaches controllers whose panels were never populated too, so exitCleanup must not count on
  // its widgets.
  for (auto& [mode, c] : controllers_) c->exitCleanup();
  settings_->SetVolume(preview_->volumeSlider()->value());
  settings_->SetOutputFolder(workspace_.OutputFolder);
  settings_->SetUserName(userName_->text());
  // A stored password that could not be opened is kept unless the user typed a new one.
  if (!passwordUnreadable_ || password_->isModified()) settings_->SetPassword(password_->text());
  RemoveWavWorkFiles(workspace_.TempFolder);
  // Ending this process does not end a separate helper program, so it is dealt with first.
  platform::KillProcessByName(workspace_.CoreExePath);
  services_.terminate();
}

void TForm1::XNetDetectConnectionStatus(bool) { state_.Connected = true; }

void TForm1::BringToFront() {
  // Calling show() alone would leave a minimised window minimised.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void TForm1::showBusyNotice(const QString& caption, const QString& line1, const QString& line2) {
  busyCaption_->setText(caption);
  busyLine1_->setText(line1);
  busyLine2_->setText(line2);
  busyNotice_->show();
  busyNotice_->raise();
  // Paints immediately instead of waiting for the event loop, so the notice appears even if the
  // caller goes straight into blocking work.
  busyNotice_->repaint();
}

void TForm1::hideBusyNotice() { busyNotice_->hide(); }

void TForm1::HideWebPanel() { webPanel_->hide(); }

// Called by the switcher and once at the start. A mode without a panel, such as None, changes
// nothing. The widgets are built before they become visible, and then only the pair of this mode
// stays shown.
void TForm1::BringToFront(Mode mode) {
  auto it = panels_.find(mode);
  if (it == panels_.end()) return;
  controller(mode);  // builds the panel the first time
  for (auto& [m, p] : panels_) {
    p.first->setVisible(m == mode);
    p.second->setVisible(m == mode);
  }
  it->second.first->raise();
  it->second.second->raise();
}

// Like the other resets below, this walks controllers_ directly, so it builds no panel and may
// reach a controller that has no widgets yet. Controllers without ResetHooks are passed over.
void TForm1::StopPreview() {
  for (auto& [mode, c] : controllers_)
    if (auto* h = dynamic_cast<ResetHooks*>(c.get())) h->StopPreview();
}

void TForm1::StopRingtone() {
  for (auto& [mode, c] : controllers_)
    if (auto* h = dynamic_cast<ResetHooks*>(c.get())) h->StopRingtone();
}

void TForm1::ClearWaveform() {
  for (auto& [mode, c] : controllers_)
    if (auto* h = dynamic_cast<ResetHooks*>(c.get())) h->ClearWaveform();
}

void TForm1::ZeroSliders() {
  // The position bar belongs to the shared preview, so it is reset here before the controllers
  // zero their own. The volume slider is left alone.
  preview_->positionBar()->setValue(0);
  for (auto& [mode, c] : controllers_)
    if (auto* h = dynamic_cast<ResetHooks*>(c.get())) h->ZeroSliders();
}

}  // namespace shell
