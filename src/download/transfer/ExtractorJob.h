#pragma once
// What an entry asks beyond a plain transfer of its media address: a stream in segments that
// the extractor's own downloader fetches, sound only, subtitles. Decided when the page address is
// resolved, with the extractor's JSON document of the video that was chosen.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace download {

struct ExtractorJob {
  QByteArray Info;                // the extractor's JSON document of the video; empty: none
  bool Segmented = false;         // transferred by the extractor's downloader from Info
  bool SoundOnly = false;         // saved as M4A with tags and cover
  QStringList SubtitleLanguages;  // wanted, in the user's order
  // Whether anything is left to do once the file is whole.
  bool needsFinishing() const { return SoundOnly || !SubtitleLanguages.isEmpty(); }
  bool empty() const { return !Segmented && !needsFinishing(); }
};

// "en, de" -> {"en", "de"}: codes split at commas and spaces, lower case, each once; codes that
// are not letters, digits and "-" are left out.
QStringList SubtitleLanguageList(const QString& text);

struct SubtitleSource {
  QString Language;
  QString Address;
  QString Extension;  // "vtt", "srt"...
};

// For each wanted language the video has: its own subtitle, else the automatic one; in the order
// wanted. A format the transcoder reads as text (vtt, srt, ass, ttml) is taken first.
QList<SubtitleSource> ChooseSubtitles(const QByteArray& info, const QStringList& languages);

// The tags and cover of a sound-only file.
struct SoundTags {
  QString Title;
  QString Uploader;
  QString Thumbnail;  // a web address, empty when none
};
SoundTags SoundTagsOf(const QByteArray& info);

}  // namespace download
