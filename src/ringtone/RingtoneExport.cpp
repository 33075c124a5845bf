#include "ringtone/RingtoneExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>

#include "convert/PresetTranslation.h"
#include "convert/ToolRunner.h"
#include "ringtone/WavReader.h"
#include "ringtone/WorkingWave.h"

namespace ringtone {

namespace {
const QString kBaseName = QStringLiteral("MyNewRingtone");
const QString kSound = QStringLiteral("Sound.wav");
const QString kSound2 = QStringLiteral("Sound_2.wav");

// Puts `from` in the place of `to`, which may exist: a rename over it, or across file systems a
// whole copy under a temporary name beside `to` that is then renamed over it. `to` stays as it
// was unless the new file is complete.
bool replaceWith(const QString& from, const QString& to) {
  if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
    return true;
  if (errno != EXDEV) return false;
  QFile in(from);
  QSaveFile out(to);
  if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 n = in.read(buffer.data(), buffer.size());
    if (n < 0) return false;  // the save file is discarded
    if (n == 0) break;
    if (out.write(buffer.constData(), n) != n) return false;
  }
  if (!out.commit()) return false;
  QFile::remove(from);
  return true;
}

bool hasSound(const QString& path) {
  WavFormat f;
  qint64 size = 0;
  return ReadWavFacts(path, &f, &size) && size > 0 && f.bytesPerSecond > 0;
}
}  // namespace

QString RingtoneExtension(RingtoneKind kind) {
  switch (kind) {
    case RingtoneKind::Mp3:
      return QStringLiteral(".mp3");
    case RingtoneKind::M4r:
      return QStringLiteral(".m4r");
    case RingtoneKind::M4a:
      return QStringLiteral(".m4a");
    case RingtoneKind::Wav:
      break;
  }
  return QStringLiteral(".wav");
}

QStringList TrimArgs(const QString& workingWave, const QString& soundWav, const RingRange& range) {
  return {workingWave, soundWav, QStringLiteral("trim"), DecimalText(range.RingStartSecs()),
          DecimalText(range.RingLengthSecs())};
}

QStringList FadeArgs(const QString& soundWav, const QString& sound2Wav, int fadeIn,
                     const QString& lengthText, int fadeOut) {
  return {soundWav,
          sound2Wav,
          QStringLiteral("fade"),
          QString::number(fadeIn),
          lengthText,
          QString::number(fadeOut)};
}

QStringList EncodeArgs(RingtoneKind kind, const QString& soundWav, const QString& outputPath) {
  switch (kind) {
    case RingtoneKind::Mp3:
      return convert::TranscoderArgs(
          soundWav, QStringLiteral("-acodec mp3 -ab 128 -ar 44100 -ac 2"), outputPath);
    case RingtoneKind::M4r:
    case RingtoneKind::M4a:
      return convert::TranscoderArgs(soundWav, QStringLiteral("-acodec aac -ab 128"), outputPath);
    case RingtoneKind::Wav:
      break;
  }
  return {};
}

QString TrimmedLengthText(const QString& wavPath) {
  WavFormat f;
  qint64 size = 0;
  if (!ReadWavFacts(wavPath, &f, &size) || f.bytesPerSecond <= 0) return {};
  const qint64 ms = 1000 * size / f.bytesPerSecond;
  return DecimalText(double(ms) / 1000.0);
}

ExportResult ExportRingtone(const ExportRequest& r, const ExportHooks& hooks) {
  // Without a work folder the work files would land in the current folder.
  if (!HasWorkFolder(r.tempFolder)) {
    hooks.showMessage(NoWorkFolderMessage());
    return ExportResult::Failed;
  }
  QString output = r.outputFolder + kBaseName + RingtoneExtension(r.kind);
  output.replace(QStringLiteral("//"), QStringLiteral("/"));
  if (QFileInfo::exists(output)) {
    if (!hooks.confirm(QStringLiteral("File with name ") + QFileInfo(output).fileName() +
                       QStringLiteral(" already exists! Overwrite?")))
      return ExportResult::Declined;
  }

  const QString sound = r.tempFolder + kSound;
  const QString sound2 = r.tempFolder + kSound2;
  // A result of an earlier export must not pass for this one.
  QFile::remove(sound);
  QFile::remove(sound2);

  hooks.showBusy();
  hooks.run(r.fadeExe, TrimArgs(r.workingWave, sound, r.range));
  hooks.hideBusy();
  const QString length = hasSound(sound) ? TrimmedLengthText(sound) : QString();
  if (length.isEmpty()) {
    hooks.showMessage(BadFileHeaderMessage());
    return ExportResult::Failed;
  }

  if (r.fadeIn > 0 || r.fadeOut > 0) {
    hooks.showBusy();
    hooks.run(r.fadeExe, FadeArgs(sound, sound2, r.fadeIn, length, r.fadeOut));
    hooks.hideBusy();
    if (!hasSound(sound2)) {
      hooks.showMessage(BadFileHeaderMessage());
      return ExportResult::Failed;
    }
    QFile::remove(sound);
    QFile::rename(sound2, sound);
  }

  // The ringtone is made in the work folder and put in the place of an existing one only once it
  // is whole: a failed encoder leaves the old ringtone as it was. The iPhone kinds are encoded as
  // ".m4a", the extension the transcoder knows.
  hooks.showBusy();
  bool made = false;
  if (r.kind == RingtoneKind::Wav) {
    made = replaceWith(sound, output);
  } else {
    const QString encoded =
        r.tempFolder + kBaseName +
        (r.kind == RingtoneKind::Mp3 ? QStringLiteral(".mp3") : QStringLiteral(".m4a"));
    QFile::remove(encoded);
    const bool succeeded = hooks.run(r.coreExe, EncodeArgs(r.kind, sound, encoded));
    made = succeeded && convert::FileSizeOf(encoded) > 0 && replaceWith(encoded, output);
    QFile::remove(encoded);
  }
  hooks.hideBusy();
  if (!made || convert::FileSizeOf(output) <= 0) {
    hooks.showMessage(BadFileHeaderMessage());
    return ExportResult::Failed;
  }
  hooks.showOutputFolder(r.outputFolder);
  return ExportResult::Done;
}

}  // namespace ringtone
