// Every caption of the main window is shown whole, in each panel, with the fonts this desktop
// has: the panels keep their fixed sizes, so a text that would be cut must be set smaller.
// With RK_SCREENSHOT_DIR set, each panel is saved there as a picture.
#include <QApplication>
#include <clocale>

#include "app/Controllers.h"
#include "edit/EditController.h"
#include "shell/TForm1.h"
#include "support/ClippedTexts.h"
#include "support/QuietServices.h"
#include "support/RkTest.h"

class TestAppTextsFit : public QObject {
  Q_OBJECT
 private slots:
  void everyPanel_data() {
    QTest::addColumn<int>("panel");
    QTest::newRow("Download") << 0;
    QTest::newRow("Convert") << 1;
    QTest::newRow("Ringtone") << 2;
    QTest::newRow("Edit, Trim") << 3;
    QTest::newRow("Edit, Crop") << 4;
    QTest::newRow("Edit, Merge") << 5;
  }
  void everyPanel() {
    QFETCH(int, panel);
    const auto services = rktest::QuietServices();
    shell::TForm1 window(&app::MakeController, services);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    switch (panel) {
      case 0:
        window.EzRgnBtn6Click();
        break;
      case 1:
        window.EzRgnBtn8Click();
        break;
      case 2:
        window.EzRgnBtn9Click();
        break;
      default: {
        window.EzRgnBtn10Click();
        auto* edit = qobject_cast<edit::EditController*>(window.controller(shell::Mode::Edit));
        QVERIFY(edit);
        edit->setOperation(edit::Operation(panel - 3));
      }
    }
    QCoreApplication::processEvents();
    const QString shots = qEnvironmentVariable("RK_SCREENSHOT_DIR");
    if (!shots.isEmpty())
      QVERIFY(window.grab().save(shots + "/" + QTest::currentDataTag() + ".png"));
    const QStringList clipped = rktest::ClippedTexts(&window);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join('\n')));
  }
};

RK_TEST_VIDEO_MAIN(TestAppTextsFit)
#include "test_app_texts_fit.moc"
