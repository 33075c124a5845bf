/*
 * Connects the Download panel's widgets to the objects that do the work. The constructor builds
 * the queue, the scheduler, the flow and the helper check and joins them with callbacks;
 * populate() later creates the widgets on top of them. A GO takes the address text to the flow,
 * after a helper check when the built-in resolver will answer, and puts the returned text back
 * into the box. The cancel notice depends on both the queue and the scheduler, so its visibility
 * and its click test the same condition.
 */
#include "download/DownloadController.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStringList>
#include <QTreeView>

#include "download/CancelNotice.h"
#include "download/list/ProgressCellDelegate.h"
#include "helpers/UpdateProgress.h"
#include "platform/Config.h"
#include "shell/HandOffMenu.h"
#include "shell/MessageBoxPrompts.h"
#include "shell/Settings.h"
#include "shell/TextFit.h"

namespace download {

DownloadController::DownloadController(shell::PanelHost& host, QObject* parent)
    : DownloadController(host, DownloadOptions{}, parent) {}

DownloadController::DownloadController(shell::PanelHost& host, DownloadOptions options,
                                       QObject* parent)
    : shell::PanelController(host, parent),
      prompts_(std::move(options.prompts)),
      resolver_([this] { return host_.settings().path(); }) {
  // The window is passed as a function, so it is looked up when the prompts ask for it and not
  // during construction.
  if (!prompts_)
    prompts_ = std::make_shared<shell::MessageBoxPrompts>([this] { return host_.window(); });
  // Both ways of resolving get the same read timeout; the extractor has a separate limit of its
  // own.
  resolver_.client().setReadTimeout(options.resolverReadTimeoutMs);
  resolver_.builtin().setReadTimeout(options.resolverReadTimeoutMs);
  resolver_.builtin().setExtractorTimeout(options.extractorTimeoutMs);
  // Media addresses found by the extractor may need the request headers it named.
  transfer_.setHeaderLookup(
      [this](const QString& url) { return resolver_.builtin().HeadersFor(url); });
  // And the range size it asked for.
  transfer_.setChunkLookup(
      [this](const QString& url) { return resolver_.builtin().ChunkSizeFor(url); });
  transfer_.setIdleTimeout(options.transferIdleTimeoutMs);
  // Reads the workspace at each call. The queue, the scheduler and the flow each get a copy of
  // this function, so a changed output folder reaches all three without further notice.
  auto outputFolder = [this] { return host_.workspace().OutputFolder; };
  QueueHooks hooks;
  hooks.outputFolder = outputFolder;
  hooks.switchToDownload = [this] { host_.switchToDownload(); };
  hooks.extractorJob = [this](const QString& media) { return resolver_.builtin().JobFor(media); };
  hooks.transferFailed = [this](const QString& caption, const QString& reason) {
    prompts_->ShowMessage(TransferFailedMessage(caption, reason));
  };
  // An expired media address: the entry's page address is resolved once more.
  hooks.resolveAgain = [this](const QString& page, QueueHooks::Resolved done) {
    resolver_.ResolveAgain(page, std::move(done));
  };
  // The order of construction matters: the scheduler and the flow take references to the queue,
  // and the flow also gets a pointer to the scheduler.
  queue_ = std::make_unique<DownloadQueue>(host_.state(), transfer_,
                                           options.timers ? options.timers : platform::QtTimers(),
                                           std::move(hooks));
  scheduler_ = std::make_unique<ResolveScheduler>(*queue_, resolver_, *prompts_, outputFolder);
  flow_ = std::make_unique<DownloadFlow>(*queue_, resolver_, *prompts_, outputFolder);
  // The condition is a function because the answer can change with the settings; it holds only
  // while the resolver does not use the service.
  flow_->setBackground(scheduler_.get(), [this] { return !resolver_.UsesService(); });
  helpers::CheckHooks checkHooks;
  checkHooks.iniPath = [this] { return host_.settings().path(); };
  checkHooks.update = options.updateHelpers;
  // Without a replacement in the options, an update shows its progress over the host's window, and
  // the settings path is read when the update starts.
  if (!checkHooks.update)
    checkHooks.update = [this](bool runtimeFound) {
      return helpers::RunUpdateWithProgress(
          host_.window(), helpers::DefaultUpdateSetup(host_.settings().path(), runtimeFound));
    };
  helperCheck_ = std::make_unique<helpers::HelperCheck>(*prompts_, std::move(checkHooks));
  // The helper check is reached through `this` when an extractor error occurs, and its yes or no
  // goes back to the scheduler through `answer`.
  scheduler_->setAfterExtractorError([this](std::function<void(bool)> answer) {
    helperCheck_->AfterExtractorError(std::move(answer));
  });
  // Either signal can change the outcome, so both lead to the same function, which works the
  // visibility out anew from the current state.
  connect(queue_.get(), &DownloadQueue::cancelNoticeVisibleChanged, this,
          &DownloadController::updateCancelNotice);
  connect(scheduler_.get(), &ResolveScheduler::runningChanged, this,
          &DownloadController::updateCancelNotice);
}

DownloadController::~DownloadController() = default;

void DownloadController::populate(QWidget* workArea, QWidget* optionsPanel) {
  // The download list.
  list_ = new QTreeView(workArea);
  list_->setObjectName("ListView1");
  list_->setGeometry(6, 18, 475, 261);
  list_->setModel(&queue_->model());
  list_->setItemDelegate(new ProgressCellDelegate(list_));
  list_->setRootIsDecorated(false);
  list_->setItemsExpandable(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Remove URL works on one row, so no more than one can be selected.
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setFocusPolicy(Qt::ClickFocus);
  QPalette pal = list_->palette();
  pal.setColor(QPalette::Base, QColor(88, 88, 98));
  pal.setColor(QPalette::Text, QColor(192, 192, 192));
  list_->setPalette(pal);
  QHeaderView* header = list_->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  header->setSectionResizeMode(QHeaderView::Fixed);
  // The columns are fixed at 300 and 150, which leaves 25 of the list's 475 pixels free.
  header->resizeSection(0, 300);
  header->resizeSection(1, 150);

  popupMenu_ = new QMenu(list_);
  popupMenu_->setObjectName("PopupMenu6");
  removeUrlAction_ = popupMenu_->addAction("Remove URL");
  removeUrlAction_->setObjectName("RemoveURL1");
  clearListAction_ = popupMenu_->addAction("Clear List");
  clearListAction_->setObjectName("ClearList1");
  // Runs before the menu appears, so the two commands show the queue's state at that moment.
  connect(popupMenu_, &QMenu::aboutToShow, this, &DownloadController::PopupMenu6Popup);
  connect(removeUrlAction_, &QAction::triggered, this, &DownloadController::RemoveURL1Click);
  connect(clearListAction_, &QAction::triggered, this, &DownloadController::ClearList1Click);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // -1 when the click was below the last entry. The hand-off actions use this row, while Remove
    // URL goes by the selected row.
    menuRow_ = list_->indexAt(pos).row();
    popupMenu_->popup(list_->viewport()->mapToGlobal(pos));
  });
  connect(queue_.get(), &DownloadQueue::downloadComplete, this, [this](const QString& path) {
    host_.workFinished(QString::fromLatin1(kDownloadComplete), QFileInfo(path).fileName(), path);
  });
  // A finished download is handed on from its entry.
  shell::AddHandOffActions(host_, popupMenu_, shell::kHandOffAll, [this] {
    // The row was noted when the menu was opened and the list may have become shorter since, so it
    // is checked again. An empty path means there is no file to hand on.
    const DownloadListModel& model = queue_->model();
    if (menuRow_ < 0 || menuRow_ >= model.count() || !model.entry(menuRow_).complete())
      return QString();
    // The file stays where it was saved, also after the output folder changed.
    const DownloadEntry& e = model.entry(menuRow_);
    // An entry without a recorded target is looked for in the current output folder. The folder
    // and the caption are joined as they are, so the folder has to end with a separator.
    const QFileInfo file(e.Target.isEmpty() ? host_.workspace().OutputFolder + e.Caption
                                            : e.Target);
    // The file may have been moved or deleted since the download, so the entry's state alone is
    // not enough.
    return file.isFile() ? file.absoluteFilePath() : QString();
  });

