#pragma once
// Panel switching with its guards and reset sequences, and where GO goes; no widgets.
#include "shell/WindowState.h"

namespace shell {

// What the reset sequences ask of the preview and ringtone panels.
class ResetHooks {
 public:
  virtual ~ResetHooks() = default;
  virtual void StopPreview() = 0;    // the preview's Stop command
  virtual void StopRingtone() = 0;   // the ringtone preview's Stop command
  virtual void ClearWaveform() = 0;  // the ringtone waveform
  // Sets the preview and ringtone sliders and meters to 0 and the ringtone time to "00:00 / 00:00".
  virtual void ZeroSliders() = 0;
};

// What the switches do to the window's panels.
class PanelView {
 public:
  virtual ~PanelView() = default;
  virtual void HideWebPanel() = 0;
  // Brings the mode's group box and options panel to the front.
  virtual void BringToFront(Mode mode) = 0;
};

class ModeSwitcher {
 public:
  ModeSwitcher(WindowState& state, PanelView& view, ResetHooks& hooks)
      : state_(state), view_(view), hooks_(hooks) {}

  // The four panel buttons. Each returns false when refused (nothing happened).
  bool SwitchToDownload();
  bool SwitchToConvert();
  bool SwitchToRingtone();
  bool SwitchToEdit();

  void RingtoneUnload();
  void MediaReset();

  // The panel whose GO action runs now; Mode::None when GO does nothing.
  Mode GoTarget() const;

 private:
  bool webPageShown() const {
    return state_.AccountPageShown || state_.SearchPageShown || state_.ContactPageShown;
  }

  WindowState& state_;
  PanelView& view_;
  ResetHooks& hooks_;
};

}  // namespace shell
