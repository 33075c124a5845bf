#pragma once
// Records what the playlist asks of the player window.
#include <QString>
#include <QStringList>

#include "player/playlist/PlayerHost.h"

class FakePlayerHost : public playlist::PlayerHost {
 public:
  QString current;
  QStringList calls;  // "stop", "open <path> <single>", "play <path>", "leave"

  QString CurrentMedia() const override { return current; }
  void SetCurrentMedia(const QString& path) override { current = path; }
  void Stop() override { calls << "stop"; }
  void OpenAndPlay(const QString& path, bool single) override {
    current = path;
    calls << QString("open %1 %2").arg(path).arg(single ? 1 : 0);
  }
  void PlayFromPlaylist(const QString& path) override {
    current = path;
    calls << "play " + path;
  }
  void LeaveFullScreenIfMaximized() override { calls << "leave"; }
  QStringList SupportedExtensions() const override {
    return {".avi", ".mp3", ".wav", ".flv", ".mp4",  ".mpeg", ".mpg", ".wmv", ".wma",
            ".3gp", ".vob", ".mov", ".mkv", ".rmvb", ".aac",  ".rm",  ".m4a"};
  }
};
