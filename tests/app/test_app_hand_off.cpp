// Handing a finished file from one panel to the next inside the real main window: the download
// list's and the Convert list's context menus on finished entries, the guards while a transfer
// holds the panel switch, and files dropped on the Edit preview and the Ringtone waveform.
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <clocale>

#include "app/Controllers.h"
#include "convert/ConvertBatch.h"
#include "convert/ConvertController.h"
#include "download/DownloadController.h"
#include "download/list/DownloadQueue.h"
#include "edit/EditController.h"
#include "platform/Desktop.h"
#include "ringtone/RingtoneController.h"
#include "shell/PreviewPanel.h"
#include "shell/TForm1.h"
#include "support/QuietServices.h"
#include "support/RkTest.h"
#include "support/TestClips.h"

using shell::Mode;

namespace {
constexpr int kWait = 60000;

QAction* action(QMenu* menu, const char* name) {
  return menu->findChild<QAction*>(QString::fromLatin1(name));
}

// Sends a drag of `file` onto `target` and drops it; true when the target took it.
bool dropOn(QWidget* target, const QString& file) {
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(file)});
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}
}  // namespace

class TestAppHandOff : public QObject {
  Q_OBJECT
  std::unique_ptr<shell::TForm1> window_;
  QString clip_;
  QStringList foldersOpened_;
  QString playedLog_;

  download::DownloadController* downloads() const {
    return qobject_cast<download::DownloadController*>(window_->controller(Mode::Download));
  }
  convert::ConvertController* converts() const {
    return qobject_cast<convert::ConvertController*>(window_->controller(Mode::Convert));
  }
  edit::EditController* edits() const {
    return qobject_cast<edit::EditController*>(window_->controller(Mode::Edit));
  }

  // Opens the download list's menu on `row` as a right click does.
  QMenu* downloadMenuOn(int row) {
    auto* list = window_->findChild<QTreeView*>("ListView1");
    const QModelIndex index = list->model()->index(row, 0);
    emit list->customContextMenuRequested(list->visualRect(index).center());
    QMenu* menu = downloads()->popupMenu();
    menu->hide();  // its aboutToShow has run
    return menu;
  }

 private slots:
  void initTestCase() {
    window_ = std::make_unique<shell::TForm1>(&app::MakeController, rktest::QuietServices());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    const QString out = window_->workspace().OutputFolder;
    clip_ = rktest::makeClip(out, "fetched.mp4", 3, "320x240");
    QVERIFY(!clip_.isEmpty());
    platform::SetFolderOpener([this](const QString& folder) {
      foldersOpened_ << folder;
      return true;
    });
    // The player stand-in writes down what it was asked to play.
    playedLog_ = QDir::tempPath() + "/played.txt";
    qputenv("RK_PLAYER", rktest::writeScript("rkplayer", QStringLiteral("#!/bin/sh\nprintf '%s' "
                                                                        "\"$1\" > '%1'\n")
                                                             .arg(playedLog_)
                                                             .toUtf8())
                             .toLocal8Bit());
    // Two finished downloads and one still waiting.
    download::DownloadListModel& model = downloads()->queue().model();
    model.append("fetched.mp4", "http://127.0.0.1:9/fetched.mp4");
    model.append("waiting.mp4", "http://127.0.0.1:9/waiting.mp4");
    model.setComplete(0);
  }

  void cleanupTestCase() { window_.reset(); }

