// The lossless trim of a downloaded MP4 through the real window: GO in the Edit panel cuts it;
// the busy notice shows where the cut really starts while the cut runs, and the panel's status
// line keeps saying it afterwards. With RK_SCREENSHOT_DIR set, the window is saved there at both
// moments.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <clocale>

#include "app/Controllers.h"
#include "edit/EditController.h"
#include "edit/LosslessTrim.h"
#include "platform/Desktop.h"
#include "platform/Tools.h"
#include "shell/TForm1.h"
#include "support/QuietServices.h"
#include "support/RkTest.h"

// Records what Label23 said whenever it was painted, and grabs the window the first time it
// shows `wanted`.
class PaintWatch : public QObject {
 public:
  PaintWatch(QLabel* label, QWidget* window, QString wanted)
      : label_(label), window_(window), wanted_(std::move(wanted)) {}
  QStringList painted;
  QPixmap shot;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // The grab paints the label again: not recorded.
    if (o == label_ && e->type() == QEvent::Paint && label_->isVisible() && !grabbing_) {
      painted << label_->text();
      if (label_->text() == wanted_ && shot.isNull()) {
        grabbing_ = true;
        shot = window_->grab();
        grabbing_ = false;
      }
    }
    return false;
  }

 private:
  QLabel* label_;
  QWidget* window_;
  QString wanted_;
  bool grabbing_ = false;
};

class TestEditLosslessInWindow : public QObject {
  Q_OBJECT
 private slots:
  void realStartOnTheBusyNotice() {
    const QString clip = QDir::tempPath() + "/fetched.mp4";
    QProcess make;
    make.start(platform::LocateTool(platform::kCoreTool),
               {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                "testsrc=size=320x240:rate=25:duration=8", "-c:v", "libx264", "-preset",
                "ultrafast", "-g", "50", "-sc_threshold", "0", clip});
    QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
    QStringList messages;
    shell::TForm1 window(&app::MakeController, rktest::QuietServices(&messages));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList opened;
    platform::SetFolderOpener([&](const QString& f) {
      opened << f;
      return true;
    });
    QVERIFY(window.handOff(shell::Mode::Edit, clip));
    auto* edit = qobject_cast<edit::EditController*>(window.controller(shell::Mode::Edit));
    edit->setMessageBox([&](const QString& m) { messages << m; });
    edit->preview().DSTrackBar1Timer(2300, 8000);
    edit->EzRgnBtn12Click();
    edit->preview().DSTrackBar1Timer(5300, 8000);
    edit->EzRgnBtn13Click();

    auto* label = window.findChild<QLabel*>("Label23");
    QVERIFY(label);
    const QString wanted = edit::RealStartText(2000);
    QCOMPARE(wanted, QString("Cut from 00:00:02.000, the nearest key frame"));
    PaintWatch watch(label, &window, wanted);
    label->installEventFilter(&watch);
    window.ImageButton1Click();  // GO
    label->removeEventFilter(&watch);

    QVERIFY2(watch.painted.contains(wanted), qPrintable(watch.painted.join(" | ")));
    QCOMPARE(messages, QStringList());
    QCOMPARE(opened, QStringList{window.workspace().OutputFolder});
    QVERIFY(QFileInfo(window.workspace().OutputFolder + "fetched.mp4").size() > 0);

    // After the cut the busy notice is gone; the status line still says where the cut starts,
    // whole and in sight.
    QVERIFY(!label->isVisible());
    auto* status = window.findChild<QLabel*>("EditStatus");
    QVERIFY(status);
    QCOMPARE(status->text(), wanted);
    QVERIFY(status->isVisible());
    QCOMPARE(status->textFormat(), Qt::PlainText);
    QVERIFY(status->fontMetrics().horizontalAdvance(wanted) <= status->contentsRect().width());
    QVERIFY(status->parentWidget()->rect().contains(status->geometry()));
    if (const QString dir = qEnvironmentVariable("RK_SCREENSHOT_DIR"); !dir.isEmpty()) {
      QVERIFY(watch.shot.save(dir + "/edit-lossless-trim.png"));
      QVERIFY(window.grab().save(dir + "/edit-lossless-trim-done.png"));
    }

    // The next GO starts with an empty status line: a cut that starts on its mark says nothing.
    edit->preview().DSTrackBar1Timer(2000, 8000);
    edit->EzRgnBtn12Click();
    window.ImageButton1Click();
    QCOMPARE(messages, QStringList());
    QCOMPARE(status->text(), QString());
  }

  // GO with a start mark and no end mark says what is missing.
  void onlyAStartMark() {
    const QString clip = QDir::tempPath() + "/fetched.mp4";
    QVERIFY(QFileInfo::exists(clip));
    QStringList messages;
    shell::TForm1 window(&app::MakeController, rktest::QuietServices(&messages));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.handOff(shell::Mode::Edit, clip));
    auto* edit = qobject_cast<edit::EditController*>(window.controller(shell::Mode::Edit));
    edit->setMessageBox([&](const QString& m) { messages << m; });
    const QString output = window.workspace().OutputFolder + "fetched.mp4";
    QFile::remove(output);
    edit->preview().DSTrackBar1Timer(2300, 8000);
    edit->EzRgnBtn12Click();
    window.ImageButton1Click();  // GO
    QCOMPARE(messages, QStringList{edit::kEndMarkMissing});
    QVERIFY(!QFileInfo::exists(output));
  }
};

RK_TEST_VIDEO_MAIN(TestEditLosslessInWindow)
#include "test_edit_lossless_in_window.moc"
