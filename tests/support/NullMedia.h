#pragma once
// Playback with no picture and no sound device, for tests that need the player's logic only.
#include "media/MediaView.h"

namespace rktest {

inline void UseNullMedia() {
  media::MediaView::Config config;
  config.mode = media::MediaView::Mode::NullVideo;
  config.nullAudio = true;
  media::MediaView::setDefaultConfig(config);
}

}  // namespace rktest
