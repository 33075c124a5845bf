/*
 * Runs the association command through its real message boxes and checks the texts shown and the
 * files left under the test home. A polling timer presses the buttons, since the command blocks
 * while a box is open. The tests share that home and Qt Test runs slots in declaration order, so
 * the refusal, which expects no desktop entry, comes before the test that creates one.
 */
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "player/startup/AssociateWithFiles.h"
#include "player/startup/FileAssociations.h"
#include "support/RkTest.h"

using namespace startup;

namespace {

// Answers every message box that comes up with `answer` and records its text.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(QMessageBox::StandardButton answer) : answer_(answer) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Most ticks can find no box open yet, and these record nothing.
      if (!box) return;
      texts << box->text();
      QAbstractButton* b = box->button(answer_);
      // A box without the wanted button, such as a closing notice after Yes, is dismissed with Ok.
      if (!b) b = box->button(QMessageBox::Ok);
      b->click();
    });
    // Repeats, because one command can open two boxes in a row.
    timer_.start(10);
  }
  QStringList texts;

 private:
  QMessageBox::StandardButton answer_;
  QTimer timer_;
};

QString desktopFile() {
  return rktest::homeDir() + "/.local/share/applications/" + kDesktopFileName;
}

}  // namespace

class TestAssociateUi : public QObject {
  Q_OBJECT
 private slots:
  void noneButYesChangesNothing() {
    BoxAnswerer no(QMessageBox::No);
    AssociateWithFiles1Click(nullptr, "/opt/rk/rkplayer");
    QCOMPARE(no.texts, QStringList{kAssociateQuestion});
    QVERIFY(!QFile::exists(desktopFile()));
  }

  void yesRegistersAndSaysFinished() {
    BoxAnswerer yes(QMessageBox::Yes);
    AssociateWithFiles1Click(nullptr, "/opt/rk/rkplayer");
    QCOMPARE(yes.texts, (QStringList{kAssociateQuestion, kAssociateFinished}));
    QFile f(desktopFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(f.readAll());
    // The line breaks on both sides pin the whole line, including the quotes around the program.
    QVERIFY(entry.contains("\nExec=\"/opt/rk/rkplayer\" %f\n"));
    QVERIFY(entry.contains("\nIcon=" + PlayerIconPath() + "\n"));
    QFile icon(PlayerIconPath());
    QVERIFY(icon.open(QIODevice::ReadOnly));
    QCOMPARE(icon.readAll(), PlayerIconSvg());
  }

  void failureShowsTheErrorAndNoFinished() {
    // A file where the configuration folder should be makes mimeapps.list unwritable.
    const QString config = rktest::homeDir() + "/blocked-config";
    QFile(config).open(QIODevice::WriteOnly);
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    BoxAnswerer yes(QMessageBox::Yes);
    AssociateWithFiles1Click(nullptr, "/opt/rk/rkplayer");
    // Put back before the checks, because a failing check leaves the slot at once and would keep
    // the blocked folder for later code.
    qputenv("XDG_CONFIG_HOME", (rktest::homeDir() + "/.config").toLocal8Bit());
    QCOMPARE(yes.texts.size(), 2);
    QCOMPARE(yes.texts.first(), QString(kAssociateQuestion));
    QVERIFY(yes.texts.last() != QString(kAssociateFinished));
  }
};

RK_TEST_GUI_MAIN(TestAssociateUi)
#include "TestAssociateUi.moc"
