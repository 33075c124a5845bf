#pragma once
// A stand-in for the main window as its panel controllers see it: the shared state, folders,
// settings, a window for dialogs, the preview panel and recorded reset steps and busy notices.
// Header-only so that only tests with widgets pull in the preview panel.
#include <QStringList>
#include <QWidget>

#include "shell/ModeSwitcher.h"
#include "shell/PanelController.h"
#include "shell/PreviewPanel.h"
#include "shell/Settings.h"
#include "support/RkTest.h"

namespace rktest {

class FakePanelHost : public shell::PanelHost, public shell::ResetHooks {
 public:
  explicit FakePanelHost(const QString& iniPath = homeDir() + "/reelkeep.ini")
      : settingsFile(iniPath) {}

  shell::WindowState st;
  shell::Workspace ws;
  shell::Settings settingsFile;
  QWidget mainWindow;
  shell::PreviewPanel previewPanel{&mainWindow};
  int switches = 0;
  QStringList resets;       // reset steps in the order they were asked for
  QStringList busyNotices;  // captions of the busy notices shown
  bool busyShown = false;

  shell::WindowState& state() override { return st; }
  shell::Workspace& workspace() override { return ws; }
  shell::Settings& settings() override { return settingsFile; }
  QWidget* window() override { return &mainWindow; }
  // The window's Download switch with its guards.
  void switchToDownload() override {
    ++switches;
    const bool webPage = st.AccountPageShown || st.SearchPageShown || st.ContactPageShown;
    if (st.ConversionBusy || (st.DownloadBusy && !webPage)) return;
    st.ActiveMode = shell::Mode::Download;
  }
  void showBusyNotice(const QString& caption, const QString&, const QString&) override {
    busyNotices << caption;
    busyShown = true;
  }
  void hideBusyNotice() override { busyShown = false; }
  shell::PreviewPanel* preview() override { return &previewPanel; }
  shell::ResetHooks& resetHooks() override { return *this; }

  void StopPreview() override { resets << "StopPreview"; }
  void StopRingtone() override { resets << "StopRingtone"; }
  void ClearWaveform() override { resets << "ClearWaveform"; }
  void ZeroSliders() override { resets << "ZeroSliders"; }
};

}  // namespace rktest
