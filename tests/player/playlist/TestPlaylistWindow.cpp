/*
 * Drives the playlist window with its controller and a fake host, and compares what the list view
 * shows with what the model holds. Changes are made from both sides, through the model and through
 * clicks, keys and drops on the window, so each direction of updating is exercised. File dialogs
 * are replaced by the window's chooseOpenFile and chooseSaveFile hooks. Message boxes block their
 * caller, so a timer that closes the box is queued before the click that opens it.
 */
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "FakePlayerHost.h"
#include "player/playlist/PlaylistController.h"
#include "player/playlist/SaveListRule.h"
#include "player/playlist/TfrmPlaylist.h"
#include "support/RkTest.h"

using namespace playlist;

namespace {

// Keeps the view's order, so comparing the result with the model's entries checks order as well as
// content.
QStringList shown(const TfrmPlaylist& w) {
  QStringList out;
  for (int i = 0; i < w.listView()->topLevelItemCount(); ++i)
    out << w.listView()->topLevelItem(i)->text(0);
  return out;
}

// Gives -1 when nothing is selected, the same value for an empty list and for a cleared selection.
int shownSelection(const TfrmPlaylist& w) {
  const auto items = w.listView()->selectedItems();
  return items.isEmpty() ? -1 : w.listView()->indexOfTopLevelItem(items.first());
}

// Closes the next message box and hands back its text (and its text format).
QString* catchMessageBox(Qt::TextFormat* format = nullptr) {
  // On the heap because the lambda fills it after this function has returned. The caller owns it,
  // and it stays empty if no message box was active when the timer fired.
  auto* text = new QString;
  // A zero timer fires on the next turn of an event loop, here the one the modal box runs while it
  // blocks. It fires once, so each call serves a single box.
  QTimer::singleShot(0, [text, format] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      *text = box->text();
      if (format) *format = box->textFormat();
      // Without this the click handler under test would never return.
      box->accept();
    }
  });
  return text;
}

}  // namespace

class TestPlaylistWindow : public QObject {
  Q_OBJECT
 private slots:
  void looksAsDescribed() {
    FakePlayerHost host;
    PlaylistController c(host, "/nowhere/");
    TfrmPlaylist w(c);
    QCOMPARE(w.objectName(), QString("frmPlaylist"));
    QCOMPARE(w.windowTitle(),
             QString("Playlist - use right click & drag - drop from Explorer to make list"));
    QCOMPARE(w.size(), QSize(563, 344));
    QCOMPARE(w.listView()->objectName(), QString("ListView1"));
    QCOMPARE(w.listView()->headerItem()->text(0),
             QString("FileName (double-click to play, rearrange by drag - drop filenames, DEL "
                     "to remove selected file from list)"));
    // The list folder starts as the process's current directory, not as the folder given to the
    // controller.
    QCOMPARE(w.ListFolder(), QDir::currentPath());
    auto* menu = w.findChild<QMenu*>("PopupMenu1");
    QVERIFY(menu);
    QStringList items;
    // Separators become "-" so that one comparison covers grouping, wording and order.
    for (QAction* a : menu->actions()) items << (a->isSeparator() ? "-" : a->text());
    QCOMPARE(items, (QStringList{"Remove File", "-", "Load List", "Save List", "Clear List", "-",
                                 "Shuffle"}));
  }

