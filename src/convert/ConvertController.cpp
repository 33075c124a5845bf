/*
 * Builds the Convert panel and links it to batch_, which owns the entries and runs the
 * conversions. Menu clicks, dropped files and the format box go in as calls on batch_; its signals
 * come back to refresh(), refreshRow() and refreshControls(), which copy its state into the
 * widgets. Those three skip widgets that do not exist yet, so batch_ can be used before populate()
 * has run. Finished outputs are collected until the batch goes idle and are then announced
 * together.
 */
#include "convert/ConvertController.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "convert/OutputFormats.h"
#include "shell/HandOffMenu.h"

namespace convert {

namespace {
// The format is chosen from the drop-down only: typed keys and the mouse wheel are dropped.
class KeyEater : public QObject {
 public:
  using QObject::QObject;
  // Returning true ends the event here, before the watched box sees it. Mouse clicks pass on, so
  // the list can still be opened.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
        event->type() == QEvent::Wheel)
      return true;
    return QObject::eventFilter(watched, event);
  }
};

constexpr int kFileNameWidth = 300;
constexpr int kProgressWidth = 150;
}  // namespace

ConvertController::ConvertController(shell::PanelHost& host, QObject* parent)
    : shell::PanelController(host, parent), batch_(host.state(), host.workspace()) {
  // Set through the same setter a caller would use, so the batch's message sink and messageBox_
  // hold the same function.
  setMessageBox([this](const QString& text) {
    QWidget* owner = host_.window();
    QMessageBox box(QMessageBox::Information, owner ? owner->windowTitle() : QString(), text,
                    QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);  // may name a file
    box.exec();
  });
  connect(&batch_, &ConvertBatch::entriesChanged, this, &ConvertController::refresh);
  connect(&batch_, &ConvertBatch::entryChanged, this, &ConvertController::refreshRow);
  connect(&batch_, &ConvertBatch::controlsChanged, this, &ConvertController::refreshControls);
  // The end of a batch is worth a word when the window is behind another.
  connect(&batch_, &ConvertBatch::converted, this,
          [this](const QString& output) { converted_ << output; });
  connect(&batch_, &ConvertBatch::idle, this, [this] {
    // The batch also goes idle when nothing was converted, for example after GO on an empty list
    // or a failure of the first entry; there is nothing to announce then. Files finished before a
    // later failure are still announced.
    if (converted_.isEmpty()) return;
    QStringList names;
    for (const QString& f : std::as_const(converted_)) names << QFileInfo(f).fileName();
    // One output is passed as the file itself, several as the folder of the last one.
    const QString path =
        converted_.size() == 1 ? converted_.first() : QFileInfo(converted_.last()).absolutePath();
    // Emptied so that the next batch does not announce these files again; names and path are
    // already copied.
    converted_.clear();
    host_.workFinished(QString::fromLatin1(kConversionComplete), names.join(QStringLiteral(", ")),
                       path);
  });
}

void ConvertController::setMessageBox(std::function<void(const QString&)> box) {
  messageBox_ = std::move(box);
  batch_.setMessageSink(messageBox_);
}

void ConvertController::populate(QWidget* workArea, QWidget* optionsPanel) {
  // The work area is either the group box itself or the place it fills.
  groupBox_ = qobject_cast<QGroupBox*>(workArea);
  // A plain widget gets a group box that fills it without margins; from here on both cases are the
  // same.
  if (!groupBox_) {
    groupBox_ = new QGroupBox(workArea);
    auto* outer = new QVBoxLayout(workArea);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(groupBox_);
  }
  groupBox_->setObjectName(QStringLiteral("GroupBox1"));
  groupBox_->setTitle(QStringLiteral("Convert Video (right click to add file)"));

  list_ = new QTreeWidget(groupBox_);
  list_->setObjectName(QStringLiteral("ListViewEx1"));
  list_->setColumnCount(2);
  list_->setHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Progress")});
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Column lock: the dividers cannot be dragged.
  QHeaderView* header = list_->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->resizeSection(0, kFileNameWidth);
  header->resizeSection(1, kProgressWidth);
  auto* inner = new QVBoxLayout(groupBox_);
  inner->setContentsMargins(6, 6, 6, 6);
  inner->addWidget(list_);

  menu_ = new QMenu(list_);
  addFileAction_ =
      menu_->addAction(QStringLiteral("Add File"), this, &ConvertController::AddFile2Click);
  addFileAction_->setObjectName(QStringLiteral("AddFile2"));
  removeFileAction_ =
      menu_->addAction(QStringLiteral("Remove File"), this, &ConvertController::RemoveFile2Click);
  removeFileAction_->setObjectName(QStringLiteral("RemoveFile2"));
  for (QWidget* w :
       {static_cast<QWidget*>(list_.data()), static_cast<QWidget*>(groupBox_.data())}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& pos) {
      // Only a click on a list row yields an item. The group box and the empty part of the list
      // give -1, for which the hand-off callback below returns an empty path.
      QTreeWidgetItem* item = w == list_ ? list_->itemAt(pos) : nullptr;
      // This is the row under the pointer and serves the hand-off actions; Remove File goes by the
      // selected row instead.
      menuRow_ = item ? list_->indexOfTopLevelItem(item) : -1;
      menu_->popup(w->mapToGlobal(pos));
    });
  }
  // A finished entry's output is handed on from here.
  shell::AddHandOffActions(host_, menu_, shell::kHandOffPlay | shell::kHandOffShowInFolder, [this] {
    const auto& entries = batch_.entries();
    // The list may have changed since the row was noted, so its range is checked again. The output
    // must also still be on disk, as the user may have moved or deleted it.
    if (menuRow_ < 0 || menuRow_ >= entries.size()) return QString();
    const ConvertEntry& e = entries[menuRow_];
    const bool done =
        e.status == QLatin1String(kConversionComplete) && QFileInfo(e.output).isFile();
    return done ? e.output : QString();
  });

  auto* formatLabel = new QLabel(QStringLiteral("Select output format"), optionsPanel);
  formatLabel->setGeometry(16, 12, 230, 16);
  formatBox_ = new QComboBox(optionsPanel);
  formatBox_->setObjectName(QStringLiteral("ComboBox1"));
  formatBox_->setGeometry(16, 32, 230, 22);
  // Items are added in table order, because the box's index is passed on unchanged as the format
  // index.
  for (const OutputFormat& f : OutputFormats()) formatBox_->addItem(QLatin1String(f.itemText));
  // Chosen before the signal is connected; the batch starts with format 0 as well, so the two
  // agree.
  formatBox_->setCurrentIndex(0);
  // The box is the filter's parent, so both are deleted together.
  formatBox_->installEventFilter(new KeyEater(formatBox_));
  connect(formatBox_, &QComboBox::currentIndexChanged, &batch_, &ConvertBatch::setFormatIndex);

  auto* howTo = new QGroupBox(QStringLiteral("How to use"), optionsPanel);
  howTo->setGeometry(262, 6, 335, 92);
  auto* howToText = new QLabel(
      QStringLiteral("Use right click on files list above to add files into list (or use drag - "
                     "drop from Explorer), select output format, click GO"),
      howTo);
  howToText->setWordWrap(true);
  auto* howToLayout = new QVBoxLayout(howTo);
  howToLayout->addWidget(howToText);

  // The batch may already hold entries, for instance from takeFile(), so the new widgets are
  // filled from it at once.
  refresh();
  refreshControls();
}

