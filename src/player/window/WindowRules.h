#pragma once
// Sizing, layout, volume, seek and end-of-file rules of the player window, free of widgets.
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace player {

// Outer size at creation; NormalWidth is one more than the width.
inline constexpr int kCreateWidth = 717;
inline constexpr int kCreateHeight = 556;
inline constexpr int kCaptionHeight = 23;
inline constexpr int kControlBarHeight = 65;
inline constexpr int kVolumeMax = 10000;
inline constexpr int kVolumeDefault = 1000;
inline constexpr int kVolumeStep = 100;

// ResetIdleLook: when the window is maximized or spans the screen's width or height, it goes back
// to its normal size centred on the screen. No value: leave the geometry alone.
std::optional<QRect> IdleGeometry(const QRect& window, bool maximized, const QSize& screen,
                                  const QSize& normal);

// The caption panel's enlarge / restore button. `restore` is the geometry saved by the last
// enlargement (empty before the first one); `enlarged` says whether the window is enlarged now
// (the window keeps that itself: on a desktop whose work area is smaller than the screen, the
// enlarged window spans neither the screen's width nor its height). A window spanning the
// screen's width or height also counts as enlarged. Returns the new geometry, whether the
// window is then enlarged and, when enlarging, the geometry to save; no value when nothing
// changes.
struct EnlargeResult {
  QRect geometry;
  std::optional<QRect> saveRestore;
  bool enlarged = false;
};
std::optional<EnlargeResult> EnlargeOrRestore(const QRect& window, const QSize& screen,
                                              const QRect& workArea, const QRect& restore,
                                              bool enlarged);

// Panel1Resize: positions in the control bar of width W.
struct ControlBarLayout {
  int trackBarLeft;
  int muteLeft;
  int fullScreenLeft;
  int playlistLeft;
  int clockLeft;
  int progressWidth;
};
inline constexpr int kMinLayoutWidth = 306;
// Widths: volume bar 67, mute picture 19, full-screen button 40, clock label, progress left 8.
ControlBarLayout LayoutControlBar(int barWidth, int clockWidth);

// TrackBar1MouseUp: the volume for a release at x in a bar `width` wide.
int VolumeAtPointer(int x, int width);
// TranPanel1MouseUp: the position (ms) for a release at x in a bar `width` wide with maximum
// `maximum`; 64-bit product, floating division, floored.
qint64 SeekPosition(int x, qint64 maximum, int width);

// Mute1Click. Returns the new volume position; `muted` (the remembered position) is updated.
int ToggleMute(int position, int* mutedVolume);

// What the position report does when current == stop.
enum class EndAction {
  StopAndNormal,      // single file: Stop, show the bars, normal window state
  Stop,               // empty playlist
  StopAndLeaveIfMax,  // the last playlist entry: Stop; leave full screen when maximized
  Next,               // NextItem
};
EndAction EndOfFileAction(bool singleFile, bool playlistEmpty, const QString& currentMedia,
                          const QString& lastEntry);

}  // namespace player
