#pragma once
// Locating the installed media tools and other programs.
#include <QString>
#include <QStringList>

namespace platform {

struct ToolSpec {
  const char* program;     // name looked up on PATH
  const char* envVar;      // overrides the lookup when set (tests put fakes here)
  const char* debPackage;  // where the program comes from, for the "missing" message
};

inline constexpr ToolSpec kCoreTool{"ffmpeg", "RK_FFMPEG", "ffmpeg"};
inline constexpr ToolSpec kFadeTool{"sox", "RK_SOX", "sox"};
inline constexpr ToolSpec kInfoTool{"mediainfo", "RK_MEDIAINFO", "mediainfo"};
// The transcoder's companion that reads containers (key frames, streams, durations).
inline constexpr ToolSpec kProbeTool{"ffprobe", "RK_FFPROBE", "ffmpeg"};
inline constexpr ToolSpec kIndexitTool{"flvmeta", "RK_FLVMETA", "flvmeta"};
// The program's own player, for the hand-off of finished files.
inline constexpr ToolSpec kPlayerTool{"rkplayer", "RK_PLAYER", "reelkeep"};
// The video extractor that finds a page's media address (optional: without it only direct
// addresses and pages with media tags resolve).
inline constexpr ToolSpec kExtractorTool{"yt-dlp", "RK_EXTRACTOR", "yt-dlp"};

// Full path of the tool: the environment override when it names an executable file, else the
// program found on PATH; empty when neither exists.
QString LocateTool(const ToolSpec& tool);

// Looks a program up in `folder` (when it exists), then on PATH; empty when not found.
QString FindProgram(const QString& folder, const QString& name);

}  // namespace platform
