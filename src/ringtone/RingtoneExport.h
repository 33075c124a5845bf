#pragma once
// GO in the Ringtone mode: trim and fade with the audio effects tool, encode with the transcoder,
// into "MyNewRingtone" plus the chosen extension in the output folder. No widgets: the steps
// reach the window through the functions given.
#include <QString>
#include <QStringList>
#include <functional>

#include "ringtone/RingRange.h"

namespace ringtone {

enum class RingtoneKind { Mp3 = 0, M4r = 1, M4a = 2, Wav = 3 };

QString RingtoneExtension(RingtoneKind kind);  // ".mp3", ".m4r", ".m4a", ".wav"

// Argument vectors of the steps (sox's own trim and fade syntax).
QStringList TrimArgs(const QString& workingWave, const QString& soundWav, const RingRange& range);
QStringList FadeArgs(const QString& soundWav, const QString& sound2Wav, int fadeIn,
                     const QString& lengthText, int fadeOut);
// The transcoder's arguments for an encoded kind (MP3, M4R, M4A); empty for WAV.
QStringList EncodeArgs(RingtoneKind kind, const QString& soundWav, const QString& outputPath);

// D: the length of the sound data of `wavPath` in seconds, from its "fmt " and "data" chunks
// (1000 * data size / bytes per second, whole milliseconds), as a decimal text. Empty when the
// file is missing or unreadable.
QString TrimmedLengthText(const QString& wavPath);

struct ExportRequest {
  QString workingWave;  // CurrentFile
  RingRange range;
  int fadeIn = 0;
  int fadeOut = 0;
  RingtoneKind kind = RingtoneKind::Mp3;
  QString tempFolder;    // ends with "/"
  QString outputFolder;  // ends with "/"
  QString fadeExe;       // sox
  QString coreExe;       // ffmpeg
};

struct ExportHooks {
  // Runs a tool and waits for it (with the window repainting); true when it ended with exit
  // status 0.
  std::function<bool(const QString& exe, const QStringList& args)> run;
  std::function<void()> showBusy;
  std::function<void()> hideBusy;
  std::function<bool(const QString& text)> confirm;      // Yes/No
  std::function<void(const QString& text)> showMessage;  // OK
  std::function<void(const QString& folder)> showOutputFolder;
};

enum class ExportResult { Done, Declined, Failed };

inline QString BadFileHeaderMessage() {
  return QStringLiteral("Cannot process this file! Bad file header! Please use different file.");
}

// The whole export. Asks before replacing an existing ringtone of the chosen kind, and replaces it
// only with a whole new one; a trim that leaves no readable sound, or an encoder that fails or
// leaves nothing, shows the bad-header message. Refused with a message without a work folder.
ExportResult ExportRingtone(const ExportRequest& request, const ExportHooks& hooks);

}  // namespace ringtone