  // The Download options panel; the window puts the output-folder button at its right.
  // Above the address's caption: sound only, and the subtitle languages.
  soundOnlyBox_ = new QCheckBox("Sound only", optionsPanel);
  soundOnlyBox_->setObjectName("SoundOnly");
  soundOnlyBox_->setGeometry(0, 2, 96, 20);
  // Set before the signal is connected, so that loading the setting does not write it back. The
  // subtitle box below keeps the same order.
  soundOnlyBox_->setChecked(host_.settings().ReadString("Download", "SoundOnly", "0") == "1");
  connect(soundOnlyBox_, &QCheckBox::toggled, this, [this](bool on) {
    host_.settings().WriteString("Download", "SoundOnly", on ? "1" : "0");
  });
  auto* subtitlesLabel = new QLabel("Subtitles", optionsPanel);
  shell::FitOneLine(subtitlesLabel, subtitlesLabel->text(), 58);
  subtitlesLabel->setGeometry(100, 2, 60, 20);
  subtitlesBox_ = new QLineEdit(optionsPanel);
  subtitlesBox_->setObjectName("SubtitleLanguages");
  // Ends at x 267 (162 + 105), in line with the right edge of the address box.
  subtitlesBox_->setGeometry(162, 2, 105, 20);
  subtitlesBox_->setPlaceholderText("en, de");
  subtitlesBox_->setToolTip("Language codes of the subtitles to fetch; empty: none");
  subtitlesBox_->setText(host_.settings().ReadString("Download", "SubtitleLanguages", {}));
  subtitlesLabel->setBuddy(subtitlesBox_);
  // Saved at each change of the text. Only the stored value is trimmed; the box keeps the spaces,
  // so typing "en, de" is not disturbed.
  connect(subtitlesBox_, &QLineEdit::textChanged, this, [this](const QString& text) {
    host_.settings().WriteString("Download", "SubtitleLanguages", text.trimmed());
  });
  auto* urlLabel =
      new QLabel("Video URL (Copy URL from your browser, click to paste)", optionsPanel);
  // One line left of the help frame (x 275).
  const QFont labelFont = shell::FitOneLine(urlLabel, urlLabel->text(), 272);
  urlLabel->setGeometry(0, 25, 274, QFontMetrics(labelFont).height() + 2);

