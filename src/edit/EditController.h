#pragma once
// The Edit panel: trim marks, the operation choice, the merge list, thumbnails with the crop
// selection, and trim/crop/merge on GO. It also owns the shared preview player's behaviour
// and answers the window's reset step that stops the preview.
#include <QImage>
#include <QPointer>
#include <functional>

#include "edit/CropSelection.h"
#include "edit/PreviewController.h"
#include "edit/TrimMarks.h"
#include "shell/ModeSwitcher.h"
#include "shell/PanelController.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QMouseEvent;

namespace edit {

class CropPreview;
class MergeList;
class TCropper;

enum class Operation { Trim = 0, Crop = 1, Merge = 2 };

// The four kinds of saved thumbnail, numbered as the save dialog's filters.
enum ThumbnailKind { LargeJpeg = 1, SmallJpeg = 2, LargeBitmap = 3, SmallBitmap = 4 };
// The overwrite prompt of each kind.
QString OverwritePrompt(int kind);

class EditController : public shell::PanelController, public shell::ResetHooks {
  Q_OBJECT
 public:
  explicit EditController(shell::PanelHost& host, QObject* parent = nullptr);
  ~EditController() override;

  void populate(QWidget* workArea, QWidget* optionsPanel) override;
  void go() override;
  bool takeFile(const QString& path) override { return preview_.PlayFile(path); }

  // ResetHooks: the preview's Stop; the ringtone steps belong to the ringtone panel.
  void StopPreview() override { preview_.btStopClick(); }
  void StopRingtone() override {}
  void ClearWaveform() override {}
  void ZeroSliders() override {}

  // Dialogs and message boxes, replaceable for tests.
  struct SaveChoice {
    QString path;  // empty: cancelled
    int filter = LargeJpeg;
  };
  void setMessageBox(std::function<void(const QString&)> box) { message_ = std::move(box); }
  void setConfirm(std::function<bool(const QString&)> confirm) { confirm_ = std::move(confirm); }
  void setSaveDialog(std::function<SaveChoice(const QString& folder)> d) { save_ = std::move(d); }
  void setMergeFileChooser(std::function<QString()> c) { mergeChooser_ = std::move(c); }

  PreviewController& preview() { return preview_; }
  const TrimMarks& marks() const { return marks_; }
  const CropSelection& crop() const { return crop_; }
  const QImage& fullFrame() const { return fullFrame_; }
  const QImage& smallFrame() const { return smallFrame_; }
  Operation operation() const;
  void setOperation(Operation op);
  QStringList mergeFiles() const;

  void EzRgnBtn12Click();  // Set Start Time
  void EzRgnBtn13Click();  // Set End Time
  void EzRgnBtn14Click();  // Get Thumbnail
  void EzRgnBtn15Click();  // Save Thumbnail
  void RadioGroup1Click();
  void AddFile1Click();
  void RemoveFile1Click();

 protected:
  // Files dropped on the preview open there.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CropLMouseDown(QMouseEvent* e);
  void CropLMouseMove(QMouseEvent* e);
  void CropLMouseUp(QMouseEvent* e);
  void Image2MouseDown(QMouseEvent* e);
  void Image2MouseMove(QMouseEvent* e);
  void Image2MouseUp(QMouseEvent* e);
  void selectionChanged();
  void showMessage(const QString& text);

  PreviewController preview_;
  TrimMarks marks_;
  CropSelection crop_;
  QImage fullFrame_;
  QImage smallFrame_;

  // Selection drags: whole-selection move or a resize at the active grip.
  bool dragging_ = false;
  bool moveWhole_ = false;
  QPoint dragPoint_;
  // Drawing on the preview.
  bool drawing_ = false;
  QPoint anchor_;

  std::function<void(const QString&)> message_;
  std::function<bool(const QString&)> confirm_;
  std::function<SaveChoice(const QString&)> save_;
  std::function<QString()> mergeChooser_;

  QPointer<QLineEdit> startField_;  // Edit9
  QPointer<QLineEdit> endField_;    // Edit10
  QPointer<CropPreview> image_;     // Image2
  QPointer<TCropper> cropper_;
  QPointer<QLabel> readOuts_[4];  // Label37..Label40
  QPointer<MergeList> mergeList_;
  QPointer<QMenu> mergeMenu_;  // PopupMenu4
  QPointer<QButtonGroup> operation_;
  QPointer<QLabel> status_;  // what the last run left to say, under the trim fields
};

}  // namespace edit
