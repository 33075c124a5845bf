#pragma once
// The contract between the main window and the controller of one panel. The window composes one
// controller per panel; each owns its panel's state and widgets.
#include <QObject>
#include <QStringList>

#include "shell/WindowState.h"
#include "shell/Workspace.h"

class QWidget;

namespace shell {

class PreviewPanel;
class ResetHooks;
class Settings;

// A widget with this property set to true moves the main window when the left button is pressed
// on it (the group boxes; a panel sets it on its waveform image). Such a widget must leave the
// press unhandled so that it reaches the window.
inline constexpr const char* kMovesWindow = "movesWindow";

// What the main window offers to its panels.
class PanelHost {
 public:
  virtual ~PanelHost() = default;
  virtual WindowState& state() = 0;
  virtual Workspace& workspace() = 0;
  virtual Settings& settings() = 0;
  // Parent for message boxes and dialogs.
  virtual QWidget* window() = 0;
  // The panel switch to Download (also made by the transfer queue).
  virtual void switchToDownload() = 0;
  // The busy notice Panel9: caption, Label22, Label23.
  virtual void showBusyNotice(const QString& caption, const QString& line1,
                              const QString& line2) = 0;
  virtual void hideBusyNotice() = 0;
  // The preview player Panel5, shared by all modes (its controls, volume and mute).
  virtual PreviewPanel* preview() = 0;
  // The reset sequences' steps (preview Stop, ringtone Stop, waveform, sliders), forwarded to
  // whichever controllers implement them.
  virtual ResetHooks& resetHooks() = 0;
  // Hands a finished file to the Convert, Edit or Ringtone panel: the window's own panel switch
  // (with its guards) brings that panel up, then the panel takes the file as its own Add File,
  // Play or Select File would. False when the switch or the panel refused.
  // Long work ended (a download, a conversion batch, a merge, a ringtone export): when the
  // window is not the active one, a desktop notification says so. `path` is the file or folder
  // the work left, for the notification's "Play" and "Show in Folder".
  virtual void workFinished(const QString& summary, const QString& body, const QString& path) {
    Q_UNUSED(summary);
    Q_UNUSED(body);
    Q_UNUSED(path);
  }
  virtual bool handOff(Mode target, const QString& path) {
    Q_UNUSED(target);
    Q_UNUSED(path);
    return false;
  }
};

class PanelController : public QObject {
  Q_OBJECT
 public:
  explicit PanelController(PanelHost& host, QObject* parent = nullptr)
      : QObject(parent), host_(host) {}

  // Builds the panel's widgets into its group box of the work area and its options panel.
  virtual void populate(QWidget* workArea, QWidget* optionsPanel) = 0;
  // GO while this panel is active (the window has checked ConversionBusy already).
  virtual void go() = 0;
  // Files dropped on the main window.
  virtual void filesDropped(const QStringList& paths) { Q_UNUSED(paths); }
  // A file handed on from another panel (PanelHost::handOff), this panel being active. False
  // when the panel refused it, as its own controls would.
  virtual bool takeFile(const QString& path) {
    Q_UNUSED(path);
    return false;
  }
  // Exit through the close button: stop what runs, before the settings are written.
  virtual void exitCleanup() {}

 protected:
  PanelHost& host_;
};

}  // namespace shell
