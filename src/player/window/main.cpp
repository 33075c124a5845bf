// rkplayer: one player per user; later starts hand their files to the running one.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <clocale>

#include "platform/Folders.h"
#include "player/playlist/PlaylistController.h"
#include "player/playlist/TfrmPlaylist.h"
#include "player/startup/AssociateWithFiles.h"
#include "player/startup/DataFolder.h"
#include "player/startup/PlayerSettings.h"
#include "player/startup/SingleInstance.h"
#include "player/startup/Subtitles.h"
#include "player/window/PlayerTexts.h"
#include "player/window/TfrmPlova.h"

namespace {

// Files named relative to this process's folder mean nothing to the running instance.
QStringList absoluteParameters(const QStringList& args) {
  QStringList out;
  for (const QString& a : args) {
    const QFileInfo info(a);
    out << (info.isRelative() && info.exists() ? info.absoluteFilePath() : a);
  }
  return out;
}

void reportWriteFailure(QWidget* parent, const QString& path) {
  QMessageBox::critical(
      parent, QString::fromLatin1(player::kApplicationTitle),
      QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
}

}  // namespace

int main(int argc, char** argv) {
  // The video view shares its OpenGL context; mpv needs the C numeric locale.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  app.setApplicationName(QStringLiteral("rkplayer"));
  app.setApplicationDisplayName(QString::fromLatin1(player::kApplicationTitle));
  app.setQuitOnLastWindowClosed(false);

  const QStringList params = absoluteParameters(app.arguments().mid(1));
  startup::SingleInstance instance;
  try {
    if (instance.AlreadyRunning(startup::kPlayerWindowClass, true, params)) return 0;
  } catch (const startup::SharedMemError& error) {
    QMessageBox::critical(nullptr, QString::fromLatin1(player::kApplicationTitle),
                          QString::fromUtf8(error.what()));
    return 1;
  }

  // Main window creation.
  const QString dataFolder = startup::DataFolder();
  startup::EnsureDataFolder(dataFolder);
  startup::PlayerSettings settings = startup::PlayerSettings::InFolder(dataFolder);
  player::TfrmPlova window;
  for (const QString& p : params) window.HandleParameter(p);
  if (!startup::WriteSubtitleFiles(dataFolder)) reportWriteFailure(nullptr, dataFolder);
  if (!params.isEmpty() && player::IsSupportedFile(params.first())) {
    window.SetEdit2(platform::ShortPath(params.first()));
    if (QFileInfo::exists(window.Edit2())) window.OpenAndPlay(window.Edit2(), true);
  }

  // The playlist window, created after the main window.
  playlist::PlaylistController playlist(window, dataFolder);
  playlist::TfrmPlaylist playlistWindow(playlist);
  playlist.Create(settings.Position());

  player::TfrmPlova::Hooks hooks;
  hooks.playlist = &playlist;
  hooks.showPlaylist = [&playlistWindow] {
    playlistWindow.show();
    playlistWindow.raise();
    playlistWindow.activateWindow();
  };
  hooks.associate = [&window] { startup::AssociateWithFiles1Click(&window); };
  hooks.subtitleToggled = [&window, &settings, dataFolder](bool ticked) {
    if (!startup::SubtitleToggle(ticked, dataFolder)) reportWriteFailure(&window, settings.path());
  };
  hooks.subAutoForLoad = [] { return startup::SubAutoForLoad(); };
  hooks.closeQuery = [&] {
    if (!settings.SetVolume(window.VolumePosition()) ||
        !settings.SetPosition(playlist.SelectedIndex())) {
      reportWriteFailure(&window, settings.path());
      return false;
    }
    if (!playlist.SaveDefault()) {
      reportWriteFailure(&window, playlist.DefaultListPath());
      return false;
    }
    startup::RemoveSubtitleFiles(dataFolder);
    return true;
  };
  window.setHooks(hooks);

  // First show: the volume and the subtitle choice come from the settings file.
  QObject::connect(&window, &player::TfrmPlova::firstShown, &window, [&] {
    window.SetVolumePosition(settings.Volume());
    window.SetSubtitlesTicked(settings.ShowSubtitles());
  });
  instance.SetOnParameter(startup::kPlayerWindowClass,
                          [&window](const QString& p) { window.HandleParameter(p); });

  window.show();
  return app.exec();
}
