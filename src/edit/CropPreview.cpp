#include "edit/CropPreview.h"

#include <QPainter>

namespace edit {

namespace {
// XOR with white inverts whatever lies under the pen, so the frame stays visible on any picture.
void invertingPen(QPainter& p, Qt::PenStyle style = Qt::SolidLine) {
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  QPen pen(Qt::white, 1, style);
  pen.setCosmetic(true);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
}

// Windows-style rectangle from left, top to right, bottom with the far edges excluded.
QRect ltrb(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }
}  // namespace

CropPreview::CropPreview(QWidget* parent) : QWidget(parent) {
  setObjectName("Image2");
  setAttribute(Qt::WA_OpaquePaintEvent);
  hide();
}

void CropPreview::setFrame(const QImage& smallFrame) {
  frame_ = smallFrame.convertToFormat(QImage::Format_RGB32);
  resize(frame_.size());
  update();
}

void CropPreview::setSelection(const QRect& r) {
  selection_ = r;
  update();
}

void CropPreview::setRubberBand(const QRect& band) {
  band_ = band;
  update();
}

QImage CropPreview::composed() const {
  QImage work = frame_.isNull() ? QImage(size(), QImage::Format_RGB32) : frame_.copy();
  if (frame_.isNull()) work.fill(Qt::black);
  QPainter p(&work);
  if (!selection_.isEmpty()) {
    const int L = selection_.left(), T = selection_.top();
    const int R = L + selection_.width() - 1, B = T + selection_.height() - 1;
    const int M = (L + R) / 2, N = (T + B) / 2;
    invertingPen(p);
    // Outline and guide lines (each line excludes its last point, as a pen line does).
    p.drawRect(QRect(QPoint(L, T), QPoint(R - 1, B - 1)));
    p.drawLine(0, N, L - 1, N);
    p.drawLine(R, N, work.width() - 1, N);
    p.drawLine(M, 0, M, T - 1);
    p.drawLine(M, B, M, work.height() - 1);
    // The eight grips: black squares with an inverting outline.
    const QRect grips[] = {ltrb(L, T, L + 6, T + 6),     ltrb(R - 5, T, R, T + 6),
                           ltrb(R - 5, B - 5, R, B),     ltrb(L, B - 5, L + 6, B),
                           ltrb(M - 3, T, M + 3, T + 6), ltrb(R - 5, N - 3, R, N + 3),
                           ltrb(M - 3, B - 5, M + 3, B), ltrb(L, N - 3, L + 6, N + 3)};
    for (const QRect& g : grips) {
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      p.fillRect(g, Qt::black);
      invertingPen(p);
      p.drawRect(g.adjusted(0, 0, -1, -1));
    }
  }
  if (!band_.isEmpty()) {
    invertingPen(p, Qt::DotLine);
    p.drawRect(band_.normalized().adjusted(0, 0, -1, -1));
  }
  return work;
}

void CropPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, composed());
}

}  // namespace edit
