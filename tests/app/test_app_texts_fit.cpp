// Every caption of the main window is shown whole, in each panel, with the fonts this desktop
// has: the panels keep their fixed sizes, so a text that would be cut must be set smaller.
// With RK_SCREENSHOT_DIR set, each panel is saved there as a picture.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <clocale>
#include <cmath>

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
    QTest::newRow("Web") << 6;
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
      case 6:
        // As the top-bar links show it, before any page is opened.
        window.webPanel()->show();
        window.webPanel()->raise();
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
    if (panel == 6) checkWebRow(window.webPanel(), window.grab());
    int choices = 0;
    const QStringList unreadable = unreadableChoices(&window, &choices);
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join('\n')));
    if (panel >= 3 && panel <= 5) QCOMPARE(choices, 3);  // "Trim", "Crop", "Merge"
  }

 private:
  // The web panel's account row: no two controls overlap, each button's caption fits it, and
  // every caption stands out from what is painted behind it.
  static void checkWebRow(QWidget* panel, const QPixmap& shot) {
    QList<QWidget*> row;
    for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisibleTo(panel) && w->geometry().top() > 360) row << w;
    QVERIFY(row.size() >= 8);
    for (int i = 0; i < row.size(); ++i)
      for (int j = i + 1; j < row.size(); ++j)
        QVERIFY2(!row[i]->geometry().intersects(row[j]->geometry()),
                 qPrintable(row[i]->objectName() + " overlaps " + row[j]->objectName()));
    for (auto* button : panel->findChildren<QAbstractButton*>())
      QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
    const QImage picture = shot.toImage();
    const QPoint origin = panel->mapTo(panel->window(), QPoint(0, 0));
    auto checkContrast = [&](QWidget* w, const QString& what) {
      const QColor text = w->palette().color(w->foregroundRole());
      // What the caption is painted on: the pixel just left of the text's box.
      const QPoint at = origin + w->mapTo(panel, QPoint(0, 0)) + QPoint(-1, w->height() / 2);
      const QColor behind = picture.pixelColor(at);
      // As readable as the other panels' captions: white on the panel colour is 4.4:1.
      QVERIFY2(contrast(text, behind) >= 4.3,
               qPrintable(what + ": " + text.name() + " on " + behind.name()));
    };
    for (const char* name : {"Label65", "Label66"}) {
      auto* label = panel->findChild<QLabel*>(name);
      QVERIFY(label);
      checkContrast(label, label->text());
    }
    auto* howTo = panel->findChild<QGroupBox*>("GroupBox9");
    QVERIFY(howTo);
    checkContrast(howTo->findChild<QLabel*>("Label70"), "How to use text");
  }

  // Every radio button's indicator, chosen or not, stands out from what is behind the button:
  // some pixel of it at least 3:1 against the pixel just left of the button. Returns those that
  // do not; `seen` counts the visible ones.
  static QStringList unreadableChoices(QWidget* window, int* seen) {
    const QImage picture = window->grab().toImage();
    QStringList unreadable;
    for (auto* button : window->findChildren<QRadioButton*>()) {
      if (!button->isVisible()) continue;
      ++*seen;
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      option.state |= button->isChecked() ? QStyle::State_On : QStyle::State_Off;
      const QRect indicator = button->style()
                                  ->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button)
                                  .translated(button->mapTo(window, QPoint(0, 0)));
      if (indicator.isEmpty()) {
        unreadable << button->text() + ": no indicator";
        continue;
      }
      const QPoint left = button->mapTo(window, QPoint(-1, button->height() / 2));
      const QColor behind = picture.pixelColor(left);
      double best = 0;
      for (int y = indicator.top(); y <= indicator.bottom(); ++y)
        for (int x = indicator.left(); x <= indicator.right(); ++x)
          best = std::max(best, contrast(picture.pixelColor(x, y), behind));
      if (best < 3.0)
        unreadable << QStringLiteral("the indicator of \"%1\" (%2): %3:1 on %4")
                          .arg(button->text())
                          .arg(button->isChecked() ? "chosen" : "not chosen")
                          .arg(best, 0, 'f', 2)
                          .arg(behind.name());
    }
    return unreadable;
  }

  static double luminance(const QColor& c) {
    auto channel = [](double v) {
      v /= 255.0;
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
  }
  static double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  }
};

RK_TEST_VIDEO_MAIN(TestAppTextsFit)
#include "test_app_texts_fit.moc"
