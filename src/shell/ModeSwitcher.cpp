/*
 * Moves the window between its four modes, refusing while busy work forbids it and otherwise
 * resetting media state through the hooks. A switch checks its guards before touching anything, so
 * a refusal leaves state and view unchanged. The state, view and hooks are references that must
 * outlive the switcher.
 */
#include "shell/ModeSwitcher.h"

namespace shell {

void ModeSwitcher::RingtoneUnload() {
  hooks_.StopRingtone();
  state_.CurrentFile.clear();
  hooks_.ClearWaveform();
  hooks_.ZeroSliders();
}

void ModeSwitcher::MediaReset() {
  state_.CurrentFile.clear();
  hooks_.StopPreview();
  hooks_.StopRingtone();
  state_.CurrentFile.clear();
  hooks_.ClearWaveform();
  hooks_.ZeroSliders();
}

bool ModeSwitcher::SwitchToDownload() {
  if (state_.ConversionBusy) return false;
  // A running download blocks this switch unless a web page is shown, so the user can return from
  // that page to the download panel.
  if (state_.DownloadBusy && !webPageShown()) return false;
  // Coming back from a web page, the ringtone source is not unloaded first.
  if (!webPageShown() && state_.ActiveMode == Mode::Ringtone) RingtoneUnload();
  view_.HideWebPanel();
  MediaReset();
  view_.BringToFront(Mode::Download);
  state_.ActiveMode = Mode::Download;
  return true;
}

bool ModeSwitcher::SwitchToConvert() {
  if (state_.DownloadBusy || state_.ConversionBusy) return false;
  if (state_.ActiveMode == Mode::Ringtone) RingtoneUnload();
  view_.HideWebPanel();
  MediaReset();
  view_.BringToFront(Mode::Convert);
  state_.ActiveMode = Mode::Convert;
  return true;
}

bool ModeSwitcher::SwitchToRingtone() {
  // Choosing the ringtone panel while it is already active is refused, which keeps its loaded file
  // from being reset.
  if (state_.ActiveMode == Mode::Ringtone || state_.DownloadBusy || state_.ConversionBusy)
    return false;
  view_.HideWebPanel();
  view_.BringToFront(Mode::Ringtone);
  state_.ActiveMode = Mode::Ringtone;
  MediaReset();
  return true;
}

bool ModeSwitcher::SwitchToEdit() {
  if (state_.DownloadBusy || state_.ConversionBusy) return false;
  // Unlike the other switches, this one never runs MediaReset: the current file and preview are
  // left alone unless the ringtone panel is being left.
  if (state_.ActiveMode == Mode::Ringtone) {
    view_.HideWebPanel();
    RingtoneUnload();
  }
  view_.HideWebPanel();
  view_.BringToFront(Mode::Edit);
  state_.ActiveMode = Mode::Edit;
  return true;
}

Mode ModeSwitcher::GoTarget() const {
  if (state_.ConversionBusy) return Mode::None;
  // Only Download needs a connection; the other modes run GO offline too.
  if (state_.ActiveMode == Mode::Download && !state_.Connected) return Mode::None;
  return state_.ActiveMode;
}

}  // namespace shell
