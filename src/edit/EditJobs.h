#pragma once
// Trim, crop and merge when GO is pressed in the Edit panel: the transcoder runs, one after the
// other, each waited for while the window only repaints; results are judged by the files left.
#include <QString>
#include <QStringList>
#include <functional>

#include "edit/CropSelection.h"
#include "edit/TrimMarks.h"

namespace edit {

inline constexpr const char* kWorking = "Working, please wait...";
inline constexpr const char* kBadFileHeader =
    "Cannot process this file! Bad file header! Please use different file.";
// "Cannot merge file " + name + "! Bad file header! Please use different file."
QString CannotMergeMessage(const QString& fileName);

// What a run needs from the window around it.
struct EditHooks {
  std::function<void(const QString& caption, const QString& line1, const QString& line2)> showBusy;
  std::function<void()> hideBusy;
  std::function<void(const QString&)> message;  // OK-only message box
  std::function<void()> pausePreview;           // when the preview's graph is active
  std::function<void()> resumePreview;          // likewise: set it playing
  std::function<bool(const QString& folder)> showOutputFolder;
  // What stays on the panel's status line once a run has ended.
  std::function<void(const QString&)> status;
};

struct EditTools {
  QString core;          // the transcoder
  QString indexit;       // the FLV metadata injector
  QString outputFolder;  // ends with "/"
  QString probe;         // the container reader (lossless trim)
};

// The output of trim and crop: the source's name in the output folder, or <name>_edited<ext>
// when that would be the source itself.
QString EditOutputPath(const QString& source, const QString& outputFolder);

// Joins `parts` byte for byte into `target`, streaming; false on any read or write error (the
// target is then removed).
bool JoinFiles(const QStringList& parts, const QString& target);

class EditJobs {
 public:
  EditJobs(EditTools tools, EditHooks hooks) : tools_(std::move(tools)), hooks_(std::move(hooks)) {}

  // Each returns false when a precondition failed (nothing ran, nothing shown). MP4, MOV, 3GP,
  // M4A and AAC are trimmed by copying their streams (see LosslessTrim.h); for them a start mark
  // without an end mark is named as missing (kEndMarkMissing).
  bool Trim(const QString& currentFile, const TrimMarks& marks);
  bool Crop(const QString& currentFile, const CropSelection& crop);
  bool Merge(const QStringList& files);

 private:
  void losslessTrim(const QString& source, const TrimMarks& marks);
  void finish(const QString& source, const QString& output, const QString& editOptions);
  void busy(const QString& caption, const QString& line1, const QString& line2);
  void call(const std::function<void()>& f) {
    if (f) f();
  }

  EditTools tools_;
  EditHooks hooks_;
};

}  // namespace edit
