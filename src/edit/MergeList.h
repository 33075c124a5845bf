#pragma once
// The merge list ListView2: one column "FileName" holding full paths in merge order, reordered by
// dragging within the list.
#include <QTreeWidget>

namespace edit {

// The list's drop rule: the dragged entry lands just before the target (onto itself: unchanged).
void MoveBefore(QStringList& items, int dragged, int target);

class MergeList : public QTreeWidget {
  Q_OBJECT
 public:
  explicit MergeList(QWidget* parent = nullptr);
  QStringList paths() const;
  void addItem(const QString& path);
  int currentRow() const;
  void setCurrentRow(int row);
  // "Remove File": the selected entry, if any.
  void removeSelected();
  void ListView2DragDrop(int dragged, int target);

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
};

}  // namespace edit