  addressBox_ = new QLineEdit(optionsPanel);
  addressBox_->setObjectName("Edit1");
  addressBox_->setGeometry(0, 49, 267, 21);
  QPalette boxPal = addressBox_->palette();
  boxPal.setColor(QPalette::Base, QColor(166, 166, 166));
  addressBox_->setPalette(boxPal);
  // A plain line edit has no click signal, so the click that pastes is caught in eventFilter().
  addressBox_->installEventFilter(this);

  cancelNotice_ = new CancelNotice(optionsPanel);
  cancelNotice_->setGeometry(0, 83, 274, 18);
  // Sets the first state by hand, because the signals report later changes only and had no notice
  // to act on until now.
  updateCancelNotice();
  connect(cancelNotice_->link(), &CancelLink::clicked, this, &DownloadController::Label63Click);

  auto* help = new QGroupBox("How to use", optionsPanel);
  help->setObjectName("HowToUse");
  help->setGeometry(275, -2, 292, 107);
  const QStringList paragraphs = {
      "Use arrow button at right to set output folder. Default output folder is "
      "Documents/Reelkeep",
      "For download YouTube video use built-in Video Search (or copy URL from browser), click on "
      "text field at left to paste, click GO",
      "If available, Reelkeep will always download HQ video in mp4 format"};
  QList<QLabel*> labels;
  for (const QString& text : paragraphs) {
    auto* label = new QLabel(text, help);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labels << label;
  }
  shell::LayOutParagraphs(help, labels);
}

