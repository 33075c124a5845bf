/*
 * Shows the playlist in a fixed-size window and turns clicks, keys, menu commands and drops into
 * calls on the controller. The model holds the truth: commands change it, and its signals make
 * refresh and syncSelection redraw the list. A selection made in the list goes the other way, into
 * the model. The syncing_ flag separates the two directions, so that redrawing is not taken for a
 * user's choice.
 */
#include "player/playlist/TfrmPlaylist.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "player/playlist/PlaylistController.h"
#include "player/playlist/SaveListRule.h"
#include "shell/PlainMessageBox.h"

namespace playlist {
namespace {

// Runs a modal file dialog for opening or saving and returns the chosen path, or an empty string
// when the user cancels. The suffix "txt" is added to a name typed without one.
QString askFile(QWidget* parent, const QString& folder, bool save) {
  QFileDialog dialog(parent, QString(), folder, "Text Files (*.txt)");
  dialog.setDefaultSuffix("txt");
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.selectFile(QString());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

// `controller` is used for as long as the window lives, so it must outlive it.
TfrmPlaylist::TfrmPlaylist(PlaylistController& controller, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                          Qt::WindowTitleHint),
      controller_(controller),
      listFolder_(QDir::currentPath()) {
  setObjectName("frmPlaylist");
  setWindowTitle("Playlist - use right click & drag - drop from Explorer to make list");
  setFixedSize(563, 344);
  QFont f("Tahoma");
  f.setPixelSize(11);
  setFont(f);
  setAcceptDrops(true);

  listView_ = new QTreeWidget(this);
  listView_->setObjectName("ListView1");
  listView_->setColumnCount(1);
  listView_->setHeaderLabels(
      {"FileName (double-click to play, rearrange by drag - drop filenames, DEL to remove "
       "selected file from list)"});
  listView_->setColumnWidth(0, 540);
  listView_->setRootIsDecorated(false);
  listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  listView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  listView_->setSelectionMode(QAbstractItemView::SingleSelection);
  listView_->setDragEnabled(true);
  listView_->setDragDropMode(QAbstractItemView::DragDrop);
  listView_->viewport()->setAcceptDrops(true);
  // Drag and drop events of an item view arrive at its viewport, key presses at the view itself,
  // hence the two filters.
  listView_->viewport()->installEventFilter(this);
  listView_->installEventFilter(this);
  listView_->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(listView_);

  popupMenu_ = new QMenu(this);
  popupMenu_->setObjectName("PopupMenu1");
  popupMenu_->addAction("Remove File", this, &TfrmPlaylist::RemoveFile1Click);
  popupMenu_->addSeparator();
  popupMenu_->addAction("Load List", this, &TfrmPlaylist::LoadList1Click);
  popupMenu_->addAction("Save List", this, &TfrmPlaylist::SaveList1Click);
  popupMenu_->addAction("Clear List", this, &TfrmPlaylist::ClearList1Click);
  popupMenu_->addSeparator();
  popupMenu_->addAction("Shuffle", this, &TfrmPlaylist::Shuffle1Click);
  connect(listView_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { popupMenu_->popup(listView_->viewport()->mapToGlobal(p)); });
  connect(listView_, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });
  connect(listView_, &QTreeWidget::itemSelectionChanged, this, [this] {
    // Changes made by refresh and syncSelection are ignored here; otherwise clearing the list
    // would set the model's selection to -1.
    if (syncing_) return;
    const auto items = listView_->selectedItems();
    controller_.model().select(items.isEmpty() ? -1
                                               : listView_->indexOfTopLevelItem(items.first()));
  });

  Playlist& model = controller_.model();
  connect(&model, &Playlist::entriesChanged, this, &TfrmPlaylist::refresh);
  connect(&model, &Playlist::selectionChanged, this, &TfrmPlaylist::syncSelection);
  // The file choosers are replaceable functions; an empty result means cancelled.
  chooseOpenFile = [this](const QString& folder) { return askFile(this, folder, false); };
  chooseSaveFile = [this](const QString& folder) { return askFile(this, folder, true); };
  // Shows what the model already holds, since its earlier signals were not connected yet.
  refresh();
}

// Rebuilds all rows from the model. Row n is entry n, which the selection and the drop code rely
// on when they use row numbers as model indexes.
void TfrmPlaylist::refresh() {
  syncing_ = true;
  listView_->clear();
  for (const QString& e : controller_.model().entries())
    listView_->addTopLevelItem(new QTreeWidgetItem(QStringList{e}));
  syncing_ = false;
  // The rebuild lost the list's selection, so it is taken from the model again.
  syncSelection(controller_.model().selectedIndex());
}

// Marks the model's selected entry in the list. An index of -1 has no item, which leaves nothing
// selected.
void TfrmPlaylist::syncSelection(int index) {
  syncing_ = true;
  listView_->clearSelection();
  if (QTreeWidgetItem* item = listView_->topLevelItem(index)) {
    item->setSelected(true);
    listView_->setCurrentItem(item);
    listView_->scrollToItem(item);
  }
  syncing_ = false;
}

void TfrmPlaylist::RemoveFile1Click() { controller_.RemoveSelected(); }
void TfrmPlaylist::ClearList1Click() { controller_.ClearList(); }
void TfrmPlaylist::Shuffle1Click() { controller_.Shuffle(); }
void TfrmPlaylist::ListView1DblClick() { controller_.PlaySelected(); }
// The dragged row is taken to be the selected one, as the list allows a single selection. `target`
// is the row the entry is placed before.
void TfrmPlaylist::ListView1DragDrop(int target) {
  controller_.model().move(controller_.model().selectedIndex(), target);
}
void TfrmPlaylist::AcceptFiles(const QStringList& paths) { controller_.AddDropped(paths); }

void TfrmPlaylist::LoadList1Click() {
  const QString path = chooseOpenFile(listFolder_);
  if (path.isEmpty()) return;
  // LoadList empties the list before it reads, so after this message the window shows no entries.
  if (!controller_.LoadList(path))
    shell::PlainMessageBox(this, QMessageBox::Critical, windowTitle(),
                           QString("Cannot open file \"%1\".").arg(QDir::toNativeSeparators(path)));
}

void TfrmPlaylist::SaveList1Click() {
  const QString path = chooseSaveFile(listFolder_);
  if (path.isEmpty()) return;
  switch (controller_.SaveList(path)) {
    case PlaylistController::SaveResult::Saved:
      break;
    case PlaylistController::SaveResult::Refused:
      QMessageBox::information(this, windowTitle(), kSaveListRefusedMessage);
      break;
    case PlaylistController::SaveResult::Failed:
      shell::PlainMessageBox(this, QMessageBox::Critical, windowTitle(),
                             QString("Cannot create file \"%1\".").arg(path));
      break;
  }
}

// Handles a key for both the list and the window, and returns true when it was used. Escape hides
// the window without destroying it, so the list stays as it was.
bool TfrmPlaylist::FormKeyDown(int key) {
  // The three tests run one after the other on the same key.
  bool handled = false;
  if (key == Qt::Key_Delete) {
    RemoveFile1Click();
    handled = true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    ListView1DblClick();
    handled = true;
  }
  if (key == Qt::Key_Escape) {
    hide();
    handled = true;
  }
  return handled;
}

void TfrmPlaylist::keyPressEvent(QKeyEvent* event) {
  if (!FormKeyDown(event->key())) QWidget::keyPressEvent(event);
}

void TfrmPlaylist::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmPlaylist::dropEvent(QDropEvent* event) {
  QStringList paths;
  // Addresses that are not local files are dropped here; AddDropped then checks the extension and
  // the kind of file.
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  AcceptFiles(paths);
  event->acceptProposedAction();
}

// Catches keys and drops before the list acts on them. Returning true ends the handling; a key
// that FormKeyDown does not use, such as an arrow, goes on to the list.
bool TfrmPlaylist::eventFilter(QObject* watched, QEvent* event) {
  // The window sees keys before the list does.
  if (watched == listView_ && event->type() == QEvent::KeyPress)
    return FormKeyDown(static_cast<QKeyEvent*>(event)->key());
  if (watched != listView_->viewport()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* e = static_cast<QDragMoveEvent*>(event);
      // Only our own entries, or files from a file manager.
      if (e->source() == listView_ || e->mimeData()->hasUrls())
        e->acceptProposedAction();
      else
        e->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      if (e->source() == listView_) {
        QTreeWidgetItem* target = listView_->itemAt(e->position().toPoint());
        // A drop on the empty space below the rows has no target and moves nothing.
        if (target) ListView1DragDrop(listView_->indexOfTopLevelItem(target));
        // The model has already made the move and refresh has rebuilt the rows. Reporting a move
        // action would have the view delete the dragged row itself.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
      } else {
        // Files dropped on the list take the same path as files dropped on the window.
        dropEvent(e);
      }
      return true;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

}  // namespace playlist
