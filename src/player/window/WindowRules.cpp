/*
 * Calculates window geometry, control positions, volume and seek values and the step after the end
 * of a file. The functions keep no state: results depend on the arguments alone, and ToggleMute
 * writes the remembered volume through its pointer.
 */
#include "player/window/WindowRules.h"

#include <algorithm>
#include <cmath>

namespace player {

std::optional<QRect> IdleGeometry(const QRect& window, bool maximized, const QSize& screen,
                                  const QSize& normal) {
  if (!maximized && window.width() != screen.width() && window.height() != screen.height())
    return std::nullopt;
  // A 1920 x 1080 screen and a normal size of 718 x 556 give left 960 - 359 = 601 and top 540 -
  // 278 = 262.
  const int left = screen.width() / 2 - normal.width() / 2;
  const int top = screen.height() / 2 - normal.height() / 2;
  return QRect(left, top, normal.width(), normal.height());
}

std::optional<EnlargeResult> EnlargeOrRestore(const QRect& window, const QSize& screen,
                                              const QRect& workArea, const QRect& restore,
                                              bool enlarged) {
  // Tested before enlarging, so a window already enlarged is not saved as its own restore
  // geometry.
  if (enlarged || window.width() == screen.width() || window.height() == screen.height())
    return EnlargeResult{restore, std::nullopt, false};
  if (window.width() < screen.width()) return EnlargeResult{workArea, window, true};
  return std::nullopt;
}

ControlBarLayout LayoutControlBar(int w, int clockWidth) {
  constexpr int trackBar = 67, mute = 19, fullScreen = 40, progressLeft = 8;
  return ControlBarLayout{
      w - trackBar - 5,
      w - mute - trackBar - 6,
      w - fullScreen - 5,
      w - 2 * fullScreen - 5,
      w - 2 * fullScreen - clockWidth - 10,
      w - progressLeft - 105,
  };
}

int VolumeAtPointer(int x, int width) {
  if (width <= 0) return 0;
  // The product is 64-bit because x * 10000 can overflow an int. For x = 30 in a width of 67,
  // 300000 / 67 gives 4477; a release outside the bar is clamped.
  const int v = static_cast<int>(static_cast<qint64>(x) * kVolumeMax / width);
  return std::clamp(v, 0, kVolumeMax);
}

qint64 SeekPosition(int x, qint64 maximum, int width) {
  if (width <= 0) return 0;
  const qint64 product = static_cast<qint64>(x) * maximum;
  const qint64 p = static_cast<qint64>(std::floor(static_cast<double>(product) / width));
  return std::clamp<qint64>(p, 0, maximum);
}

int ToggleMute(int position, int* mutedVolume) {
  if (position != 0) {
    *mutedVolume = position;
    return 0;
  }
  return *mutedVolume;
}

EndAction EndOfFileAction(bool singleFile, bool playlistEmpty, const QString& currentMedia,
                          const QString& lastEntry) {
  // The order decides: a single file ends this way even when the playlist is empty or its last
  // entry matches.
  if (singleFile) return EndAction::StopAndNormal;
  if (playlistEmpty) return EndAction::Stop;
  if (currentMedia == lastEntry) return EndAction::StopAndLeaveIfMax;
  return EndAction::Next;
}

}  // namespace player
