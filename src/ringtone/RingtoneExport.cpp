#include "ringtone/RingtoneExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "convert/PresetTranslation.h"
#include "convert/ToolRunner.h"
#include "ringtone/WavReader.h"

namespace ringtone {

namespace {
const QString kBaseName = QStringLiteral("MyNewRingtone");
const QString kSound = QStringLiteral("Sound.wav");
const QString kSound2 = QStringLiteral("Sound_2.wav");

// A rename that also crosses file systems.
bool moveFile(const QString& from, const QString& to) {
  return QFile::rename(from, to) || (QFile::copy(from, to) && QFile::remove(from));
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

  hooks.showBusy();
  QFile::remove(output);
  bool made = false;
  if (r.kind == RingtoneKind::Wav) {
    made = moveFile(sound, output);
  } else {
    // The iPhone ringtone is encoded as ".m4a" in the work folder, so that an M4A ringtone in
    // the output folder is never touched, and then gets its own extension.
    const QString encoded =
        r.kind == RingtoneKind::M4r ? r.tempFolder + kBaseName + QStringLiteral(".m4a") : output;
    if (encoded != output) QFile::remove(encoded);
    hooks.run(r.coreExe, EncodeArgs(r.kind, sound, encoded));
    made = convert::FileSizeOf(encoded) > 0;
    if (made && encoded != output) made = moveFile(encoded, output);
    if (encoded != output) QFile::remove(encoded);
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
