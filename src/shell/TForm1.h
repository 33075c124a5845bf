#pragma once
// The main window: a borderless 850x586 frame with four panels, the shared preview, the GO button
// and the web panel. It composes one PanelController per panel and forwards to them.
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "shell/MessageBoxes.h"
#include "shell/ModeSwitcher.h"
#include "shell/PanelController.h"
#include "shell/Settings.h"
#include "shell/WebLinks.h"
#include "shell/WindowState.h"
#include "shell/Workspace.h"

namespace platform {
class Notifications;
}

class QGroupBox;
class QLabel;
class QLineEdit;
class QFrame;

namespace shell {

class PictureButton;
class PreviewPanel;
class TXNetDetect;

class TForm1 : public QWidget, public PanelHost, private PanelView, private ResetHooks {
  Q_OBJECT
 public:
  // Makes the controller of one panel; may return null for a panel that has none yet.
  using ControllerFactory = std::function<std::unique_ptr<PanelController>(Mode, PanelHost&)>;

  // What tests substitute.
  struct Services {
    std::function<void()> terminate;  // ends the process at once, code 0
    std::function<bool(const QString& caption, QString* chosen)> browseForFolder;
    std::function<void(const QString& text)> showMessage;  // OK-only message box
    std::function<void()> startMove;  // the window follows the mouse until the button is up
  };

  explicit TForm1(const ControllerFactory& factory, Services services = {},
                  QWidget* parent = nullptr);
  ~TForm1() override;

  // PanelHost
  WindowState& state() override { return state_; }
  Workspace& workspace() override { return workspace_; }
  Settings& settings() override { return *settings_; }
  QWidget* window() override { return this; }
  void switchToDownload() override { EzRgnBtn6Click(); }
  void showBusyNotice(const QString& caption, const QString& line1, const QString& line2) override;
  void hideBusyNotice() override;
  PreviewPanel* preview() override { return preview_; }
  ResetHooks& resetHooks() override { return *this; }
  bool handOff(Mode target, const QString& path) override;
  void workFinished(const QString& summary, const QString& body, const QString& path) override;

  // The controller of a panel (Mode::None: the web panel's), its widgets built first if this
  // is the first time anything needs them.
  PanelController* controller(Mode mode);
  // Whether a panel's widgets have been built (they are, once it was in front).
  bool panelBuilt(Mode mode) const;
  PreviewPanel* previewPanel() const { return preview_; }
  QWidget* webPanel() const { return webPanel_; }
  static constexpr const char* kCaption = kProgramCaption;

 public slots:
  void EzRgnBtn6Click();     // Download
  void EzRgnBtn8Click();     // Convert
  void EzRgnBtn9Click();     // Ringtone
  void EzRgnBtn10Click();    // Edit
  void ImageButton1Click();  // GO
  void EzRgnBtn18Click();    // output folder
  void Label3Click();        // "Upload Video"
  void Label4Click();        // "Video Search"
  void Label69Click();       // "Contact"
  void EzRgnBtn1Click();     // minimise
  void EzRgnBtn2Click();     // exit through the close button
  void XNetDetectConnectionStatus(bool isConnected);
  // Restores and raises the window (a second start asked for it).
  void BringToFront();

 signals:
  // The window was shown for the first time (the start-up benchmark waits for it).
  void shown();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void FormCreate();
  void FormShow();
  void buildFrame();
  void buildPanels(const ControllerFactory& factory);
  void FormMouseDown();
  void styleChildren();

  // PanelView
  void HideWebPanel() override;
  void BringToFront(Mode mode) override;
  // ResetHooks: forwarded to the panels that implement them.
  void StopPreview() override;
  void StopRingtone() override;
  void ClearWaveform() override;
  void ZeroSliders() override;

  Services services_;
  WindowState state_;
  Workspace workspace_;
  std::unique_ptr<Settings> settings_;
  ModeSwitcher switcher_{state_, *this, *this};
  TXNetDetect* XNetDetect_ = nullptr;
  std::map<Mode, std::unique_ptr<PanelController>> controllers_;
  platform::Notifications* notifications_ = nullptr;       // made at the first notice
  std::map<Mode, std::pair<QGroupBox*, QFrame*>> panels_;  // group box and options panel
  std::set<Mode> built_;  // panels whose controllers have populated them
  PreviewPanel* preview_ = nullptr;
  QWidget* webPanel_ = nullptr;
  WebLinks* webLinks_ = nullptr;   // the web panel's controller, when there is one
  QLineEdit* userName_ = nullptr;  // Edit12
  QLineEdit* password_ = nullptr;  // Edit13
  QFrame* busyNotice_ = nullptr;   // Panel9
  QLabel* busyCaption_ = nullptr;
  QLabel* busyLine1_ = nullptr;  // Label22
  QLabel* busyLine2_ = nullptr;  // Label23
  bool firstShow_ = true;
  bool autoLoginPending_ = false;    // started after the first paint
  bool passwordUnreadable_ = false;  // the stored password could not be opened
};

}  // namespace shell
