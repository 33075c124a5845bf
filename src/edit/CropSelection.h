#pragma once
// The crop selection over the thumbnail preview, in preview pixels: its grip zones, the three
// ways of setting it (dragging, drawing, clicking), its place after a capture and the crop
// margins in the video's stored pixels. No widgets; TCropper and the preview forward their mouse
// here.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>

namespace edit {

// The size of the small frame the thumbnail preview shows.
inline constexpr int kPreviewWidth = 265;
inline constexpr int kPreviewHeight = 201;

enum Grip : int {
  TopLeft = 0,
  BottomRight = 1,
  TopRight = 2,
  BottomLeft = 3,
  TopMiddle = 4,
  RightMiddle = 5,
  BottomMiddle = 6,
  LeftMiddle = 7,
  Body = 8,
};

enum class GripCursor { Arrow, DiagonalNwSe, DiagonalNeSw, Vertical, Horizontal };

// The eight grip zones of a control of `size`, in its own client coordinates.
std::array<QRect, 8> GripZones(QSize size);
// The grip under `p`, testing the zones in the order 0..7; Body elsewhere.
Grip GripAt(QPoint p, QSize size);
// The cursor over `p`: corners first (top-left/bottom-right, then top-right/bottom-left), then
// the top/bottom middles, then the right/left middles.
GripCursor CursorAt(QPoint p, QSize size);

// |Trunc(Round(v) / 2) * 2|, rounding halves to even.
qint64 EvenMargin(double v);

struct CropValues {
  int SelLeft = 0, SelWidth = 0, SelTop = 0, SelHeight = 0;
  qint64 CropLeft = 0, CropRight = 0, CropTop = 0, CropBottom = 0;
  // The read-outs Label37..Label40: left, width, top, height; empty until computed.
  QString Label37, Label38, Label39, Label40;
};

class CropSelection {
 public:
  CropSelection();

  QSize picture() const { return picture_; }
  QRect selection() const { return selection_; }
  // Frame pixels per preview pixel, across.
  double FrameScale() const { return frameScale_; }
  bool ThumbnailTaken() const { return thumbnailTaken_; }
  const CropValues& values() const { return values_; }

  // The operation choice: margins and read-outs follow the selection only while it is Crop.
  void SetCropOperation(bool crop) { cropOperation_ = crop; }
  bool cropOperation() const { return cropOperation_; }
  // Choosing Trim empties the read-outs (the margins stay).
  void ClearLabels();

  // A frame of `frame` pixels was captured and stretched into the preview; `wasHidden` when the
  // preview had not been shown before. `stored`: the video's stored picture size, which the
  // margins are counted in (the capture shows pixels that are not square at their display size);
  // invalid when it is the frame's.
  void Captured(QSize frame, bool wasHidden, QSize stored = QSize());

  // Whole-selection drag: the selection's new top-left, pushed inside the picture.
  void MoveTo(QPoint topLeft);
  // Resize at `grip` by (dx, dy); refused (false) when the result would be under 10 pixels or
  // larger than the picture in either direction.
  bool Resize(Grip grip, int dx, int dy);
  // A click on the preview: the selection keeps its size and is centred on `p`.
  void CentreOn(QPoint p);
  // A rubber band drawn from `press` to `release`; a release next to the press is a click.
  void DrawFinished(QPoint press, QPoint release);

 private:
  void pushInside(QRect& r) const;
  void afterChange();

  QSize picture_{0, 0};
  QRect selection_;
  double frameScale_ = 0;
  // Stored video pixels per preview pixel, across and down: the transcoder crops stored pixels,
  // and the stretch is not uniform unless the picture is 265:201.
  double marginScaleX_ = 0;
  double marginScaleY_ = 0;
  bool thumbnailTaken_ = false;
  bool cropOperation_ = false;
  CropValues values_;
};

}  // namespace edit
