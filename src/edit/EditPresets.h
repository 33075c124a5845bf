#pragma once
// The transcoder presets of trim, crop and merge, kept in the historic option spelling like the
// Convert presets; convert::TranslatePreset turns them into current arguments.
#include <QString>

namespace edit {

// The edit preset for a source, chosen by its extension (any case); empty for none.
QString EditPresetFor(const QString& sourcePath);
// Whether the re-encoding trim takes the source (the others are cut losslessly, LosslessTrim.h).
bool CanTrim(const QString& sourcePath);
bool CanCrop(const QString& sourcePath);

inline constexpr const char* kMergePartPreset =
    " -y -deinterlace -b 900 -ab 128 -s 480x360 -ar 44100 -vcodec mpeg2video -r 25 -acodec mp3 "
    "-ac 2 ";
inline constexpr const char* kMergeFinalPreset =
    " -y -deinterlace -b 900 -vcodec mpeg4 -acodec mp3 -vtag DIVX -ab 128 -ar 44100 -ac 2 ";
inline constexpr const char* kJoinedName = "temp_joined.mpg";
inline constexpr const char* kMergedName = "output_merged.avi";
// "temp_part_" + index + ".mpg"
QString PartName(int index);

// The preview's open dialog and the merge list's.
inline constexpr const char* kMediaFilesFilter =
    "Media Files|*.avi;*.mp3;*.wav;*.flv;*.mp4;*.mpeg;*.mpg;*.wmv;*.wma;*.3gp;*.vob;*.mov;*.aac;*."
    "rm;*.m4a;";
inline constexpr const char* kVideoFilesFilter =
    "Video Files (avi, flv, mp4, mpeg, mpg, wmv, vob, mov)|*.avi;*.flv;*.mp4;*.mpeg;*.mpg;*.wmv;*."
    "vob;*.mov;";
// "Name|*.a;*.b;" as a file dialog filter "Name (*.a *.b)".
QString DialogFilter(const QString& filter);

}  // namespace edit
