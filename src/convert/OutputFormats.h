#pragma once
// The fifteen output formats of the Convert panel and their transcoder presets. The preset texts
// are kept in the historic option spelling; PresetTranslation turns them into current ffmpeg
// arguments.
#include <QString>
#include <array>

namespace convert {

struct OutputFormat {
  const char* itemText;   // shown in the format box
  const char* extension;  // of the output file, with the dot
  double rate;            // expected output KiB per second of source duration
  const char* preset;     // placed between the quoted input and the quoted output
};

inline constexpr int kFormatCount = 15;
inline constexpr int kFlvFormat = 0;
inline constexpr int kAacFormat = 12;

const std::array<OutputFormat, kFormatCount>& OutputFormats();

// Extensions the Convert list accepts (lower case, with the dot).
bool IsConvertibleExtension(const QString& path);

// The open dialog's filter.
QString MediaFilesFilter();

}  // namespace convert
