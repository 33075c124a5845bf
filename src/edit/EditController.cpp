/*
 * Builds the edit panel's widgets and turns their clicks and mouse events into changes of the trim
 * marks, the crop selection and the merge list. For a crop, a captured frame is shrunk into the
 * preview, the mouse handlers change the selection in preview pixels, and selectionChanged copies
 * the result back to the widgets. GO hands the chosen operation's data to a short-lived EditJobs,
 * whose hooks lead back to the host window, the status line and the player. The widgets exist only
 * after populate, so methods that can be called earlier test their pointers first.
 */
#include "edit/EditController.h"

#include <QAction>
#include <QButtonGroup>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>

#include "convert/ToolRunner.h"
#include "edit/CropPreview.h"
#include "edit/EditJobs.h"
#include "edit/EditPresets.h"
#include "edit/MergeList.h"
#include "edit/TCropper.h"
#include "media/MpvCore.h"
#include "platform/Tools.h"
#include "shell/FileDrops.h"
#include "shell/PictureButton.h"
#include "shell/PlainMessageBox.h"
#include "shell/PreviewPanel.h"
#include "shell/TextFit.h"

// Q_INIT_RESOURCE declares a function of the global namespace and so cannot be used inside one;
// this wrapper has to stay above namespace edit.
static void initEditResources() { Q_INIT_RESOURCE(edit); }

namespace edit {

namespace {
// The sunken frame in populate starts at (8, 21), so the picture lies 3 pixels right of and 4
// below its corner, which leaves 5 pixels free at the right (273 - 3 - 265) and at the bottom (210
// - 4 - 201).
constexpr QPoint kImageOrigin(11, 25);  // Image2 in GroupBox5

shell::PictureButton* button(QWidget* parent, const char* name, const char* picture,
                             const char* hint, int x, int y) {
  auto* b = new shell::PictureButton(picture, hint, parent);
  b->setObjectName(name);
  b->setGeometry(x, y, 31, 33);
  return b;
}

// The field is 50 pixels wide and the mark buttons are 31, which ties the x values in populate
// together: the start button covers 16 to 46, its field 52 to 101, and the end button follows at
// 107.
QLineEdit* displayField(QWidget* parent, const char* name, int x, int y) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setGeometry(x, y, 50, 21);
  e->setReadOnly(true);  // typed keys are swallowed: the field only displays
  return e;
}

// Tests the buttons held down, not the one that caused the event, because a move event has no
// causing button. The comparison is exact: a second button or a modifier such as Ctrl makes it
// false.
bool plainLeft(const QMouseEvent* e) {
  return e->buttons() == Qt::LeftButton && e->modifiers() == Qt::NoModifier;
}
}  // namespace

// Any kind other than LargeJpeg gets the shorter question, also a 0 from a filter that was not
// recognised.
QString OverwritePrompt(int kind) {
  return kind == LargeJpeg
             ? QStringLiteral("File with same name already exists! Do you want to replace it?")
             : QStringLiteral("File with same name already exists! Overwrite?");
}

