#pragma once
// The merge list ListView2: full paths in merge order, reordered by dragging within the list.
#include <QListWidget>

namespace edit {

// The list's drop rule: the dragged entry lands just before the target (onto itself: unchanged).
void MoveBefore(QStringList& items, int dragged, int target);

class MergeList : public QListWidget {
  Q_OBJECT
 public:
  explicit MergeList(QWidget* parent = nullptr);
  QStringList paths() const;
  void ListView2DragDrop(int dragged, int target);

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
};

}  // namespace edit
