/*
 * Keeps a crop rectangle in preview pixels and converts it into even crop margins in the stored
 * picture's pixels. Captured sets the preview size and the scale factors, so it has to run before
 * a move, resize or drawn rectangle can be clamped and converted correctly. Those edits change
 * selection_ and then go through afterChange, which refreshes values_ while cropOperation_ is set.
 * The free functions find the grip and cursor for a point measured from the corner of the given
 * size.
 */
#include "edit/CropSelection.h"

#include <algorithm>
#include <cmath>

namespace edit {

namespace {
// Zones are given as left, top, right, bottom with the right and bottom edges excluded.
QRect zone(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }

// At 10 pixels two 5 pixel corner zones just meet without overlapping.
constexpr int kMinSide = 10;
constexpr int kMinDrawn = 20;
constexpr int kInitialSide = 32;
}  // namespace

// The order must match the Grip values: GripAt casts the index to a Grip, and CursorAt indexes by
// name.
std::array<QRect, 8> GripZones(QSize size) {
  const int w = size.width(), h = size.height();
  const int mw = w / 2, mh = h / 2;
  return {zone(0, 0, 5, 5),
          zone(w - 5, h - 5, w, h),
          zone(w - 5, 0, w, 5),
          zone(0, h - 5, 5, h),
          zone(mw - 3, 0, mw + 3, 5),
          zone(w - 5, mh - 3, w, mh + 3),
          zone(mw - 3, h - 5, mw + 3, h),
          zone(0, mh - 3, 5, mh + 3)};
}

Grip GripAt(QPoint p, QSize size) {
  const auto zones = GripZones(size);
  // The first hit wins, so corners beat the middle grips where they overlap: at width 10 the top
  // middle zone spans 2 to 7 and shares 2 to 4 with the top left one.
  for (int i = 0; i < 8; ++i)
    if (zones[i].contains(p)) return Grip(i);
  return Body;
}

GripCursor CursorAt(QPoint p, QSize size) {
  const auto z = GripZones(size);
  if (z[TopLeft].contains(p) || z[BottomRight].contains(p)) return GripCursor::DiagonalNwSe;
  if (z[TopRight].contains(p) || z[BottomLeft].contains(p)) return GripCursor::DiagonalNeSw;
  if (z[TopMiddle].contains(p) || z[BottomMiddle].contains(p)) return GripCursor::Vertical;
  if (z[RightMiddle].contains(p) || z[LeftMiddle].contains(p)) return GripCursor::Horizontal;
  return GripCursor::Arrow;
}

qint64 EvenMargin(double v) {
  const double rounded = std::nearbyint(v);  // the default rounding mode: halves to even
  return std::llabs(static_cast<qint64>(std::trunc(rounded / 2)) * 2);
}

CropSelection::CropSelection() {
  // Until the first capture: a 32x32 square whose overlap with the preview is its 21x7 corner.
  selection_ = QRect(21 - kInitialSide, 7 - kInitialSide, kInitialSide, kInitialSide);
}

// Empties the texts alone; the numbers in values_ stay.
void CropSelection::ClearLabels() {
  values_.Label37.clear();
  values_.Label38.clear();
  values_.Label39.clear();
  values_.Label40.clear();
}

// Fits the old selection to the new preview without calling afterChange, so values_ keeps its
// earlier contents.
void CropSelection::Captured(QSize frame, bool wasHidden, QSize stored) {
  thumbnailTaken_ = true;
  const QSize previous = wasHidden ? QSize(0, 0) : picture_;
  picture_ = QSize(kPreviewWidth, kPreviewHeight);
  frameScale_ = double(std::max(frame.width(), 0)) / kPreviewWidth;
  // An invalid size means the stored picture measures the same as the frame.
  if (!stored.isValid()) stored = frame;
  marginScaleX_ = double(std::max(stored.width(), 0)) / kPreviewWidth;
  marginScaleY_ = double(std::max(stored.height(), 0)) / kPreviewHeight;
  const QRect pic(QPoint(0, 0), picture_);
  const QRect old = selection_;
  const QSize current(std::min(kInitialSide, picture_.width()),
                      std::min(kInitialSide, picture_.height()));

  // A selection that covered the whole previous picture covers the new one too.
  if (old.size() == previous) {
    selection_ = pic;
  } else if (pic.contains(old)) {
    selection_ = old;
  } else {
    QRect r(old.topLeft(),
            QSize(std::min(old.width(), pic.width()), std::min(old.height(), pic.height())));
    if (r.left() + r.width() > pic.width()) r.moveLeft(pic.width() - r.width());
    if (r.top() + r.height() > pic.height()) r.moveTop(pic.height() - r.height());
    // Only the right and bottom were pushed in so far; a negative left or top is cut here. The
    // initial square at -11, -25 becomes 21x7 at the origin.
    const QRect overlap = r & pic;
    selection_ = overlap.isEmpty() ? QRect(QPoint(0, 0), current) : overlap;
  }
}

void CropSelection::pushInside(QRect& r) const {
  if (r.left() + r.width() > picture_.width()) r.moveLeft(picture_.width() - r.width());
  // Tested after the right edge, so the left edge wins if the selection is wider than the picture.
  if (r.left() < 0) r.moveLeft(0);
  if (r.top() + r.height() > picture_.height()) r.moveTop(picture_.height() - r.height());
  if (r.top() < 0) r.moveTop(0);
}

void CropSelection::MoveTo(QPoint topLeft) {
  QRect r(topLeft, selection_.size());
  pushInside(r);
  selection_ = r;
  afterChange();
}

bool CropSelection::Resize(Grip grip, int dx, int dy) {
  // Edges with the right and bottom excluded, as the control's bounds are.
  int l = selection_.left(), t = selection_.top();
  int r = l + selection_.width(), b = t + selection_.height();
  switch (grip) {
    case TopLeft:
      l += dx;
      t += dy;
      break;
    case BottomRight:
      r += dx;
      b += dy;
      break;
    case TopRight:
      r += dx;
      t += dy;
      break;
    case BottomLeft:
      l += dx;
      b += dy;
      break;
    case TopMiddle:
      t += dy;
      break;
    case RightMiddle:
      r += dx;
      break;
    case BottomMiddle:
      b += dy;
      break;
    case LeftMiddle:
      l += dx;
      break;
    case Body:
      return false;
  }
  // Overshoot moves the opposite edge as well: with width 100, edges 60 and 90 and dx 20, the
  // result is 50 to 100.
  if (r > picture_.width()) {
    const int excess = r - picture_.width();
    l -= excess;
    r -= excess;
  }
  if (b > picture_.height()) {
    const int excess = b - picture_.height();
    t -= excess;
    b -= excess;
  }
  l = std::max(l, 0);
  t = std::max(t, 0);
  const int w = r - l, h = b - t;
  const bool ok = w >= kMinSide && h >= kMinSide && w <= picture_.width() && h <= picture_.height();
  if (ok) selection_ = QRect(l, t, w, h);
  // Runs after a refused size too, with the selection unchanged.
  afterChange();
  return ok;
}

void CropSelection::CentreOn(QPoint p) {
  QRect r(p.x() - selection_.width() / 2, p.y() - selection_.height() / 2, selection_.width(),
          selection_.height());
  pushInside(r);
  selection_ = r;
  afterChange();
}

void CropSelection::DrawFinished(QPoint press, QPoint release) {
  const int dx = release.x() - press.x(), dy = release.y() - press.y();
  // So small a movement counts as a click, which moves the selection without resizing it.
  if (dx >= -2 && dx <= 1 && dy >= -2 && dy <= 1) {
    CentreOn(release);
    return;
  }
  int l = std::min(press.x(), release.x()), r = std::max(press.x(), release.x());
  int t = std::min(press.y(), release.y()), b = std::max(press.y(), release.y());
  // The full shortfall goes on both sides: a 6 pixel drag lacks 14 and becomes 34 wide.
  if (r - l < kMinDrawn) {
    const int shortfall = kMinDrawn - (r - l);
    l -= shortfall;
    r += shortfall;
  }
  if (b - t < kMinDrawn) {
    const int shortfall = kMinDrawn - (b - t);
    t -= shortfall;
    b += shortfall;
  }
  if (l < 0) {
    r -= l;
    l = 0;
  }
  if (t < 0) {
    b -= t;
    t = 0;
  }
  // Overrun on the left shifted the rectangle, but here it is cut. If nothing remains, the old
  // selection stays.
  r = std::min(r, picture_.width());
  b = std::min(b, picture_.height());
  if (r > l && b > t) selection_ = QRect(l, t, r - l, b - t);
  afterChange();
}

void CropSelection::afterChange() {
  if (!cropOperation_) return;
  CropValues& v = values_;
  v.SelLeft = selection_.left();
  v.SelTop = selection_.top();
  v.SelWidth = selection_.width();
  v.SelHeight = selection_.height();
  v.Label37 = QString::number(v.SelLeft);
  v.Label38 = QString::number(v.SelWidth);
  v.Label39 = QString::number(v.SelTop);
  v.Label40 = QString::number(v.SelHeight);
  // The preview stretches the whole picture without letterboxing, so preview pixels map to
  // stored pixels by plain scaling, each direction with its own ratio.
  v.CropLeft = EvenMargin(v.SelLeft * marginScaleX_);
  // The strip right of the selection, in preview pixels, before scaling.
  v.CropRight = EvenMargin((picture_.width() - v.SelWidth - v.SelLeft) * marginScaleX_);
  v.CropTop = EvenMargin(v.SelTop * marginScaleY_);
  v.CropBottom = EvenMargin((picture_.height() - v.SelHeight - v.SelTop) * marginScaleY_);
}

}  // namespace edit
