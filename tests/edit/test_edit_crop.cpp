// The crop selection: grip zones, the three ways of setting it, its place after a capture and the
// crop margins.
#include "edit/CropSelection.h"
#include "support/RkTest.h"

using namespace edit;

namespace {
// A selection after the first capture of a 640×480 frame, moved to `r`, the operation Crop.
CropSelection selectionAt(const QRect& r, QSize frame = QSize(640, 480), QSize stored = QSize()) {
  CropSelection s;
  // The capture has to come first, because it sets the picture size in which the selection is
  // placed and limited.
  s.Captured(frame, true, stored);
  // Margins are computed just while the operation is Crop, so this must precede the drawing for
  // values() to be filled.
  s.SetCropOperation(true);
  // The release point is left + width and top + height. QRect::bottomRight() is one pixel less
  // each way and would give a smaller selection. Rectangles passed here must be large enough not
  // to be widened as a narrow drag.
  s.DrawFinished(r.topLeft(), r.topLeft() + QPoint(r.width(), r.height()));
  return s;
}
}  // namespace

// Exercises the crop selection without a window, through the calls a mouse would lead to.
// Positions are in the preview picture, 265×201 for the frame captured here, while margins are in
// pixels of the video. Most tests start from selectionAt, which captures, switches to Crop and
// draws; then one operation is applied and the rectangle or the margins are compared. The geometry
// tests rest on one rule, that the selection stays inside the picture, and the margin tests add
// the scaling and rounding to even numbers.
class TestEditCrop : public QObject {
  Q_OBJECT
 private slots:
  // A 40x30 control: zones are tested 0..7, so where zones overlap the lower number wins.
  void gripAt_data() {
    QTest::addColumn<QPoint>("p");
    QTest::addColumn<int>("grip");
    QTest::addColumn<int>("cursor");
    const int nwse = int(GripCursor::DiagonalNwSe), nesw = int(GripCursor::DiagonalNeSw);
    const int vert = int(GripCursor::Vertical), horz = int(GripCursor::Horizontal);
    QTest::newRow("top-left corner") << QPoint(0, 0) << 0 << nwse;
    // The corner zones are 5×5 pixels: 4 is the last position inside and 5, in the next row, is
    // already the body.
    QTest::newRow("top-left inner edge") << QPoint(4, 4) << 0 << nwse;
    QTest::newRow("just outside top-left") << QPoint(5, 5) << 8 << int(GripCursor::Arrow);
    QTest::newRow("bottom-right") << QPoint(39, 29) << 1 << nwse;
    // The zone at the far corner is counted from the control's size: 40 - 5 = 35 and 30 - 5 = 25.
    QTest::newRow("bottom-right first pixel") << QPoint(35, 25) << 1 << nwse;
    QTest::newRow("top-right") << QPoint(37, 2) << 2 << nesw;
    QTest::newRow("bottom-left") << QPoint(2, 27) << 3 << nesw;
    QTest::newRow("top-middle") << QPoint(20, 1) << 4 << vert;
    QTest::newRow("top-middle left end") << QPoint(17, 1) << 4 << vert;
    // The middle zone runs from 3 before the centre to 2 after it. With the centre at 20 that is
    // 17 to 22, so 23 belongs to the body, grip 8.
    QTest::newRow("top-middle right end excluded") << QPoint(23, 1) << 8 << int(GripCursor::Arrow);
    QTest::newRow("right-middle") << QPoint(38, 15) << 5 << horz;
    QTest::newRow("bottom-middle") << QPoint(20, 28) << 6 << vert;
    QTest::newRow("left-middle") << QPoint(1, 13) << 7 << horz;
    QTest::newRow("body") << QPoint(20, 15) << 8 << int(GripCursor::Arrow);
  }
  void gripAt() {
    QFETCH(QPoint, p);
    QFETCH(int, grip);
    QFETCH(int, cursor);
    QCOMPARE(int(GripAt(p, QSize(40, 30))), grip);
    QCOMPARE(int(CursorAt(p, QSize(40, 30))), cursor);
  }

  // On a control of 8x8 the corner zones overlap the middles: the corners come first.
  void overlappingZonesFavourCorners() {
    // Point (4, 0) lies in the zones of the top-left corner, the top-right corner and the top
    // middle; number 0 wins.
    QCOMPARE(GripAt(QPoint(4, 0), QSize(8, 8)), TopLeft);
    QCOMPARE(CursorAt(QPoint(4, 0), QSize(8, 8)), GripCursor::DiagonalNwSe);
    // At (4, 7) both bottom corners and the bottom middle match, and the bottom-right corner has
    // the lowest number, 1.
    QCOMPARE(GripAt(QPoint(4, 7), QSize(8, 8)), BottomRight);
  }

