#include "download/list/ProgressCellDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include "download/list/DownloadListModel.h"

namespace download {

void ProgressCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  if (!index.data(DownloadListModel::ProgressShownRole).toBool()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const qint64 maximum = index.data(DownloadListModel::ProgressMaximumRole).toLongLong();
  const qint64 position = index.data(DownloadListModel::ProgressPositionRole).toLongLong();
  // Bars take int ranges; files may be larger.
  constexpr int kSteps = 10000;
  QStyleOptionProgressBar bar;
  bar.rect = option.rect.adjusted(1, 1, -1, -1);
  bar.state = option.state | QStyle::State_Horizontal;
  bar.direction = option.direction;
  bar.fontMetrics = option.fontMetrics;
  bar.minimum = 0;
  bar.maximum = kSteps;
  bar.progress =
      maximum > 0 ? int(qBound(qint64(0), position * kSteps / maximum, qint64(kSteps))) : 0;
  // Speed and time left over the bar, in the bar's own colours (the style keeps the part over
  // the filled chunk readable); the cell is narrow, so the font steps down to fit.
  const QString text = index.data(Qt::DisplayRole).toString();
  const QRect area = bar.rect.adjusted(2, 0, -2, 0);
  QFont font = option.font;
  while (QFontMetrics(font).horizontalAdvance(text) > area.width() && font.pointSizeF() > 6.5)
    font.setPointSizeF(font.pointSizeF() - 0.5);
  bar.fontMetrics = QFontMetrics(font);
  bar.text = bar.fontMetrics.elidedText(text, Qt::ElideRight, area.width());
  bar.textVisible = !text.isEmpty();
  bar.textAlignment = Qt::AlignCenter;
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  painter->save();
  painter->setFont(font);
  style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
  painter->restore();
}

}  // namespace download
