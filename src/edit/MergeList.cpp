#include "edit/MergeList.h"

#include <QDropEvent>

namespace edit {

void MoveBefore(QStringList& items, int dragged, int target) {
  if (dragged < 0 || target < 0 || dragged >= items.size() || target >= items.size()) return;
  // Insert a copy at the target's index, then delete the dragged entry.
  items.insert(target, items.at(dragged));
  items.removeAt(dragged < target ? dragged : dragged + 1);
}

MergeList::MergeList(QWidget* parent) : QListWidget(parent) {
  setObjectName("ListView2");
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::InternalMove);
  setDropIndicatorShown(true);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setToolTip("FileName");
}

QStringList MergeList::paths() const {
  QStringList out;
  for (int i = 0; i < count(); ++i) out << item(i)->text();
  return out;
}

void MergeList::ListView2DragDrop(int dragged, int target) {
  QStringList items = paths();
  MoveBefore(items, dragged, target);
  if (items == paths()) return;
  clear();
  addItems(items);
  setCurrentRow(dragged < target ? target - 1 : target);
}

// Drags from elsewhere are refused.
void MergeList::dragEnterEvent(QDragEnterEvent* e) {
  if (e->source() == this)
    QListWidget::dragEnterEvent(e);
  else
    e->ignore();
}

void MergeList::dragMoveEvent(QDragMoveEvent* e) {
  if (e->source() == this)
    QListWidget::dragMoveEvent(e);
  else
    e->ignore();
}

void MergeList::dropEvent(QDropEvent* e) {
  const int dragged = currentRow();
  QListWidgetItem* target = itemAt(e->position().toPoint());
  e->setDropAction(Qt::IgnoreAction);
  e->accept();
  if (e->source() != this || dragged < 0 || !target) return;
  ListView2DragDrop(dragged, row(target));
}

}  // namespace edit
