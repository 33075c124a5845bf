/*
 * Builds the main window, the playlist controller and the playlist window in dependency order,
 * then joins them through hooks that capture this object. Settings are read at start-up and at the
 * first show, and are written back in CloseQuery(). The subtitle files exist from construction
 * until a close succeeds.
 */
#include "player/window/PlayerProgram.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/Folders.h"
#include "player/playlist/PlaylistController.h"
#include "player/playlist/TfrmPlaylist.h"
#include "player/startup/AssociateWithFiles.h"
#include "player/startup/DataFolder.h"
#include "player/startup/Subtitles.h"
#include "player/window/PlayerTexts.h"
#include "player/window/TfrmPlova.h"
#include "shell/PlainMessageBox.h"

namespace player {

namespace {
void reportWriteFailure(QWidget* parent, const QString& path) {
  shell::PlainMessageBox(
      parent, QMessageBox::Critical, QString::fromLatin1(kApplicationTitle),
      QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
}
}  // namespace

void SetUpApplication() {
  QApplication::setApplicationName(QStringLiteral("rkplayer"));
  // Closing or hiding the last window does not end the event loop; the program needs an explicit
  // quit.
  QApplication::setQuitOnLastWindowClosed(false);
}

PlayerProgram::PlayerProgram(const QStringList& params, const QString& dataFolder)
    : dataFolder_(dataFolder), settings_(startup::PlayerSettings::InFolder(dataFolder)) {
  // Main window creation.
  startup::EnsureDataFolder(dataFolder_);
  window_ = std::make_unique<TfrmPlova>();
  for (const QString& p : params) window_->HandleParameter(p);
  // A failure is shown but start-up goes on. The box has no parent because the main window is not
  // visible yet.
  if (!startup::WriteSubtitleFiles(dataFolder_)) reportWriteFailure(nullptr, dataFolder_);
  // first() needs a non-empty list, hence the order of the tests. Only the extension is checked
  // here; whether the file exists is tested on Edit2 before playing.
  if (!params.isEmpty() && IsSupportedFile(params.first())) {
    window_->SetEdit2(platform::ShortPath(params.first()));
    if (IsPlayableFile(window_->Edit2())) window_->OpenAndPlay(window_->Edit2(), true);
  }

  // The playlist window, created after the main window.
  playlist_ = std::make_unique<playlist::PlaylistController>(*window_, dataFolder_);
  playlistWindow_ = std::make_unique<playlist::TfrmPlaylist>(*playlist_);
  // Starts from the index that CloseQuery() stored as the playlist position.
  playlist_->Create(settings_.Position());

  TfrmPlova::Hooks hooks;
  hooks.playlist = playlist_.get();
  hooks.showPlaylist = [this] {
    playlistWindow_->show();
    playlistWindow_->raise();
    playlistWindow_->activateWindow();
  };
  hooks.associate = [this] { startup::AssociateWithFiles1Click(window_.get()); };
  hooks.subtitleToggled = [this](bool ticked) {
    if (!startup::SubtitleToggle(ticked, dataFolder_))
      reportWriteFailure(window_.get(), settings_.path());
  };
  // Uses the same default settings path as the toggle above, so both meet in one INI file.
  hooks.subAutoForLoad = [] { return startup::SubAutoForLoad(); };
  hooks.closeQuery = [this] { return CloseQuery(); };
  window_->setHooks(hooks);

  // First show: the volume and the subtitle choice come from the settings file.
  QObject::connect(window_.get(), &TfrmPlova::firstShown, window_.get(), [this] {
    window_->SetVolumePosition(settings_.Volume());
    window_->SetSubtitlesTicked(settings_.ShowSubtitles());
  });
}

PlayerProgram::~PlayerProgram() {
  // The playlist refers to the main window: it goes first.
  playlistWindow_.reset();
  // Reset after playlistWindow_, which was constructed on this controller.
  playlist_.reset();
  window_.reset();
}

void PlayerProgram::show() { window_->show(); }

bool PlayerProgram::CloseQuery() {
  // The first failed write ends the chain: if the volume cannot be stored, the position is not
  // tried.
  if (!settings_.SetVolume(window_->VolumePosition()) ||
      !settings_.SetPosition(playlist_->SelectedIndex())) {
    reportWriteFailure(window_.get(), settings_.path());
    return false;
  }
  if (!playlist_->SaveDefault()) {
    reportWriteFailure(window_.get(), playlist_->DefaultListPath());
    return false;
  }
  // Comes last so that a refused close leaves the files in place for further subtitle toggles.
  startup::RemoveSubtitleFiles(dataFolder_);
  return true;
}

}  // namespace player