  // The menu offers the hand-off only on a finished entry whose file is there.
  void actionsOnlyOnFinishedEntries() {
    QMenu* menu = downloadMenuOn(0);
    for (const char* name : {"HandOffPlay", "HandOffConvert", "HandOffEdit", "HandOffRingtone",
                             "HandOffShowInFolder"}) {
      QVERIFY2(action(menu, name) && action(menu, name)->isVisible(), name);
      QVERIFY(action(menu, name)->isEnabled());
    }
    QCOMPARE(action(menu, "HandOffRingtone")->text(), QString("Make Ringtone"));
    QCOMPARE(action(menu, "HandOffShowInFolder")->text(), QString("Show in Folder"));
    // With RK_SCREENSHOT_DIR set, the open menu over the window is saved there.
    const QString shots = qEnvironmentVariable("RK_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
      auto* list = window_->findChild<QTreeView*>("ListView1");
      const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
      list->setCurrentIndex(list->model()->index(0, 0));
      emit list->customContextMenuRequested(at);
      QVERIFY(QTest::qWaitForWindowExposed(menu));
      QTest::qWait(200);  // let the menu paint before the screen is read
      const QRect area = window_->frameGeometry().united(menu->geometry());
      QVERIFY(QGuiApplication::primaryScreen()
                  ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                  .save(shots + "/hand-off-menu.png"));
      menu->hide();
    }
    menu = downloadMenuOn(1);
    QVERIFY(!action(menu, "HandOffPlay")->isVisible());
    QVERIFY(!action(menu, "HandOffConvert")->isVisible());
  }

  // An entry saved into an earlier output folder still hands on its own file.
  void entrySavedBeforeTheFolderChanged() {
    const QString earlier = QDir::tempPath() + "/earlier-output";
    QVERIFY(QDir().mkpath(earlier));
    const QString saved = rktest::makeClip(earlier, "older.mp4", 1, "320x240");
    QVERIFY(!saved.isEmpty());
    download::DownloadListModel& model = downloads()->queue().model();
    model.append("older.mp4", "http://127.0.0.1:9/older.mp4");
    const int row = model.count() - 1;
    model.state(row).Target = saved;
    model.setComplete(row);
    QMenu* menu = downloadMenuOn(row);
    QVERIFY(action(menu, "HandOffShowInFolder")->isVisible());
    foldersOpened_.clear();
    action(menu, "HandOffShowInFolder")->trigger();
    QCOMPARE(foldersOpened_, QStringList{QFileInfo(saved).absolutePath()});
    model.remove(row);
  }

