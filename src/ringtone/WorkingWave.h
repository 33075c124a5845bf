#pragma once
// The working wave file: the source converted by the transcoder to 44100 Hz stereo WAV under a
// random name in the work folder.
#include <QString>
#include <QStringList>
#include <functional>

namespace ringtone {

// A name "<0..99998>.wav" not yet taken in `tempFolder`.
QString NewWorkingWaveName(const QString& tempFolder);

// The transcoder's arguments for turning `source` into `wavePath`.
QStringList WorkingWaveArgs(const QString& source, const QString& wavePath);

// The work folder is usable: a path that is not empty (empty would mean the current folder).
bool HasWorkFolder(const QString& tempFolder);

inline QString NoWorkFolderMessage() {
  return QStringLiteral(
      "Cannot make a work folder for the sound files! Please check that your cache folder can be "
      "written.");
}

inline QString ConvertFailedMessage() {
  return QStringLiteral(
      "Cannot convert this file to wav audio! Bad file header! Please use different file.");
}

}  // namespace ringtone
