// Where the player window's mouse presses and keys go: presses near the outer edge resize the
// frameless window only on its own surfaces, and an open menu takes its keys before the
// window's shortcuts.
#include <QApplication>
#include <QMenu>
#include <QtTest>

#include "media/MediaView.h"
#include "player/window/EdgeResize.h"
#include "player/window/PlayerWidgets.h"
#include "player/window/TfrmPlova.h"
#include "support/NullMedia.h"
#include "support/RkTest.h"

using player::TfrmPlova;

Q_DECLARE_METATYPE(Qt::Edges)

class WindowInputTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { rktest::UseNullMedia(); }

  // Points are in window coordinates; negative ones count from the right or bottom edge.
  void resizeOnlyFromTheWindowsOwnBorder_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("target");   // objectName of the widget under the pointer
    QTest::addColumn<Qt::Edges>("edges");  // none: no resize, the widget keeps the press
    QTest::newRow("close button's right strip") << QPoint(-3, 10) << "close" << Qt::Edges();
    QTest::newRow("enlarge button's top strip") << QPoint(-30, 2) << "enlarge" << Qt::Edges();
    QTest::newRow("caption strip at the top")
        << QPoint(200, 1) << "GsWndCaptionPanel1" << Qt::Edges(Qt::TopEdge);
    QTest::newRow("video at the left") << QPoint(1, 200) << "RKPlayer" << Qt::Edges(Qt::LeftEdge);
    QTest::newRow("video at the right")
        << QPoint(-2, 200) << "RKPlayer" << Qt::Edges(Qt::RightEdge);
    QTest::newRow("control bar, bottom left corner")
        << QPoint(1, -2) << "Panel2" << (Qt::LeftEdge | Qt::BottomEdge);
    QTest::newRow("inside the video") << QPoint(300, 200) << "RKPlayer" << Qt::Edges();
  }
  void resizeOnlyFromTheWindowsOwnBorder() {
    QFETCH(QPoint, at);
    QFETCH(QString, target);
    QFETCH(Qt::Edges, edges);
    TfrmPlova w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QList<Qt::Edges> started;
    w.edgeResize()->setStarter([&started](Qt::Edges e) {
      started << e;
      return true;
    });
    const QPoint p(at.x() < 0 ? w.width() + at.x() : at.x(),
                   at.y() < 0 ? w.height() + at.y() : at.y());
    QWidget* under = w.childAt(p);
    QAbstractButton* close = w.captionPanel()->closeButton();
    QAbstractButton* enlarge = w.captionPanel()->enlargeButton();
    const QString name = under == close     ? "close"
                         : under == enlarge ? "enlarge"
                         : under            ? under->objectName()
                                            : "";
    QCOMPARE(name, target);
    QTest::mousePress(under, Qt::LeftButton, {}, under->mapFrom(&w, p));
    if (edges) {
      QCOMPARE(started, QList<Qt::Edges>{edges});
    } else {
      QVERIFY(started.isEmpty());
      if (auto* button = qobject_cast<QAbstractButton*>(under)) QVERIFY(button->isDown());
    }
    // Let go away from any button so nothing is clicked.
    QTest::mouseRelease(under, Qt::LeftButton, {}, QPoint(-50, -50));
  }

  // With the video's context menu open, the arrow keys move in the menu: the volume stays.
  void openMenuTakesItsKeys() {
    TfrmPlova w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QMenu* menu = w.popupMenu();
    menu->popup(w.mapToGlobal(QPoint(100, 100)));
    QTRY_COMPARE(QApplication::activePopupWidget(), menu);
    QVERIFY(!menu->activeAction());
    QTest::keyPress(menu, Qt::Key_Down);
    w.Timer9Timer();
    QTest::keyRelease(menu, Qt::Key_Down);
    QCOMPARE(w.VolumePosition(), 1000);
    QCOMPARE(menu->activeAction(), menu->actions().value(0));
    menu->hide();
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // Closed again: the keys are the window's.
    QTest::keyPress(&w, Qt::Key_Up);
    w.Timer9Timer();
    QTest::keyRelease(&w, Qt::Key_Up);
    QCOMPARE(w.VolumePosition(), 1100);
  }
};

RK_TEST_GUI_MAIN(WindowInputTest)
#include "WindowInputTest.moc"