void DownloadController::go() {
  // The text is taken once and travels by value with the GO, since the box can be edited while the
  // helpers are looked up.
  const QString text = addressBox_ ? addressBox_->text() : QString();
  // Only a GO that the built-in resolver answers runs the extractor.
  const bool extractorRuns = IsWebAddress(text.trimmed()) && !resolver_.UsesService();
  if (!extractorRuns) {
    showAfterGo(text, flow_->Go(text));
    return;
  }
  // The helpers are looked up without holding the window; the GO goes on once they are known.
  helperCheck_->BeforeFirstResolution([this, text](bool) { showAfterGo(text, flow_->Go(text)); });
}

// Puts the flow's text into the box only if the box still holds what the GO was given. If GO ran
// with "a" and returned an empty text, the box is cleared; if "b" was typed meanwhile, "b" stays.
void DownloadController::showAfterGo(const QString& text, const QString& after) {
  // Text typed since that GO stays.
  if (addressBox_ && after != text && addressBox_->text() == text) addressBox_->setText(after);
}

// Resolutions are cancelled first because the scheduler works on the queue, which is cleaned up
// after it.
void DownloadController::exitCleanup() {
  scheduler_->CancelAll();
  queue_->ExitCleanup();
}

void DownloadController::Edit1Click() {
  if (!addressBox_) return;
  const QString text =
      DownloadFlow::Paste(addressBox_->text(), QGuiApplication::clipboard()->text());
  // Setting an equal text would still move the cursor to the end, so the box is left alone when
  // the paste changes nothing.
  if (text != addressBox_->text()) addressBox_->setText(text);
}

// One link serves two kinds of work, and a transfer comes first: with one transfer and two
// resolutions running, a click goes to the transfer and leaves the resolutions alone. They are
// cancelled, all at once, only when the queue is not busy.
void DownloadController::Label63Click() {
  if (!queue_->Busy() && scheduler_->Running() > 0)
    scheduler_->CancelAll();
  else
    queue_->CancelDownload();
  updateCancelNotice();
}

void DownloadController::updateCancelNotice() {
  // The queue and the scheduler are connected in the constructor, so their signals can arrive
  // before populate() has made the notice.
  if (!cancelNotice_) return;
  // While a transfer runs the notice follows the queue's rules alone.
  const bool resolving = !queue_->Busy() && scheduler_->Running() > 0;
  cancelNotice_->setVisible(queue_->CancelNoticeVisible() || resolving);
}

void DownloadController::PopupMenu6Popup() {
  const bool enabled = queue_->MenuEnabled();
  removeUrlAction_->setEnabled(enabled);
  clearListAction_->setEnabled(enabled);
}

void DownloadController::RemoveURL1Click() {
  const QModelIndex current = list_ ? list_->currentIndex() : QModelIndex();
  // The current row can outlast its selection, so it counts only while it is also selected.
  // Otherwise the queue gets -1, meaning no row.
  const bool selected = current.isValid() && list_->selectionModel()->isRowSelected(current.row());
  queue_->RemoveURL(selected ? current.row() : -1);
}

void DownloadController::ClearList1Click() { queue_->ClearList(); }

QWidget* DownloadController::cancelNotice() const { return cancelNotice_; }

bool DownloadController::eventFilter(QObject* watched, QEvent* event) {
  // Acts on the release of the left button, so a right click can open the box's own menu without
  // pasting.
  if (watched == addressBox_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    Edit1Click();
  // The event is passed on and not swallowed, so the box still handles the click itself.
  return shell::PanelController::eventFilter(watched, event);
}

}  // namespace download
