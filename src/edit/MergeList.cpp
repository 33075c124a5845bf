/*
 * Keeps an ordered list of paths that the user rearranges by dragging. The rows themselves are the
 * data: paths() reads their text, and a drop computes a new order from it and rebuilds the rows.
 * Qt's own row moving is bypassed, so MoveBefore alone decides where an entry lands.
 */
#include "edit/MergeList.h"

#include <QDropEvent>
#include <QHeaderView>

#include "shell/TextFormats.h"

namespace edit {

void MoveBefore(QStringList& items, int dragged, int target) {
  if (dragged < 0 || target < 0 || dragged >= items.size() || target >= items.size()) return;
  // Insert a copy at the target's index, then delete the dragged entry.
  items.insert(target, items.at(dragged));
  // The copy shifts later entries by one. In A B C D, moving 0 to 2 gives A B A C D and removes
  // index 0; moving 3 to 1 gives A D B C D and removes index 4.
  items.removeAt(dragged < target ? dragged : dragged + 1);
}

MergeList::MergeList(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("ListView2");
  setColumnCount(1);
  setHeaderLabels({QStringLiteral("FileName")});
  header()->setSectionsMovable(false);
  header()->setSectionsClickable(false);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::InternalMove);
  setDropIndicatorShown(true);
  setContextMenuPolicy(Qt::CustomContextMenu);
}

QStringList MergeList::paths() const {
  QStringList out;
  for (int i = 0; i < topLevelItemCount(); ++i) out << topLevelItem(i)->text(0);
  return out;
}

void MergeList::addItem(const QString& path) {
  auto* item = new QTreeWidgetItem(this, {path});
  item->setToolTip(0, shell::PlainToolTip(path));
  // Entries are moved only by the list's own drop rule, never nested into another.
  item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
}

int MergeList::currentRow() const {
  QTreeWidgetItem* item = currentItem();
  return item ? indexOfTopLevelItem(item) : -1;
}

void MergeList::setCurrentRow(int row) {
  if (QTreeWidgetItem* item = topLevelItem(row)) setCurrentItem(item);
}

void MergeList::removeSelected() {
  QTreeWidgetItem* item = currentItem();
  // takeTopLevelItem hands ownership to the caller, hence the delete. The current item can be
  // unselected, and then it stays.
  if (item && item->isSelected()) delete takeTopLevelItem(indexOfTopLevelItem(item));
}

void MergeList::ListView2DragDrop(int dragged, int target) {
  QStringList items = paths();
  MoveBefore(items, dragged, target);
  // An unchanged order keeps the existing items; otherwise clear() deletes them, so no item
  // pointer may be held across this call.
  if (items == paths()) return;
  clear();
  for (const QString& path : items) addItem(path);
  // Dragging downwards removes a row above the target, so the entry ends one row higher: 0 dropped
  // on 2 lands at 1.
  setCurrentRow(dragged < target ? target - 1 : target);
}

// Drags from elsewhere are refused.
void MergeList::dragEnterEvent(QDragEnterEvent* e) {
  if (e->source() == this)
    QTreeWidget::dragEnterEvent(e);
  else
    e->ignore();
}

void MergeList::dragMoveEvent(QDragMoveEvent* e) {
  if (e->source() == this)
    QTreeWidget::dragMoveEvent(e);
  else
    e->ignore();
}

void MergeList::dropEvent(QDropEvent* e) {
  const int dragged = currentRow();
  QTreeWidgetItem* target = itemAt(e->position().toPoint());
  // With a move action Qt would remove the dragged row itself once the drag ends, on top of the
  // reordering done here.
  e->setDropAction(Qt::IgnoreAction);
  e->accept();
  if (e->source() != this || dragged < 0 || !target) return;
  ListView2DragDrop(dragged, indexOfTopLevelItem(target));
}

}  // namespace edit