  void firstCaptureGives21By7() {
    CropSelection s;
    QVERIFY(!s.ThumbnailTaken());
    s.Captured(QSize(640, 480), true);
    QVERIFY(s.ThumbnailTaken());
    QCOMPARE(s.selection(), QRect(0, 0, 21, 7));
    QCOMPARE(s.picture(), QSize(265, 201));
    // The scale is frame width over preview width, about 2.415 here. It is a fraction, so it is
    // compared with a tolerance.
    QVERIFY(qAbs(s.FrameScale() - 640.0 / 265) < 1e-9);
    // A capture computes no margins or read-outs.
    QVERIFY(s.values().Label37.isEmpty());
  }

  // The selection is kept in preview positions, so a later frame of another size neither moves nor
  // scales it.
  void laterCaptureKeepsSelection() {
    CropSelection s = selectionAt(QRect(30, 40, 100, 80));
    s.Captured(QSize(320, 240), false);
    QCOMPARE(s.selection(), QRect(30, 40, 100, 80));
    // A selection as large as the picture stays the whole picture.
    s.DrawFinished(QPoint(0, 0), QPoint(265, 201));
    QCOMPARE(s.selection(), QRect(0, 0, 265, 201));
    s.Captured(QSize(320, 240), false);
    QCOMPARE(s.selection(), QRect(0, 0, 265, 201));
  }

  // Drag of the whole selection: the size never changes, the edges stay inside.
  void move_data() {
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("result");
    QTest::newRow("inside") << QPoint(10, 12) << QRect(10, 12, 100, 80);
    // The left edge can go no further than 265 - 100 = 165; in the next row the top stops at 201 -
    // 80 = 121.
    QTest::newRow("past the right edge") << QPoint(200, 12) << QRect(165, 12, 100, 80);
    QTest::newRow("past the bottom edge") << QPoint(10, 150) << QRect(10, 121, 100, 80);
    QTest::newRow("left of the preview") << QPoint(-20, 12) << QRect(0, 12, 100, 80);
    QTest::newRow("above the preview") << QPoint(10, -5) << QRect(10, 0, 100, 80);
  }
  void move() {
    QFETCH(QPoint, to);
    QFETCH(QRect, result);
    CropSelection s = selectionAt(QRect(50, 50, 100, 80));
    s.MoveTo(to);
    QCOMPARE(s.selection(), result);
  }

  // The grip decides which edges follow the pointer, and the opposite edges stay put. Width and
  // height have a minimum of 10, and a step below it is refused as a whole.
  void resize_data() {
    QTest::addColumn<int>("grip");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QRect>("result");
    const QRect start(50, 50, 100, 80);
    QTest::newRow("top-left grows") << 0 << QPoint(-10, -5) << true << QRect(40, 45, 110, 85);
    QTest::newRow("bottom-right grows") << 1 << QPoint(10, 5) << true << QRect(50, 50, 110, 85);
    QTest::newRow("top-right") << 2 << QPoint(10, 5) << true << QRect(50, 55, 110, 75);
    QTest::newRow("bottom-left") << 3 << QPoint(10, 5) << true << QRect(60, 50, 90, 85);
    // A middle grip uses one direction of the drag: the 30 pixels sideways have no effect here.
    QTest::newRow("top-middle moves only the top")
        << 4 << QPoint(30, -7) << true << QRect(50, 43, 100, 87);
    QTest::newRow("right-middle") << 5 << QPoint(-20, 9) << true << QRect(50, 50, 80, 80);
    QTest::newRow("bottom-middle") << 6 << QPoint(9, -20) << true << QRect(50, 50, 100, 60);
    QTest::newRow("left-middle") << 7 << QPoint(20, 9) << true << QRect(70, 50, 80, 80);
    QTest::newRow("exactly 10 wide is kept")
        << 5 << QPoint(-90, 0) << true << QRect(50, 50, 10, 80);
    // 100 - 91 = 9 is too narrow. The call returns false and leaves the rectangle as it was,
    // rather than stopping at 10.
    QTest::newRow("under 10 wide is ignored") << 5 << QPoint(-91, 0) << false << start;
    QTest::newRow("under 10 high is ignored") << 6 << QPoint(0, -71) << false << start;
    // The new width is 230, so the right edge would be at 280. The selection keeps that width and
    // moves left by 15, from 50 to 35.
    QTest::newRow("right edge past the picture shifts left")
        << 1 << QPoint(130, 0) << true << QRect(35, 50, 230, 80);
    // The left edge would be at -30 and is set to 0, while the right edge stays at 150. The width
    // is therefore 150 and not 180, unlike at the right side, where the selection is shifted.
    QTest::newRow("left edge outside is set to the edge")
        << 0 << QPoint(-80, 0) << true << QRect(0, 50, 150, 80);
    // The width of 400 is first limited to 265, and then the left edge has to be 0 for it to fit.
    QTest::newRow("never wider than the picture")
        << 1 << QPoint(300, 0) << true << QRect(0, 50, 265, 80);
  }
  void resize() {
    QFETCH(int, grip);
    QFETCH(QPoint, delta);
    QFETCH(bool, accepted);
    QFETCH(QRect, result);
    CropSelection s = selectionAt(QRect(50, 50, 100, 80));
    QCOMPARE(s.Resize(Grip(grip), delta.x(), delta.y()), accepted);
    QCOMPARE(s.selection(), result);
  }

