#include "ringtone/WorkingWave.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include "convert/PresetTranslation.h"

namespace ringtone {

QString NewWorkingWaveName(const QString& tempFolder) {
  // The transcoder does not overwrite: a name already used would load the older sound.
  QString name;
  do {
    name = QString::number(QRandomGenerator::global()->bounded(99999)) + QStringLiteral(".wav");
  } while (QFileInfo::exists(tempFolder + name));
  return name;
}

bool HasWorkFolder(const QString& tempFolder) {
  return !tempFolder.isEmpty() && QDir::isAbsolutePath(tempFolder);
}

QStringList WorkingWaveArgs(const QString& source, const QString& wavePath) {
  return convert::TranscoderArgs(source, QStringLiteral("-ar 44100 -ac 2"), wavePath);
}

}  // namespace ringtone
