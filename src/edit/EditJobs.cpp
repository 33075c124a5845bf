/*
 * Runs the external transcoder for trims, crops and merges, and reports through hooks, so it needs
 * no widgets. A public method returns false when it refuses without a word, and true once it has
 * taken the request, even if that ended in an error message. A run pauses the preview, shows the
 * busy notice, waits for the tools one after another, then hides the notice and resumes the
 * preview before it shows a message or the output folder.
 */
#include "edit/EditJobs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "convert/PresetTranslation.h"
#include "convert/ToolRunner.h"
#include "edit/EditPresets.h"
#include "edit/LosslessTrim.h"
#include "platform/Folders.h"
#include "shell/TextFormats.h"

namespace edit {

namespace {
bool isFlv(const QString& path) {
  return QFileInfo(path).suffix().compare(QLatin1String("flv"), Qt::CaseInsensitive) == 0;
}
}  // namespace

QString CannotMergeMessage(const QString& fileName) {
  return QStringLiteral("Cannot merge file %1! Bad file header! Please use different file.")
      .arg(fileName);
}

// The folder is joined to the name as it stands, so it must end with a separator. Source
// /v/clip.avi with folder /out/ gives /out/clip.avi; with folder /v/ both keys match and _edited
// goes in before the suffix.
QString EditOutputPath(const QString& source, const QString& outputFolder) {
  const QFileInfo fi(source);
  const QString same = outputFolder + fi.fileName();
  if (platform::SameFileKey(same) != platform::SameFileKey(source)) return same;
  // The transcoder must never write over its own input.
  const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
  return outputFolder + shell::NamePart(fi.fileName()) + QStringLiteral("_edited") + ext;
}

// Appends the parts byte for byte in the given order, 1 MiB at a time. On any error the target is
// removed, so a half-written file is never left to be used.
bool JoinFiles(const QStringList& parts, const QString& target) {
  QFile out(target);
  bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  for (const QString& part : parts) {
    if (!ok) break;
    QFile in(part);
    if (!in.open(QIODevice::ReadOnly)) {
      ok = false;
      break;
    }
    for (;;) {
      const qint64 n = in.read(buffer.data(), buffer.size());
      // A negative count is a read error and 0 the end of the part. Both leave this loop, but only
      // the error stops the parts that follow.
      if (n < 0) ok = false;
      if (n <= 0) break;
      if (out.write(buffer.constData(), n) != n) {
        ok = false;
        break;
      }
    }
  }
  // Writes are buffered, so a full disk may show only here; the flush has to come before the
  // verdict.
  if (out.isOpen() && !out.flush()) ok = false;
  out.close();
  if (!ok) QFile::remove(target);
  return ok;
}

void EditJobs::busy(const QString& caption, const QString& line1, const QString& line2) {
  if (hooks_.showBusy) hooks_.showBusy(caption, line1, line2);
}

bool EditJobs::Trim(const QString& currentFile, const TrimMarks& marks) {
  if (currentFile.isEmpty()) return false;
  // A start without an end is worth a message only for the lossless kinds; for the others the zero
  // length below refuses silently.
  if (IsLosslessTrim(currentFile) && marks.TrimLength == 0 && marks.TrimStart > 0 &&
      marks.TrimEnd == 0) {
    if (hooks_.message) hooks_.message(QString::fromLatin1(kEndMarkMissing));
    return true;
  }
  if (marks.TrimLength == 0) return false;
  if (IsLosslessTrim(currentFile)) {
    losslessTrim(currentFile, marks);
    return true;
  }
  if (!CanTrim(currentFile)) return false;
  // The spaces at both ends matter, as finish appends this text directly to the preset.
  const QString options =
      QStringLiteral(" -ss %1 -t %2 ").arg(marks.TrimStartText, marks.TrimLengthText);
  finish(currentFile, EditOutputPath(currentFile, tools_.outputFolder), options);
  return true;
}

// An empty Label37 means the margins do not belong to a current crop: choosing Trim empties the
// read-outs but leaves the margins standing.
bool EditJobs::Crop(const QString& currentFile, const CropSelection& crop) {
  if (currentFile.isEmpty() || !crop.ThumbnailTaken() || !CanCrop(currentFile) ||
      crop.values().Label37.isEmpty())
    return false;
  const CropValues& v = crop.values();
  const QString options = QStringLiteral(" -cropleft %1 -cropright %2 -croptop %3 -cropbottom %4 ")
                              .arg(v.CropLeft)
                              .arg(v.CropRight)
                              .arg(v.CropTop)
                              .arg(v.CropBottom);
  finish(currentFile, EditOutputPath(currentFile, tools_.outputFolder), options);
  return true;
}

void EditJobs::losslessTrim(const QString& source, const TrimMarks& marks) {
  call(hooks_.pausePreview);
  busy(QString::fromLatin1(kWorking), QString(), QString());
  const QString output = EditOutputPath(source, tools_.outputFolder);
  // The one way out of this method: each return below goes through it, so the notice is hidden and
  // the preview resumed whatever happened. An empty problem means success.
  const auto done = [&](const QString& problem) {
    call(hooks_.hideBusy);
    call(hooks_.resumePreview);
    if (!problem.isEmpty()) {
      if (hooks_.message) hooks_.message(problem);
      return;
    }
    if (hooks_.showOutputFolder) hooks_.showOutputFolder(tools_.outputFolder);
  };

  if (tools_.probe.isEmpty()) return done(QString::fromLatin1(kNoProbeTool));
  // Past any media's length, whatever the probe tool says of the duration.
  if (marks.TrimStart > kLongestMediaMs) return done(QString::fromLatin1(kStartPastEnd));
  const TrimProbe probe = ProbeForTrim(tools_.probe, source, marks.TrimStart);
  if (!probe.info.readable) return done(QString::fromLatin1(kBadFileHeader));
  // A negative duration means it is not known, and the check is skipped.
  if (probe.info.durationMs >= 0 && marks.TrimStart >= probe.info.durationMs)
    return done(QString::fromLatin1(kStartPastEnd));
  // The cut is longer than the marks: said while it runs and kept on the status line after.
  const QString realStart = probe.keyFrame >= 0 && probe.keyFrame < marks.TrimStart
                                ? RealStartText(probe.keyFrame)
                                : QString();
  // Empty when the key frame is unknown or lies exactly on the mark. With a mark at 10000 ms and
  // the key frame at 8000 the text tells of the earlier start.
  if (!realStart.isEmpty()) busy(QString(), QString::fromLatin1(kWorking), realStart);

  // The cut goes to a work name beside the output and replaces an older output only once whole.
  const QFileInfo target(output);
  // For clip.mkv this is .clip.trimming.mkv in the same folder, so the final rename stays within
  // one folder and the suffix is still the real one.
  const QString work =
      target.absolutePath() +
      QStringLiteral("/.%1.trimming.%2").arg(target.completeBaseName(), target.suffix());
  // A leftover of an interrupted run could otherwise be taken for this run's cut.
  QFile::remove(work);
  bool copied = false;
  convert::ShellExecWait(tools_.core,
                         LosslessTrimArgs(source, marks.TrimStart, marks.TrimLength, work), nullptr,
                         &copied);
  // The probe runs only on a copy that was reported done and is not empty; otherwise the default
  // info has to fail the test below.
  const SourceInfo cut =
      copied && convert::FileSizeOf(work) > 0 ? ProbeSource(tools_.probe, work) : SourceInfo();
  if (!cut.readable || cut.durationMs <= 0) {
    QFile::remove(work);
    return done(QString::fromLatin1(kBadFileHeader));
  }
  // QFile::rename does not replace an existing file, so the older output goes first, but only now
  // that the new cut has been checked.
  QFile::remove(output);
  if (!QFile::rename(work, output)) {
    QFile::remove(work);
    return done(QString::fromLatin1(kBadFileHeader));
  }
  // Also set when the text is empty, which clears the line.
  if (hooks_.status) hooks_.status(realStart);
  done(QString());
}

// The re-encoding run shared by Trim and Crop, which differ only in the options added to the
// source's preset.
void EditJobs::finish(const QString& source, const QString& output, const QString& editOptions) {
  call(hooks_.pausePreview);
  busy(QString::fromLatin1(kWorking), QString(), QString());
  convert::ShellExecWait(
      tools_.core, convert::TranscoderArgs(source, EditPresetFor(source) + editOptions, output));
  // The output keeps the source's suffix, so testing the source is enough. The tool works on the
  // finished file and must run after the transcoder.
  if (isFlv(source)) convert::ShellExecWait(tools_.indexit, {QStringLiteral("-U"), output});
  call(hooks_.hideBusy);
  call(hooks_.resumePreview);
  if (convert::FileSizeOf(output) <= 0) {
    if (hooks_.message) hooks_.message(QString::fromLatin1(kBadFileHeader));
    return;
  }
  if (hooks_.showOutputFolder) hooks_.showOutputFolder(tools_.outputFolder);
}

// Works in three stages: each file is converted with one common preset, the parts are joined byte
// for byte, and the joined file is converted to the result. The common preset is what lets plain
// joining work on files of different kinds.
bool EditJobs::Merge(const QStringList& files) {
  if (files.isEmpty()) return false;
  const QString folder = tools_.outputFolder;
  QStringList parts;
  for (int i = 0; i < files.size(); ++i) parts << folder + PartName(i);
  const QString joined = folder + QString::fromLatin1(kJoinedName);
  const QString result = folder + QString::fromLatin1(kMergedName);
  const auto removeWorkFiles = [&] {
    for (const QString& p : parts) QFile::remove(p);
    QFile::remove(joined);
  };
  // May be called at any stage, since removing a part that does not exist does no harm.
  const auto fail = [&](const QString& text) {
    removeWorkFiles();
    busy(QString::fromLatin1(kWorking), QString(), QString());
    call(hooks_.hideBusy);
    call(hooks_.resumePreview);
    if (hooks_.message) hooks_.message(text);
  };

  call(hooks_.pausePreview);
  busy(QString::fromLatin1(kWorking), QString(), QString());
  for (int i = 0; i < files.size(); ++i) {
    const QString name = QFileInfo(files[i]).fileName();
    busy(QString(), QString::fromLatin1(kWorking), QStringLiteral("processing file ") + name);
    convert::ShellExecWait(
        tools_.core,
        convert::TranscoderArgs(files[i], QString::fromLatin1(kMergePartPreset), parts[i]));
    // The first file without output ends the merge. A result from an earlier merge is still in
    // place then, as it is removed only before the last stage.
    if (convert::FileSizeOf(parts[i]) <= 0) {
      fail(CannotMergeMessage(name));
      return true;
    }
  }

  busy(QString(), QString::fromLatin1(kWorking), QStringLiteral("joining files..."));
  const bool joinedOk = JoinFiles(parts, joined);
  for (const QString& p : parts) QFile::remove(p);
  if (!joinedOk) {
    fail(QString::fromLatin1(kBadFileHeader));
    return true;
  }

  busy(QString(), QString::fromLatin1(kWorking), QStringLiteral("finalizing..."));
  // An older result must not pass for this run's.
  QFile::remove(result);
  convert::ShellExecWait(
      tools_.core, convert::TranscoderArgs(joined, QString::fromLatin1(kMergeFinalPreset), result));
  QFile::remove(joined);
  call(hooks_.hideBusy);
  call(hooks_.resumePreview);
  if (convert::FileSizeOf(result) <= 0) {
    QFile::remove(result);
    if (hooks_.message) hooks_.message(QString::fromLatin1(kBadFileHeader));
    return true;
  }
  if (hooks_.showOutputFolder) hooks_.showOutputFolder(folder);
  return true;
}

}  // namespace edit
