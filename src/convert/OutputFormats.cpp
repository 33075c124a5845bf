/*
 * Holds the table of target formats and decides from that same table which source files may enter
 * the list. The table is built on the first call and handed out by reference, so its entries stay
 * valid until the program ends. The open dialog's filter is a separate text with the same fifteen
 * extensions, so a format added to the table has to be added there too.
 */
#include "convert/OutputFormats.h"

#include <QFileInfo>

namespace convert {

const std::array<OutputFormat, kFormatCount>& OutputFormats() {
  // Positions matter: kFlvFormat (0) and kAacFormat (12) index this table, so a row inserted
  // before them changes what they select. A missing row would still compile and leave null text
  // pointers.
  static const std::array<OutputFormat, kFormatCount> table{{
      {"FLV - Youtube Video", ".flv", 41.0,
       " -y -deinterlace -ar 22050 -ab 64 -ac 1 -f flv -s 320x240 "},
      {"AVI - Video for Windows", ".avi", 123.5,
       " -y -deinterlace -b 900 -vcodec mpeg4 -acodec mp3 -vtag DIVX -ab 128 -ar 44100 -ac 2 "},
      {"MP3 - MPEG-1 Audio Layer 3", ".mp3", 16.0, " -y -deinterlace -ar 44100 -ab 128 -ac 2 "},
      {"WAV - Audio for Windows", ".wav", 176.0, " -y -deinterlace -ar 44100 -ac 2 "},
      {"MP4 - iPod Video", ".mp4", 215.0,
       " -y -deinterlace -f mp4 -b 1800 -maxrate 2500 -vcodec xvid -qmin 3 -qmax 5 -acodec aac "
       "-ab 128 "},
      {"MPEG - MPEG Movie", ".mpeg", 114.75, " -y -deinterlace -b 900 -ab 128 "},
      {"MPG - MPEG Movie", ".mpg", 114.75, " -y -deinterlace -b 900 -ab 128 "},
      {"WMV - Windows Media Video", ".wmv", 126.0, " -y -deinterlace -vcodec wmv1 -ab 128 -b 900 "},
      {"WMA - Windows Media Audio", ".wma", 17.0, " -y -deinterlace -ab 128 -vn "},
      {"3GP - Mobile Phone Video", ".3gp", 12.375,
       " -y -deinterlace -acodec amr_nb -ar 8000 -ac 1 -ab 16 -vcodec h263 -b 48 -s qcif -r 23 "},
      {"VOB - DVD Video Container", ".vob", 125.0, " -y -deinterlace -b 900 -ab 128 "},
      {"MOV - QuickTime file", ".mov", 590.0, " -y -deinterlace -b 900 -target ntsc-dvd -ab 128 "},
      {"AAC - Advanced Audio Coding", ".aac", 26.25, " -y -deinterlace -vn -ab 128 -acodec aac "},
      {"RM - RealMedia container format", ".rm", 8.0, " -y -deinterlace -vn "},
      {"M4A - iPhone Audio", ".m4a", 26.25, " -y -deinterlace -vn -ab 128 -acodec aac "},
  }};
  return table;
}

bool IsConvertibleExtension(const QString& path) {
  // Only the part after the last dot counts, in lower case: "a.b.MP4" gives "mp4", which equals
  // ".mp4" with its dot skipped.
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix.isEmpty()) return false;
  for (const OutputFormat& f : OutputFormats())
    if (suffix == QLatin1String(f.extension + 1)) return true;
  return false;
}

QString MediaFilesFilter() {
  return QStringLiteral(
      "Media Files (*.avi *.mp3 *.wav *.flv *.mp4 *.mpeg *.mpg *.wmv *.wma *.3gp *.vob *.mov "
      "*.aac *.rm *.m4a)");
}

}  // namespace convert
