// The Convert panel's widgets: the list, its commands, dropped files and the format box.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWheelEvent>

#include "MediaFixtures.h"
#include "convert/AdvancedTimer.h"
#include "convert/ConvertController.h"
#include "platform/Processes.h"
#include "shell/Settings.h"
#include "support/FakePanelHost.h"
#include "support/RkTest.h"

using namespace convert;

using FakeHost = rktest::FakePanelHost;

// Runs a ConvertController against a fake host and two bare widgets, then checks what a user would
// see in them. Before each test, init() builds a new host, widgets and panel; message texts land
// in messages_, and the file chooser answers with chosen_. Tests call the panel's handlers
// directly and read back the list, the format box and the batch behind them. The transcoder is a
// shell script that writes one byte and sleeps, so a conversion lasts until the test kills it.
// Clips live in one temporary folder shared by all tests.
class TestConvertPanel : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QString goodClip_;
  QString badFile_;
  // The panel is built on a reference to this host, so the host is declared first and outlives it
  // at destruction.
  std::unique_ptr<FakeHost> host_;
  std::unique_ptr<QWidget> work_, options_;
  std::unique_ptr<ConvertController> panel_;
  QStringList messages_;
  // The path the stubbed file chooser returns; left empty, it stands for a cancelled dialog.
  QString chosen_;

  QTreeWidget* list() { return work_->findChild<QTreeWidget*>("ListViewEx1"); }
  // QFile::copy refuses to overwrite, and the folder outlives each test, so a copy left by an
  // earlier test is removed first.
  QString copyOfClip(const QString& name) {
    const QString path = dir_.path() + "/" + name;
    QFile::remove(path);
    QFile::copy(goodClip_, path);
    return path;
  }

 private slots:
  // Runs once before all tests; a skip here skips the whole class, since each test needs a real
  // clip and a tool to read it.
  void initTestCase() {
    if (convtest::ffmpeg().isEmpty() || convtest::mediainfo().isEmpty())
      QSKIP("ffmpeg or mediainfo missing");
    QVERIFY(dir_.isValid());
    goodClip_ = dir_.path() + "/good.mp3";
    QVERIFY(convtest::makeClip(goodClip_, 1.0, QString()));
    // The extension is that of a video, so only the content can give the file away as unreadable.
    badFile_ = dir_.path() + "/bad.avi";
    QFile f(badFile_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a media file at all");
  }

  void init() {
    messages_.clear();
    chosen_.clear();
    host_ = std::make_unique<FakeHost>(dir_.path() + "/reelkeep.ini");
    host_->st.ActiveMode = shell::Mode::Convert;
    host_->ws.OutputFolder = dir_.path() + "/out/";
    QDir().mkpath(host_->ws.OutputFolder);
    host_->ws.InfoExePath = convtest::mediainfo();
    // The loop leaves the last argument in out, which is where the output path stands. One byte
    // makes the output non-empty, and exec puts sleep in place of the shell, so killing the
    // process leaves no child behind.
    host_->ws.CoreExePath = rktest::writeScript(
        "panel-ffmpeg",
        "#!/bin/sh\nfor a; do out=\"$a\"; done\nprintf x > \"$out\"\nexec sleep 60\n");
    work_ = std::make_unique<QWidget>();
    work_->resize(487, 285);
    options_ = std::make_unique<QWidget>();
    options_->resize(609, 105);
    panel_ = std::make_unique<ConvertController>(*host_);
    panel_->setMessageBox([this](const QString& m) { messages_ << m; });
    panel_->setFileChooser([this] { return chosen_; });
    // With a day between timer ticks, no periodic tick falls inside a test; progress then comes
    // from events the test causes itself.
    panel_->batch().setMonitorInterval(24 * 3600 * 1000);
    panel_->populate(work_.get(), options_.get());
  }

  // The script would sleep on for a minute, so it is killed first. The panel goes before the
  // widgets it was populated into, and the host stays until the next init() replaces it, when no
  // panel refers to it any more.
  void cleanup() {
    platform::KillProcessByName(host_->ws.CoreExePath);
    panel_.reset();
    work_.reset();
    options_.reset();
  }

  void layout() {
    auto* group = work_->findChild<QGroupBox*>("GroupBox1");
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("Convert Video (right click to add file)"));
    QTreeWidget* l = list();
    QVERIFY(l);
    QCOMPARE(l->headerItem()->text(0), QStringLiteral("File Name"));
    QCOMPARE(l->headerItem()->text(1), QStringLiteral("Progress"));
    QCOMPARE(l->header()->sectionSize(0), 300);
    QCOMPARE(l->header()->sectionSize(1), 150);
    QCOMPARE(l->header()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(l->header()->sectionResizeMode(1), QHeaderView::Fixed);
    auto* combo = options_->findChild<QComboBox*>("ComboBox1");
    QVERIFY(combo);
    QCOMPARE(combo->count(), 15);
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(combo->itemText(14), QStringLiteral("M4A - iPhone Audio"));
    // Typed keys do not change the choice.
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClicks(combo, "W");
    QCOMPARE(combo->currentIndex(), 0);
    // Nor does the mouse wheel over the box.
    for (const int delta : {-120, 120, -120}) {
      // An angle delta of 120 is one wheel notch. From index 0, a box that reacted would go down
      // to 1, up to 0 and down to 1 again, so the final check for 0 would catch it.
      QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(),
                        QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(combo, &wheel);
    }
    QCOMPARE(combo->currentIndex(), 0);
    // A choice made in code still has to reach the batch, which keeps its own format index.
    combo->setCurrentIndex(9);
    QCOMPARE(panel_->batch().formatIndex(), 9);
  }

  // Only regular files enter the list: a folder named like a clip (holding one) is passed over
  // when dropped and refused by Add File.
  void onlyRegularFiles_data() {
    QTest::addColumn<bool>("dropped");
    QTest::newRow("dropped") << true;
    QTest::newRow("Add File") << false;
  }
  void onlyRegularFiles() {
    QFETCH(bool, dropped);
    const QString folder = dir_.path() + "/album.mp3";
    QDir().mkpath(folder);
    // The folder survives from the first data row to the second, where the checked copy below
    // would fail on an existing file.
    QFile::remove(folder + "/inside.mp3");
    QVERIFY(QFile::copy(goodClip_, folder + "/inside.mp3"));
    const QString clip = copyOfClip("after.mp3");
    if (dropped) {
      panel_->filesDropped({folder, clip});
      QVERIFY(messages_.isEmpty());
    } else {
      chosen_ = folder;
      panel_->AddFile2Click();
      QCOMPARE(messages_, QStringList{"Cannot process this file! Bad file header! Please use "
                                      "different file."});
      chosen_ = clip;
      panel_->AddFile2Click();
    }
    // Both routes must end with the clip as the sole entry, which also shows that the folder
    // before it did not block it.
    QCOMPARE(list()->topLevelItemCount(), 1);
    QCOMPARE(list()->topLevelItem(0)->text(0), clip);
  }

  // Of five dropped files the third cannot be read: two are added, the message names the third,
  // the last two are not looked at. Files of other types are passed over quietly.
  void dropFiveWithTheThirdUnreadable() {
    // Six paths, of which notes.txt is the one passed over by type. It takes index 1, so the
    // second list row is drop[2], whose upper-case extension must be accepted too.
    const QStringList drop{copyOfClip("a.mp3"), dir_.path() + "/notes.txt",
                           copyOfClip("B.MP3"), badFile_,
                           copyOfClip("d.mp3"), copyOfClip("e.mp3")};
    panel_->filesDropped(drop);
    QCOMPARE(messages_, QStringList{"Cannot process file " + badFile_ +
                                    " Bad file header! Please use different file."});
    QCOMPARE(list()->topLevelItemCount(), 2);
    QCOMPARE(list()->topLevelItem(0)->text(0), drop[0]);
    QCOMPARE(list()->topLevelItem(1)->text(0), drop[2]);
    QCOMPARE(list()->topLevelItem(1)->text(1), QStringLiteral("Pending"));
    QCOMPARE(panel_->batch().entries()[0].duration, 2);  // 1 s clip: whole seconds + 1
  }

  // Modes travel as int, a type QFETCH handles without registering the enum.
  void dropsOutsideConvertMode_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("Download") << int(shell::Mode::Download);
    QTest::newRow("Ringtone") << int(shell::Mode::Ringtone);
    QTest::newRow("Edit") << int(shell::Mode::Edit);
    QTest::newRow("web page") << int(shell::Mode::None);
  }
  void dropsOutsideConvertMode() {
    QFETCH(int, mode);
    // The mode changes after the panel was populated, so it has to be looked at when the drop
    // arrives. The bad file must not even raise a message.
    host_->st.ActiveMode = static_cast<shell::Mode>(mode);
    panel_->filesDropped({copyOfClip("a.mp3"), badFile_});
    QCOMPARE(list()->topLevelItemCount(), 0);
    QVERIFY(messages_.isEmpty());
  }

  void addAndRemoveFile() {
    panel_->AddFile2Click();  // dialog cancelled
    QCOMPARE(list()->topLevelItemCount(), 0);
    chosen_ = badFile_;
    panel_->AddFile2Click();
    QCOMPARE(messages_, QStringList{"Cannot process this file! Bad file header! Please use "
                                    "different file."});
    QCOMPARE(list()->topLevelItemCount(), 0);
    chosen_ = copyOfClip("one.mp3");
    panel_->AddFile2Click();
    chosen_ = copyOfClip("two.mp3");
    panel_->AddFile2Click();
    chosen_ = copyOfClip("three.mp3");
    panel_->AddFile2Click();
    QCOMPARE(list()->topLevelItemCount(), 3);

    panel_->RemoveFile2Click();  // nothing selected
    QCOMPARE(list()->topLevelItemCount(), 3);
    // Taking out the middle of three shows that the right row goes: three.mp3 moves up to row 1,
    // and the batch entries shrink along with the list.
    list()->setCurrentItem(list()->topLevelItem(1));
    panel_->RemoveFile2Click();
    QCOMPARE(list()->topLevelItemCount(), 2);
    QCOMPARE(list()->topLevelItem(1)->text(0), dir_.path() + "/three.mp3");
    QCOMPARE(panel_->batch().entries().size(), 2);
  }

  // While converting: a bar over the item's Progress cell, the format box and Remove File
  // locked, Add File open; GO does nothing more.
  void runningConversionLocksThePanel() {
    chosen_ = copyOfClip("one.mp3");
    panel_->AddFile2Click();
    chosen_ = copyOfClip("two.mp3");
    panel_->AddFile2Click();
    panel_->go();
    QVERIFY(host_->st.ConversionBusy);
    QTreeWidget* l = list();
    auto* bar = qobject_cast<QProgressBar*>(l->itemWidget(l->topLevelItem(0), 1));
    QVERIFY(bar);
    QVERIFY(!l->itemWidget(l->topLevelItem(1), 1));
    QVERIFY(!options_->findChild<QComboBox*>("ComboBox1")->isEnabled());
    const auto actions = l->findChildren<QAction*>();
    // Returns null for an unknown name, hence the null checks below; the cast gives both returns
    // the same type, as the lambda's deduced return type requires.
    auto action = [&](const char* name) {
      for (QAction* a : actions)
        if (a->objectName() == QLatin1String(name)) return a;
      return static_cast<QAction*>(nullptr);
    };
    QVERIFY(action("AddFile2") && action("AddFile2")->isEnabled());
    QVERIFY(action("RemoveFile2") && !action("RemoveFile2")->isEnabled());

    // The same monitor pointer and a single running process after the second go() show that no
    // second run was started.
    TAdvancedTimer* monitor = panel_->batch().monitor();
    panel_->go();
    QCOMPARE(panel_->batch().monitor(), monitor);
    QCOMPARE(platform::ProcessTracker::instance().runningCount(), 1);

    // Removing is refused while the batch runs.
    l->setCurrentItem(l->topLevelItem(1));
    panel_->RemoveFile2Click();
    QCOMPARE(l->topLevelItemCount(), 2);

    // The fake transcoder ends; the next tick completes the first item and starts the second.
    QTRY_VERIFY(QFileInfo(panel_->batch().currentOutput().watched).size() > 0);
    // Killed only once the output holds its byte; an earlier kill could end the script before it
    // had written anything.
    platform::KillProcessByName(host_->ws.CoreExePath);
    // Its end is a tick of its own.
    QTRY_COMPARE(l->topLevelItem(0)->text(1), QStringLiteral("Conversion Complete"));
    // The bar moves from row 0 to row 1 with the current index, and the host stays busy because an
    // entry is still being converted.
    QVERIFY(!l->itemWidget(l->topLevelItem(0), 1));
    QVERIFY(l->itemWidget(l->topLevelItem(1), 1));
    QCOMPARE(panel_->batch().currentIndex(), 1);
    QVERIFY(host_->st.ConversionBusy);
  }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included here for the
// meta-object code to be compiled.
RK_TEST_GUI_MAIN(TestConvertPanel)
#include "test_convert_panel.moc"
