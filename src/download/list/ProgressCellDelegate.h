#pragma once
// Draws the progress bar of a transferring entry inside its Progress cell, so the bar moves with
// the cell when the list scrolls, and the cell's text (speed, time left) over it.
#include <QStyledItemDelegate>

namespace download {

class ProgressCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace download
