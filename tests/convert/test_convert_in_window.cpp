// The Convert panel inside the real main window: its widgets land in GroupBox1 and Panel3, drops
// count only in the Convert mode, and GO converts with the window's tool paths.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "MediaFixtures.h"
#include "convert/ConvertController.h"
#include "shell/TForm1.h"
#include "support/QuietServices.h"
#include "support/RkTest.h"

using shell::Mode;

class TestConvertInWindow : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QTcpServer closed_;

 private slots:
  void initTestCase() {
    if (convtest::ffmpeg().isEmpty() || convtest::mediainfo().isEmpty())
      QSKIP("ffmpeg or mediainfo missing");
    QVERIFY(dir_.isValid());
    closed_.listen(QHostAddress::LocalHost);
    qputenv("RK_CONNECTION_CHECK_ADDRESS",
            QString("http://127.0.0.1:%1/").arg(closed_.serverPort()).toUtf8());
  }

  void convertThroughTheWindow() {
    QStringList messages;
    const auto services = rktest::QuietServices(&messages);
    shell::TForm1 w(
        [](Mode mode, shell::PanelHost& host) -> std::unique_ptr<shell::PanelController> {
          if (mode != Mode::Convert) return nullptr;
          return std::make_unique<convert::ConvertController>(host);
        },
        services);
    auto* panel = qobject_cast<convert::ConvertController*>(w.controller(Mode::Convert));
    QVERIFY(panel);
    panel->setMessageBox([&](const QString& m) { messages << m; });

    auto* group = w.findChild<QGroupBox*>("GroupBox1");
    QVERIFY(group);
    auto* list = group->findChild<QTreeWidget*>("ListViewEx1");
    QVERIFY(list);
    QWidget* options = w.findChild<QWidget*>("Panel3");
    QVERIFY(options && options->findChild<QComboBox*>("ComboBox1"));

    const QString clip = dir_.path() + "/window clip.avi";
    QVERIFY(convtest::makeClip(clip));
    w.controller(Mode::Convert)->filesDropped({clip});  // Download mode: ignored
    QCOMPARE(list->topLevelItemCount(), 0);

    w.EzRgnBtn8Click();
    QCOMPARE(w.state().ActiveMode, Mode::Convert);
    w.controller(Mode::Convert)->filesDropped({clip});
    QCOMPARE(list->topLevelItemCount(), 1);

    options->findChild<QComboBox*>("ComboBox1")->setCurrentIndex(2);  // MP3
    QSignalSpy idle(&panel->batch(), &convert::ConvertBatch::idle);
    w.ImageButton1Click();
    QVERIFY(w.state().ConversionBusy);
    QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, 60000);
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Conversion Complete"));
    QVERIFY(QFileInfo(w.workspace().OutputFolder + "window clip.mp3").size() > 0);
    QVERIFY(!w.state().ConversionBusy);
    QCOMPARE(messages, QStringList());
  }
};

RK_TEST_GUI_MAIN(TestConvertInWindow)
#include "test_convert_in_window.moc"