  void draw_data() {
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<QRect>("result");
    // A narrow drag gains 20 minus its width on each side: 8 wide gains 12 and 12, which makes 32
    // from 88 to 120. The narrower the drag, the wider the result.
    QTest::newRow("narrow drag widens on each side")
        << QPoint(100, 50) << QPoint(108, 120) << QRect(88, 50, 32, 70);
    QTest::newRow("drawn backwards is normalised")
        << QPoint(150, 120) << QPoint(100, 60) << QRect(100, 60, 50, 60);
    QTest::newRow("12 wide becomes 28")
        << QPoint(100, 50) << QPoint(112, 120) << QRect(92, 50, 28, 70);
    // 6 wide gains 14 on each side and would start at -12. It is shifted to 0 and keeps its width
    // of 34.
    QTest::newRow("widened past the left is shifted right")
        << QPoint(2, 50) << QPoint(8, 120) << QRect(0, 50, 34, 70);
    // A drawing over the edge is cut, not shifted: 265 - 200 = 65 wide and 201 - 150 = 51 high.
    QTest::newRow("cut at the picture's edges")
        << QPoint(200, 150) << QPoint(300, 260) << QRect(200, 150, 65, 51);
    // Within two pixels before to one after the press: a click that re-centres (40x30 kept).
    QTest::newRow("release on the press point")
        << QPoint(100, 100) << QPoint(100, 100) << QRect(80, 85, 40, 30);
    // The centre is the point of release, not of the press: 101 - 20 = 81 and 101 - 15 = 86.
    QTest::newRow("release one after")
        << QPoint(100, 100) << QPoint(101, 101) << QRect(81, 86, 40, 30);
    QTest::newRow("release two before")
        << QPoint(100, 100) << QPoint(98, 98) << QRect(78, 83, 40, 30);
    // Two pixels after the press is past the click range. The 2 pixels of width become 38 and the
    // height of 0 becomes 40; the old 40×30 size plays no part.
    QTest::newRow("two after is a drawing")
        << QPoint(100, 100) << QPoint(102, 100) << QRect(82, 80, 38, 40);
  }
  void draw() {
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(QRect, result);
    // The size of 40×30 matters for the click rows, which keep it; a real drawing replaces it.
    CropSelection s = selectionAt(QRect(10, 10, 40, 30));
    s.DrawFinished(press, release);
    QCOMPARE(s.selection(), result);
  }

  void clickCentresInside_data() {
    QTest::addColumn<QPoint>("p");
    QTest::addColumn<QRect>("result");
    QTest::newRow("middle") << QPoint(130, 100) << QRect(80, 60, 100, 80);
    QTest::newRow("near the top-left corner") << QPoint(5, 5) << QRect(0, 0, 100, 80);
    // Centring would put the corner at (214, 160), and the limits bring it back to (165, 121).
    QTest::newRow("near the bottom-right corner") << QPoint(264, 200) << QRect(165, 121, 100, 80);
  }
  void clickCentresInside() {
    QFETCH(QPoint, p);
    QFETCH(QRect, result);
    CropSelection s = selectionAt(QRect(10, 10, 100, 80));
    s.CentreOn(p);
    QCOMPARE(s.selection(), result);
  }

