#pragma once
// State the main window owns for the life of the process and that the panels share.
#include <QString>

namespace shell {

enum class Mode { None, Download, Convert, Ringtone, Edit };

struct WindowState {
  Mode ActiveMode = Mode::Download;  // None while a web page is shown
  bool DownloadBusy = false;         // a transfer runs
  bool ConversionBusy = false;       // a Convert batch runs
  bool Connected = false;            // the first connection check has reported
  bool LoggedIn = false;
  bool AccountPageShown = false;
  bool SearchPageShown = false;
  bool ContactPageShown = false;
  QString CurrentFile;  // the media file open in the preview (or the ringtone source)
};

}  // namespace shell