  void playAndShowInFolder() {
    QFile::remove(playedLog_);
    QMenu* menu = downloadMenuOn(0);
    action(menu, "HandOffPlay")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(playedLog_).size() > 0, kWait);
    QFile played(playedLog_);
    QVERIFY(played.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLocal8Bit(played.readAll()), clip_);
    foldersOpened_.clear();
    action(downloadMenuOn(0), "HandOffShowInFolder")->trigger();
    QCOMPARE(foldersOpened_, QStringList{QFileInfo(clip_).absolutePath()});
    QCOMPARE(window_->state().ActiveMode, Mode::Download);
  }

  // A transfer holds the panel switch: the actions that switch panels are off, and the window
  // refuses the hand-off as its panel buttons would.
  void refusedWhileATransferRuns() {
    window_->state().DownloadBusy = true;
    QMenu* menu = downloadMenuOn(0);
    QVERIFY(!action(menu, "HandOffConvert")->isEnabled());
    QVERIFY(!action(menu, "HandOffEdit")->isEnabled());
    QVERIFY(!action(menu, "HandOffRingtone")->isEnabled());
    QVERIFY(action(menu, "HandOffPlay")->isEnabled());
    for (Mode m : {Mode::Convert, Mode::Edit, Mode::Ringtone}) QVERIFY(!window_->handOff(m, clip_));
    QCOMPARE(window_->state().ActiveMode, Mode::Download);
    QVERIFY(converts()->batch().entries().isEmpty());
    QVERIFY(window_->state().CurrentFile.isEmpty());
    window_->state().DownloadBusy = false;
  }

  void convertThenPlayTheResult() {
    action(downloadMenuOn(0), "HandOffConvert")->trigger();
    QCOMPARE(window_->state().ActiveMode, Mode::Convert);
    const auto& entries = converts()->batch().entries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].path, clip_);

    // Converted with GO (MP3), the finished entry offers its output.
    converts()->batch().setFormatIndex(2);
    auto* list = window_->findChild<QTreeWidget*>("ListViewEx1");
    QVERIFY(list);
    QSignalSpy idle(&converts()->batch(), &convert::ConvertBatch::idle);
    window_->ImageButton1Click();
    QVERIFY(idle.wait(kWait));
    QCOMPARE(entries[0].status, QString(convert::kConversionComplete));
    const QString output = window_->workspace().OutputFolder + "fetched.mp3";
    QCOMPARE(entries[0].output, output);
    emit list->customContextMenuRequested(list->visualItemRect(list->topLevelItem(0)).center());
    QMenu* menu = list->findChild<QMenu*>();
    QVERIFY(menu);
    menu->hide();
    QVERIFY(action(menu, "HandOffPlay")->isVisible());
    QVERIFY(action(menu, "HandOffShowInFolder")->isVisible());
    QVERIFY(!action(menu, "HandOffConvert"));
    QVERIFY(!action(menu, "HandOffEdit"));
    QFile::remove(playedLog_);
    action(menu, "HandOffPlay")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(playedLog_).size() > 0, kWait);
    QFile played(playedLog_);
    QVERIFY(played.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLocal8Bit(played.readAll()), output);
  }

  void editPlaysTheFile() {
    action(downloadMenuOn(0), "HandOffEdit")->trigger();
    QCOMPARE(window_->state().ActiveMode, Mode::Edit);
    QCOMPARE(window_->state().CurrentFile, clip_);
    QVERIFY(edits()->preview().PreviewOpen());
    QVERIFY(!edits()->preview().PreviewPaused());
  }

  void makeRingtoneLoadsTheWaveform() {
    window_->EzRgnBtn6Click();
    QCOMPARE(window_->state().ActiveMode, Mode::Download);
    action(downloadMenuOn(0), "HandOffRingtone")->trigger();
    QCOMPARE(window_->state().ActiveMode, Mode::Ringtone);
    // The working wave of the handed file is what the ringtone panel holds.
    QVERIFY(window_->state().CurrentFile.endsWith(".wav"));
    QVERIFY(QFileInfo(window_->state().CurrentFile).size() > 0);
  }

  // A file dropped on the Ringtone waveform or the Edit preview loads there.
  void dropsLoadThePanel() {
    const QString other =
        rktest::makeClip(QDir::tempPath() + "/drops", "dropped.avi", 2, "160x120");
    QVERIFY(!other.isEmpty());
    auto* box = window_->findChild<QScrollArea*>("ScrollBox1");
    QVERIFY(box);
    const QString before = window_->state().CurrentFile;
    QVERIFY(dropOn(box->viewport(), other));
    QVERIFY(window_->state().CurrentFile.endsWith(".wav"));
    QVERIFY(window_->state().CurrentFile != before);

    QWidget* preview = window_->previewPanel()->videoArea();
    // Outside the Edit panel the preview leaves the drop to the window.
    const QString wave = window_->state().CurrentFile;
    dropOn(preview, other);
    QCOMPARE(window_->state().CurrentFile, wave);
    QVERIFY(!edits()->preview().PreviewOpen());
    window_->EzRgnBtn10Click();
    QCOMPARE(window_->state().ActiveMode, Mode::Edit);
    QVERIFY(dropOn(preview, other));
    QCOMPARE(window_->state().CurrentFile, other);
    QVERIFY(edits()->preview().PreviewOpen());
    // A file that is no media file is not taken.
    QFile text(QDir::tempPath() + "/drops/notes.txt");
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("x");
    text.close();
    dropOn(preview, text.fileName());
    QCOMPARE(window_->state().CurrentFile, other);
  }
};

RK_TEST_VIDEO_MAIN(TestAppHandOff)
#include "test_app_hand_off.moc"