  void viewFollowsTheListBothWays() {
    FakePlayerHost host;
    PlaylistController c(host, "/nowhere/");
    TfrmPlaylist w(c);
    c.model().setEntries({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
    QCOMPARE(shown(w), c.model().entries());
    c.model().select(2);
    QCOMPARE(shownSelection(w), 2);
    w.listView()->setCurrentItem(w.listView()->topLevelItem(0));  // as a click does
    QCOMPARE(c.SelectedIndex(), 0);
    // The target counts positions before the move: from a, b, c with index 0 selected, dropping on
    // 2 puts a at index 1.
    w.ListView1DragDrop(2);  // the selected first entry goes before the third
    QCOMPARE(shown(w), (QStringList{"/m/b.mp3", "/m/a.mp3", "/m/c.mp3"}));
    w.Shuffle1Click();
    // The shuffled order is not predictable, so the view is compared with the model instead of a
    // fixed list.
    QCOMPARE(shown(w), c.model().entries());
    QCOMPARE(shownSelection(w), -1);
  }

  void keys() {
    QTemporaryDir dir;
    const QString file = dir.path() + "/b.mp3";
    // The temporary QFile closes at the end of the statement and leaves an empty file, so the
    // entry played below exists on disk.
    QFile(file).open(QIODevice::WriteOnly);
    FakePlayerHost host;
    PlaylistController c(host, dir.path() + "/");
    TfrmPlaylist w(c);
    // The window has to be visible first, or the check after Escape would pass without Escape
    // doing anything.
    w.show();
    c.model().setEntries({"/m/a.mp3", file, "/m/c.mp3"});
    c.model().select(1);
    w.listView()->setFocus();
    QTest::keyClick(w.listView(), Qt::Key_Return);
    QCOMPARE(host.calls, QStringList{"play " + file});
    // Playing keeps the selection, so Delete removes the entry that Return has just played.
    QTest::keyClick(w.listView(), Qt::Key_Delete);
    QCOMPARE(shown(w), (QStringList{"/m/a.mp3", "/m/c.mp3"}));
    QTest::keyClick(w.listView(), Qt::Key_Escape);
    QVERIFY(!w.isVisible());
  }

  void droppedFilesAreFiltered() {
    FakePlayerHost host;
    PlaylistController c(host, "/nowhere/");
    TfrmPlaylist w(c);
    // The upper-case extension shows that the filter ignores case and that the name is kept as
    // dropped.
    w.AcceptFiles({"/t/readme.txt", "/t/CLIP.MP4"});
    QCOMPARE(shown(w), QStringList{"/t/CLIP.MP4"});
  }

  void saveListRefusedShowsTheMessageAndWritesNothing() {
    FakePlayerHost host;
    PlaylistController c(host, "/nowhere/");
    TfrmPlaylist w(c);
    c.model().setEntries({"/m/a.mp3"});
    QString folderAsked;
    w.chooseSaveFile = [&](const QString& folder) {
      folderAsked = folder;
      return QString("/usr/lists.txt");
    };
    std::unique_ptr<QString> text(catchMessageBox());
    w.SaveList1Click();
    QCOMPARE(*text, QString(kSaveListRefusedMessage));
    QCOMPARE(folderAsked, w.ListFolder());
  }

  void fileNamesInMessagesArePlainText_data() {
    // Both names hold markup that Qt would render under automatic text detection.
    QTest::addColumn<QString>("name");
    QTest::newRow("italics") << "<i>y.m3u";
    QTest::newRow("picture") << "a<img src=x>.m3u";
  }
  void fileNamesInMessagesArePlainText() {
    QFETCH(QString, name);
    FakePlayerHost host;
    PlaylistController c(host, "/nowhere/");
    TfrmPlaylist w(c);
    const QString path = "/nowhere/" + name;
    w.chooseOpenFile = [&](const QString&) { return path; };
    // Starts as a value the check rejects, so only a box set to plain text can pass.
    Qt::TextFormat format = Qt::AutoText;
    std::unique_ptr<QString> text(catchMessageBox(&format));
    w.LoadList1Click();
    QCOMPARE(*text, "Cannot open file \"" + path + "\".");
    QCOMPARE(format, Qt::PlainText);
  }

  void loadAndSaveThroughTheDialogs() {
    QTemporaryDir dir;
    const QString media = dir.path() + "/a.mp3";
    QFile(media).open(QIODevice::WriteOnly);
    FakePlayerHost host;
    PlaylistController c(host, dir.path() + "/");
    TfrmPlaylist w(c);
    // Only the first entry exists on disk; the second is gone from the list after the round trip.
    c.model().setEntries({media, "/gone/b.mp3"});
    const QString list = dir.path() + "/list.txt";
    w.chooseSaveFile = [&](const QString&) { return list; };
    w.SaveList1Click();
    // Emptied so that entries seen later can only have come from the saved file.
    c.ClearList();
    w.chooseOpenFile = [](const QString&) { return QString(); };  // Cancel
    w.LoadList1Click();
    QVERIFY(shown(w).isEmpty());
    w.chooseOpenFile = [&](const QString&) { return list; };
    w.LoadList1Click();
    QCOMPARE(shown(w), QStringList{media});
  }
};

RK_TEST_GUI_MAIN(TestPlaylistWindow)
#include "TestPlaylistWindow.moc"