void ConvertController::go() {
  if (host_.state().ConversionBusy) return;
  batch_.go();
}

void ConvertController::filesDropped(const QStringList& paths) { batch_.DropFiles(paths); }

void ConvertController::exitCleanup() { batch_.ExitCleanup(); }

// False means either that adding is locked or that the batch refused the file; in the second case
// it has already shown a message.
bool ConvertController::takeFile(const QString& path) {
  if (!batch_.addFileEnabled()) return false;
  return batch_.AddFile(path);
}

QString ConvertController::chooseFile() {
  // A chooser_ that is set takes the place of the file dialog.
  if (chooser_) return chooser_();
  return QFileDialog::getOpenFileName(host_.window(), QString(), QString(), MediaFilesFilter());
}

void ConvertController::AddFile2Click() {
  if (!batch_.addFileEnabled()) return;
  const QString path = chooseFile();
  // The dialog returns an empty path when it is cancelled.
  if (path.isEmpty()) return;
  batch_.AddFile(path);
}

void ConvertController::RemoveFile2Click() {
  if (!list_) return;
  QTreeWidgetItem* item = list_->currentItem();
  // An item can stay current after its selection was cleared, so being current is not enough to
  // remove it.
  if (!item || !item->isSelected()) return;
  batch_.RemoveFile(list_->indexOfTopLevelItem(item));
}

// Rows are matched by position, not by entry. When the second of four entries is removed, the last
// item is deleted and the remaining three are rewritten, so the second row now shows the former
// third entry. takeTopLevelItem() gives up ownership, hence the delete.
void ConvertController::refresh() {
  if (!list_) return;
  const auto& entries = batch_.entries();
  while (list_->topLevelItemCount() > entries.size())
    delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
  while (list_->topLevelItemCount() < entries.size()) list_->addTopLevelItem(new QTreeWidgetItem);
  for (int row = 0; row < entries.size(); ++row) refreshRow(row);
}

void ConvertController::refreshRow(int row) {
  if (!list_ || row < 0 || row >= list_->topLevelItemCount() || row >= batch_.entries().size())
    return;
  const ConvertEntry& entry = batch_.entries()[row];
  QTreeWidgetItem* item = list_->topLevelItem(row);
  item->setText(0, entry.path);
  item->setText(1, entry.status);
  auto* bar = qobject_cast<QProgressBar*>(list_->itemWidget(item, 1));
  // Since rows are reused, a bar left from another entry is taken away here, which uncovers the
  // status text.
  if (!entry.hasProgress) {
    if (bar) list_->removeItemWidget(item, 1);
    return;
  }
  if (!bar) {
    bar = new QProgressBar;
    bar->setTextVisible(false);
    // The list takes ownership of the bar, which covers the status text in this cell.
    list_->setItemWidget(item, 1, bar);
  }
  // QProgressBar shows a moving busy indicator for the range 0 to 0. At least 1 keeps the bar
  // empty while the maximum is still unknown.
  const int max = static_cast<int>(qMax<qint64>(entry.progressMax, 1));
  bar->setRange(0, max);
  // The output can outgrow its expected size: position 1200 of 1000 is shown as 1000, where
  // setValue() would ignore a value out of range.
  bar->setValue(static_cast<int>(qBound(qint64(0), entry.progressPos, qint64(max))));
  // QProgressBar replaces only %p, %v and %m in its format, so the percent sign in a text like
  // "42% · 0:13 left" is shown as it is.
  bar->setFormat(entry.progressText);
  bar->setTextVisible(!entry.progressText.isEmpty());
}

// The batch decides what is enabled; this only copies its three flags, so a lock must be changed
// there to last.
void ConvertController::refreshControls() {
  if (formatBox_) formatBox_->setEnabled(batch_.formatBoxEnabled());
  if (addFileAction_) addFileAction_->setEnabled(batch_.addFileEnabled());
  if (removeFileAction_) removeFileAction_->setEnabled(batch_.removeFileEnabled());
}

}  // namespace convert