// Installs the real dialogs as the default functions; the setters in the header replace them. Each
// one asks the host for its window when it runs, not here, and copes with a missing window by
// using an empty title.
EditController::EditController(shell::PanelHost& host, QObject* parent)
    : PanelController(host, parent), preview_(host) {
  initEditResources();
  message_ = [this](const QString& text) {
    QWidget* owner = host_.window();
    QMessageBox box(QMessageBox::Information, owner ? owner->windowTitle() : QString(), text,
                    QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);  // may name a file
    box.exec();
  };
  // Any answer but Yes counts as a refusal.
  confirm_ = [this](const QString& text) {
    QWidget* owner = host_.window();
    return shell::PlainMessageBox(owner, QMessageBox::Question,
                                  owner ? owner->windowTitle() : QString(), text,
                                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  save_ = [this](const QString& folder) {
    QFileDialog dialog(host_.window());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // the kinds ask themselves
    dialog.setDirectory(folder);
    // The order must match ThumbnailKind, since the position in this list becomes the kind below:
    // the small bitmap at index 3 gives 4, SmallBitmap. A filter that is not in the list gives -1
    // + 1 = 0, which is no kind.
    const QStringList filters{"Large jpeg thumbnail (*.jpg)", "Small jpeg thumbnail (*.jpg)",
                              "Large bitmap thumbnail (*.bmp)", "Small bitmap thumbnail (*.bmp)"};
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
    dialog.setDefaultSuffix("jpg");
    SaveChoice choice;
    // The untouched choice has an empty path, which EzRgnBtn15Click takes as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return choice;
    choice.path = dialog.selectedFiles().first();
    choice.filter = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return choice;
  };
  // Cancelling gives an empty string, which AddFile1Click ignores.
  mergeChooser_ = [this] {
    return QFileDialog::getOpenFileName(host_.window(), QString(), QString(),
                                        DialogFilter(QString::fromLatin1(kVideoFilesFilter)));
  };
}

EditController::~EditController() = default;

// Lays everything out at fixed pixel positions inside the two parents, which own the widgets. The
// fields are QPointers, so they turn null when a parent deletes its children. Creation order
// matters where siblings overlap, because a later one is painted above an earlier one.
void EditController::populate(QWidget* workArea, QWidget* optionsPanel) {
  // Drag events reach a widget only when it accepts drops; eventFilter then decides on them before
  // the video area does.
  if (shell::PreviewPanel* panel = host_.preview()) {
    panel->videoArea()->setAcceptDrops(true);
    panel->videoArea()->installEventFilter(this);
  }
  auto* start = button(workArea, "EzRgnBtn12", ":/edit/markstart.svg", "Set Start Time", 16, 236);
  startField_ = displayField(workArea, "Edit9", 52, 241);
  auto* end = button(workArea, "EzRgnBtn13", ":/edit/markend.svg", "Set End Time", 107, 236);
  endField_ = displayField(workArea, "Edit10", 147, 241);
  auto* grab = button(workArea, "EzRgnBtn14", ":/edit/thumbnail.svg", "Get Thumbnail", 207, 236);
  auto* save = button(workArea, "EzRgnBtn15", ":/edit/save.svg", "Save Thumbnail", 247, 236);
  connect(start, &QAbstractButton::clicked, this, &EditController::EzRgnBtn12Click);
  connect(end, &QAbstractButton::clicked, this, &EditController::EzRgnBtn13Click);
  connect(grab, &QAbstractButton::clicked, this, &EditController::EzRgnBtn14Click);
  connect(save, &QAbstractButton::clicked, this, &EditController::EzRgnBtn15Click);
  // Below the mark buttons, so the real start of a cut stays in sight after it.
  status_ = new QLabel(workArea);
  status_->setObjectName("EditStatus");
  status_->setGeometry(8, 270, 273, 14);
  status_->setTextFormat(Qt::PlainText);

  auto* frame = new QFrame(workArea);
  frame->setFrameShape(QFrame::Panel);
  frame->setFrameShadow(QFrame::Sunken);
  frame->setGeometry(8, 21, 273, 210);
  // A sibling of the frame, not its child, so that preview and cropper share the work area's
  // coordinates. It is created after the frame to lie above it.
  image_ = new CropPreview(workArea);
  image_->setGeometry(QRect(kImageOrigin, QSize(kPreviewWidth, kPreviewHeight)));
  // The mouse signals carry a pointer to the event, which lives only as long as its delivery, so
  // these connections and the cropper's must stay direct and not queued.
  connect(image_, &CropPreview::Image2MouseDown, this, &EditController::Image2MouseDown);
  connect(image_, &CropPreview::Image2MouseMove, this, &EditController::Image2MouseMove);
  connect(image_, &CropPreview::Image2MouseUp, this, &EditController::Image2MouseUp);

  auto* panel7 = new QFrame(workArea);
  panel7->setObjectName("Panel7");
  panel7->setGeometry(288, 21, 185, 253);
  auto* help = new QLabel(
      "Use mouse cursor to draw, resize and set position of selection rectangle over video "
      "thumbnail to define crop region",
      panel7);
  help->setObjectName("Label41");
  help->setGeometry(16, 16, 153, 80);
  help->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  help->setWordWrap(true);
  // Captions, names and readOuts_ go together by index, and selectionChanged fills them in the
  // same order: left, width, top, height. The rows are 24 pixels apart, at 115, 139, 163 and 187.
  const char* captions[] = {"Distance From Left", "Selection Width", "Distance From Top",
                            "Selection Height"};
  const char* names[] = {"Label37", "Label38", "Label39", "Label40"};
  for (int i = 0; i < 4; ++i) {
    auto* caption = new QLabel(captions[i], panel7);
    caption->setGeometry(16, 115 + 24 * i, 105, 16);
    readOuts_[i] = new QLabel(panel7);
    readOuts_[i]->setObjectName(names[i]);
    readOuts_[i]->setGeometry(124, 115 + 24 * i, 50, 16);
  }

  // Made after the help text and the read-outs in the same panel, the list covers them when shown,
  // so RadioGroup1Click only has to show or hide the list.
  mergeList_ = new MergeList(panel7);
  mergeList_->setGeometry(3, 4, 177, 244);
  mergeList_->hide();
  mergeMenu_ = new QMenu(mergeList_);
  mergeMenu_->setObjectName("PopupMenu4");
  QAction* add = mergeMenu_->addAction("Add File");
  add->setObjectName("AddFile1");
  QAction* remove = mergeMenu_->addAction("Remove File");
  remove->setObjectName("RemoveFile1");
  connect(add, &QAction::triggered, this, &EditController::AddFile1Click);
  connect(remove, &QAction::triggered, this, &EditController::RemoveFile1Click);
  // A scroll area reports this position relative to its viewport, so the viewport has to do the
  // mapping; the list's own frame would shift the menu.
  connect(mergeList_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { mergeMenu_->popup(mergeList_->viewport()->mapToGlobal(p)); });

  // The selection counts from the preview's corner and the cropper from the work area's, hence the
  // added origin. The cropper must stay above the preview to get the mouse first over the
  // selection.
  cropper_ = new TCropper(workArea);
  cropper_->setGeometry(crop_.selection().translated(kImageOrigin));
  cropper_->raise();
  connect(cropper_, &TCropper::CropLMouseDown, this, &EditController::CropLMouseDown);
  connect(cropper_, &TCropper::CropLMouseMove, this, &EditController::CropLMouseMove);
  connect(cropper_, &TCropper::CropLMouseUp, this, &EditController::CropLMouseUp);

  // Options: the operation choice and how to use the panel.
  auto* group = new QGroupBox("Operation to do", optionsPanel);
  group->setObjectName("RadioGroup1");
  // The frames start 3 pixels above the panel in the given layout; here the titles sit at the
  // top of the frame, so the frames start at the panel's top to keep the titles whole.
  group->setGeometry(0, 0, 92, 105);
  shell::FitTitle(group);
  auto* column = new QVBoxLayout(group);
  operation_ = new QButtonGroup(group);
  int id = 0;
  // The ids run 0, 1, 2 in the order of these texts and are cast straight to Operation, so a
  // change here needs the same change in the enum.
  for (const char* text : {"Trim", "Crop", "Merge"}) {
    auto* b = new QRadioButton(text, group);
    operation_->addButton(b, id++);
    column->addWidget(b);
  }
  // The group is exclusive, so with one button checked from the start checkedId always finds an
  // operation. idClicked reports only clicks, so this line does not run RadioGroup1Click.
  operation_->button(0)->setChecked(true);
  connect(operation_, &QButtonGroup::idClicked, this, &EditController::RadioGroup1Click);

  auto* howTo = new QGroupBox(
      "How to use (Trim and Crop - you should use GO button during play, or click pause - GO)",
      optionsPanel);
  howTo->setGeometry(96, 0, 512, 105);
  shell::FitTitle(howTo);
  // Six long lines in a short box: a narrow face keeps each on one line.
  howTo->setStyleSheet(
      "QLabel { font-family: 'DejaVu Sans Condensed', sans-serif; font-size: 7pt; }");
  auto* lines = new QVBoxLayout(howTo);
  lines->setContentsMargins(6, 2, 6, 2);
  lines->setSpacing(0);
  for (const char* line :
       {"For trim, play file, click pause if necessary, use slider and [ ] buttons to set start / "
        "end time, click GO",
        "For crop, play file, click Get Thumbnail button, use mouse to draw region over video "
        "thumbnail, click GO",
        "For merge, use right click at list to add files into list, rearrange list by drag - "
        "drop, click GO",
        "Use Get Thumbnail button in any time to get thumbnail, use down arrow button to save "
        "thumbnail",
        "Note, you cannot use all operations for all file formats that you can play into player "
        "panel",
        "If format isn't supported directly, you can convert  it into avi or mpeg, then trim / "
        "crop and convert again"}) {
    lines->addWidget(new QLabel(line, howTo));
  }
}

bool EditController::eventFilter(QObject* watched, QEvent* event) {
  const bool preview = host_.preview() && watched == host_.preview()->videoArea();
  if (preview && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
    // A drag-enter event is derived from QDropEvent, so the cast holds for both types. Both go
    // through the same checks, as the panel or the busy state may change between entering and
    // dropping.
    auto* drop = static_cast<QDropEvent*>(event);
    const QString file = shell::DroppedFile(drop->mimeData(), shell::MediaExtensions());
    // Outside the Edit panel (or while busy) the drop goes on to the window.
    const shell::WindowState& st = host_.state();
    if (file.isEmpty() || st.ActiveMode != shell::Mode::Edit || st.ConversionBusy ||
        st.DownloadBusy) {
      drop->ignore();
      return false;
    }
    drop->acceptProposedAction();
    // The file opens only on the drop itself; the enter event merely tells the source that the
    // file is welcome.
    if (event->type() == QEvent::Drop) takeFile(file);
    return true;
  }
  return PanelController::eventFilter(watched, event);
}

// Trim until populate has made the buttons.
Operation EditController::operation() const {
  return operation_ ? Operation(operation_->checkedId()) : Operation::Trim;
}

// Checking a button from code does not emit idClicked, so the follow-up work is called by hand.
// Before populate this does nothing.
void EditController::setOperation(Operation op) {
  if (!operation_) return;
  operation_->button(int(op))->setChecked(true);
  RadioGroup1Click();
}

// Empty before populate; EditJobs::Merge refuses an empty list.
QStringList EditController::mergeFiles() const {
  return mergeList_ ? mergeList_->paths() : QStringList();
}

void EditController::showMessage(const QString& text) {
  if (message_) message_(text);
}

// Runs the chosen job to its end before returning. The hooks capture this object and a local flag
// by reference, so neither they nor the jobs object may outlive the call.
void EditController::go() {
  const shell::Workspace& ws = host_.workspace();
  EditHooks hooks;
  hooks.showBusy = [this](const QString& c, const QString& l1, const QString& l2) {
    host_.showBusyNotice(c, l1, l2);
  };
  hooks.hideBusy = [this] { host_.hideBusyNotice(); };
  hooks.message = [this](const QString& t) { showMessage(t); };
  hooks.pausePreview = [this] { preview_.pauseGraph(); };
  // After the run the preview plays, also when the user had paused it.
  hooks.resumePreview = [this] { preview_.playGraph(); };
  hooks.status = [this](const QString& text) {
    if (!status_) return;
    status_->setText(text);
    shell::FitOneLine(status_, text, status_->width());
  };
  // What an earlier cut left on the status line must not seem to belong to this run.
  if (status_) status_->clear();
  bool succeeded = false;
  // Doubles as the sign of success: EditJobs calls this hook only after a good result, while its
  // methods also return true for a failure they have already reported.
  hooks.showOutputFolder = [&succeeded](const QString& folder) {
    succeeded = true;
    return convert::ShowOutputFolder(folder);
  };
  EditJobs jobs({ws.CoreExePath, ws.IndexitExePath, ws.OutputFolder,
                 platform::LocateTool(platform::kProbeTool)},
                hooks);
  switch (operation()) {
    case Operation::Trim:
      jobs.Trim(host_.state().CurrentFile, marks_);
      break;
    case Operation::Crop:
      jobs.Crop(host_.state().CurrentFile, crop_);
      break;
    case Operation::Merge:
      jobs.Merge(mergeFiles());
      if (succeeded)
        host_.workFinished(QStringLiteral("Merge Complete"), QString::fromLatin1(kMergedName),
                           ws.OutputFolder + QString::fromLatin1(kMergedName));
      break;
  }
}

// Shows the mark as read back from marks_, so the field holds the value the job will use. It is in
// milliseconds: a start at 12.5 seconds reads 12500.
void EditController::EzRgnBtn12Click() {
  marks_.SetStart(preview_.position());
  if (startField_) startField_->setText(QString::number(marks_.TrimStart));
}

void EditController::EzRgnBtn13Click() {
  marks_.SetEnd(preview_.position());
  if (endField_) endField_->setText(QString::number(marks_.TrimEnd));
}

// Runs after each change of the operation. Trim empties the texts in crop_ as well as the labels;
// EditJobs::Crop refuses while Label37 is empty, so going back to Crop needs a new selection
// change before GO does anything.
void EditController::RadioGroup1Click() {
  const Operation op = operation();
  crop_.SetCropOperation(op == Operation::Crop);
  if (op == Operation::Trim) {
    crop_.ClearLabels();
    for (auto& label : readOuts_)
      if (label) label->clear();
  }
  if (mergeList_) mergeList_->setVisible(op == Operation::Merge);
}

void EditController::AddFile1Click() {
  const QString path = mergeChooser_ ? mergeChooser_() : QString();
  if (!path.isEmpty() && mergeList_) mergeList_->addItem(path);
}

void EditController::RemoveFile1Click() {
  if (mergeList_) mergeList_->removeSelected();
}

// Takes the player's current picture as the new thumbnail and passes its sizes to crop_, which
// places the selection. Does nothing unless the player has something open.
void EditController::EzRgnBtn14Click() {
  if (!preview_.graphActive()) return;
  // No frame to copy keeps the previous one; the thumbnail counts as taken all the same.
  QSize stored;
  if (media::MpvCore* core = preview_.core()) {
    const QImage frame = core->captureFrame();
    if (!frame.isNull()) fullFrame_ = frame;
    // Without a player core this stays an invalid size, and Captured then counts the margins in
    // the frame's own pixels.
    stored = core->storedVideoSize();
  }
  if (fullFrame_.isNull()) {
    // Reached only when no frame was ever copied; the preview is black and Captured gets an empty
    // size.
    smallFrame_ = QImage(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32);
    smallFrame_.fill(Qt::black);
  } else {
    // Fills the whole preview whatever the shape of the frame, so the scales differ: 1920x1080
    // gives about 7.25 frame pixels per preview pixel across and 5.37 down. The crop margins
    // therefore need a scale for each direction.
    smallFrame_ = fullFrame_.scaled(kPreviewWidth, kPreviewHeight, Qt::IgnoreAspectRatio,
                                    Qt::SmoothTransformation);
  }
  // Has to be read before show() below, as Captured needs to know whether this is the first
  // thumbnail shown.
  const bool wasHidden = !image_ || image_->isHidden();
  crop_.Captured(fullFrame_.size(), wasHidden, stored);
  // crop_ and both pictures are up to date by now, so a capture also works without widgets.
  if (!image_) return;
  image_->setFrame(smallFrame_);
  image_->show();
  cropper_->show();
  cropper_->raise();
  cropper_->setGeometry(crop_.selection().translated(image_->pos()));
  image_->setSelection(crop_.selection());
}

// Saves the last thumbnail, not the player's current picture. The chosen filter alone settles size
// and format.
void EditController::EzRgnBtn15Click() {
  if (!crop_.ThumbnailTaken() || !save_) return;
  const SaveChoice choice = save_(host_.workspace().OutputFolder);
  if (choice.path.isEmpty()) return;
  const bool large = choice.filter == LargeJpeg || choice.filter == LargeBitmap;
  const bool jpeg = choice.filter == LargeJpeg || choice.filter == SmallJpeg;
  // The dialog's own overwrite question is switched off, so this is the only one. With no confirm
  // function set, an existing file is kept.
  if (QFile::exists(choice.path) && !(confirm_ && confirm_(OverwritePrompt(choice.filter)))) return;
  const QImage& picture = large ? fullFrame_ : smallFrame_;
  if (jpeg)
    picture.save(choice.path, "JPG", 90);
  else
    picture.save(choice.path, "BMP");
}

// Copies crop_ to the read-outs, the cropper and the preview. Call it after every change made to
// the selection by mouse, since crop_ knows nothing of widgets.
void EditController::selectionChanged() {
  const CropValues& v = crop_.values();
  const QString texts[] = {v.Label37, v.Label38, v.Label39, v.Label40};
  for (int i = 0; i < 4; ++i)
    if (readOuts_[i]) readOuts_[i]->setText(texts[i]);
  if (cropper_ && image_) cropper_->setGeometry(crop_.selection().translated(image_->pos()));
  if (image_) image_->setSelection(crop_.selection());
}

void EditController::CropLMouseDown(QMouseEvent* e) {
  if (!plainLeft(e)) return;
  dragging_ = true;
  moveWhole_ = cropper_->activeGrip() == Body;
  // A move measures inside the cropper and a resize on the screen: dragging a left or top grip
  // shifts the cropper's own origin, so local positions would jump under the mouse.
  dragPoint_ = moveWhole_ ? e->position().toPoint() : e->globalPosition().toPoint();
}

void EditController::CropLMouseMove(QMouseEvent* e) {
  if (!dragging_ || !plainLeft(e)) return;
  if (moveWhole_) {
    // The cropper follows the selection, so the grab point stays fixed. Grabbed at x 10 with the
    // selection's left at 40, a mouse at x 15 gives 15 + 40 - 10 = 45; the cropper then moves to
    // 45 and the mouse is at x 10 in it again.
    crop_.MoveTo(e->position().toPoint() + crop_.selection().topLeft() - dragPoint_);
  } else {
    const QPoint global = e->globalPosition().toPoint();
    // Each event passes on only the step since the last one. The point advances even when Resize
    // refuses, so a refused step is not added to the next.
    const QPoint d = global - dragPoint_;
    dragPoint_ = global;
    crop_.Resize(cropper_->activeGrip(), d.x(), d.y());
  }
  selectionChanged();
}

void EditController::CropLMouseUp(QMouseEvent*) { dragging_ = false; }

// The anchor is in the preview's own pixels, the same ones the selection uses.
void EditController::Image2MouseDown(QMouseEvent* e) {
  anchor_ = e->position().toPoint();
  drawing_ = true;
}

void EditController::Image2MouseMove(QMouseEvent* e) {
  if (!drawing_) return;
  // Drawing up or left puts the second corner before the first; normalized() swaps them so the
  // band has a positive size. The selection itself is not touched until the release.
  image_->setRubberBand(QRect(anchor_, e->position().toPoint()).normalized());
}

void EditController::Image2MouseUp(QMouseEvent* e) {
  if (!drawing_) return;
  drawing_ = false;
  image_->setRubberBand(QRect());
  // Gets the two points as they came; crop_ sorts them out and tells a click from a drawn
  // rectangle.
  crop_.DrawFinished(anchor_, e->position().toPoint());
  selectionChanged();
}

}  // namespace edit
