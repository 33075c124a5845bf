#pragma once
// The main program's message boxes: one title throughout, and the desktop's own look (the main
// window's colours stay in the main window).
#include <QString>

class QWidget;

namespace shell {

// The program's title, also the caption of every message box.
inline constexpr const char* kProgramCaption = "The Reelkeep - Video Downloader & Converter";

// The application's name and icon. No display name is set: the platform would add it to every
// window title, so that no title would read as given.
void SetProgramIdentity();

// An information box with one OK button, modal over `parent`. The texts of both boxes are plain
// text: they carry file names and titles.
void ShowMessageBox(QWidget* parent, const QString& text);
// A Yes/No question, No by default; true for Yes.
bool AskYesNo(QWidget* parent, const QString& text);

}  // namespace shell