  // The value is rounded to the nearest whole number, halves to the even one, and an odd result is
  // then lowered by one. The sign is dropped.
  void evenMargin_data() {
    QTest::addColumn<double>("v");
    QTest::addColumn<qint64>("e");
    // Two steps show here: 120.75 rounds to 121, which is odd and becomes 120.
    QTest::newRow("120.75") << 120.75 << qint64(120);
    QTest::newRow("277.7") << 277.7 << qint64(278);
    QTest::newRow("half to even down") << 2.5 << qint64(2);
    QTest::newRow("half to even up") << 3.5 << qint64(4);
    QTest::newRow("odd truncated") << 5.0 << qint64(4);
    QTest::newRow("zero") << 0.0 << qint64(0);
    QTest::newRow("negative made positive") << -7.0 << qint64(6);
  }
  void evenMargin() {
    QFETCH(double, v);
    QFETCH(qint64, e);
    QCOMPARE(EvenMargin(v), e);
  }

  // A selection at left 50, top 20, 100×60 in the preview, on frames of several shapes: the
  // vertical margins follow the height ratio, so the kept area is what was selected. Margins are
  // counted in the video's stored pixels, also where the capture shows them wider (DVD video,
  // 720x480 at 32:27, captured at 853x480).
  void margins_data() {
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QList<qint64>>("margins");  // left, right, top, bottom
    // Left is 50 × 640 / 265 = 120.75, so 120. Right is the 115 pixels beyond the selection,
    // 277.7, so 278. Top is 20 × 480 / 201 = 47.8, so 48, and bottom is 121 × 480 / 201 = 288.96,
    // rounded to 289 and lowered to 288.
    QTest::newRow("640x480") << QSize(640, 480) << QSize() << QList<qint64>{120, 278, 48, 288};
    QTest::newRow("640x360, wide")
        << QSize(640, 360) << QSize() << QList<qint64>{120, 278, 36, 216};
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize() << QList<qint64>{362, 832, 106, 650};
    QTest::newRow("480x640, upright")
        << QSize(480, 640) << QSize() << QList<qint64>{90, 208, 64, 384};
    // The left margin uses the stored width: 50 × 720 / 265 = 135.8, so 136. The displayed width
    // of 853 would give 160 and cut too much.
    QTest::newRow("720x480 stored, shown 853x480")
        << QSize(853, 480) << QSize(720, 480) << QList<qint64>{136, 312, 48, 288};
  }
  void margins() {
    QFETCH(QSize, frame);
    QFETCH(QSize, stored);
    QFETCH(QList<qint64>, margins);
    CropSelection s = selectionAt(QRect(50, 20, 100, 60), frame, stored);
    const CropValues& v = s.values();
    QCOMPARE((QList<qint64>{v.CropLeft, v.CropRight, v.CropTop, v.CropBottom}), margins);
    // An invalid stored size stands for a video whose stored size is that of the captured frame.
    const QSize cropped = stored.isValid() ? stored : frame;
    QVERIFY(v.CropLeft + v.CropRight < cropped.width());
    QVERIFY(v.CropTop + v.CropBottom < cropped.height());
    // The read-outs show the selection in preview pixels, in the order left, width, top, height,
    // and not the margins.
    QCOMPARE(v.Label37, QString("50"));
    QCOMPARE(v.Label38, QString("100"));
    QCOMPARE(v.Label39, QString("20"));
    QCOMPARE(v.Label40, QString("60"));
  }

  void marginsOnlyWhileCrop() {
    CropSelection s = selectionAt(QRect(50, 20, 100, 60));
    // A copy is needed: values() refers to the selection's own data, and a reference would change
    // along with what it is compared to.
    const CropValues before = s.values();
    s.SetCropOperation(false);
    // The selection still moves outside Crop, but the margins and read-outs keep their last
    // values.
    s.MoveTo(QPoint(0, 0));
    s.DrawFinished(QPoint(10, 10), QPoint(200, 150));
    QCOMPARE(s.values().Label37, before.Label37);
    QCOMPARE(s.values().CropLeft, before.CropLeft);
    QCOMPARE(s.values().CropRight, before.CropRight);
    // Clears the texts alone; the margins stay usable.
    s.ClearLabels();
    QVERIFY(s.values().Label37.isEmpty());
    QCOMPARE(s.values().CropRight, before.CropRight);
    s.SetCropOperation(true);
    // The move under Crop brings the values up to date again, with the left edge at 0.
    s.MoveTo(QPoint(0, 0));
    QCOMPARE(s.values().Label37, QString("0"));
    QCOMPARE(s.values().CropLeft, qint64(0));
  }
};

RK_TEST_MAIN(TestEditCrop)
#include "test_edit_crop.moc"
