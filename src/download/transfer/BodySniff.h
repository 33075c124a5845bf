#pragma once
// Whether a transfer's answer is a web page, a stream list or a manifest rather than a media
// file: by its content type, or by how its body begins.
#include <QByteArray>

namespace download {

inline constexpr const char* kNotMediaText =
    "The address gave a web page or a stream list, not a media file.";

// The Content-Type names a page, a stream list or a manifest.
bool IsNotMediaType(const QByteArray& contentType);

enum class BodyKind { Media, NotMedia, Undecided };
// From the first bytes of the body: NotMedia when they begin (after an optional byte order mark
// and white space) with "#EXTM3U", "<?xml", "<!DOCTYPE" or "<html", in any letter case;
// Undecided while too few bytes have come to tell, unless `whole` (the body ended).
BodyKind SniffBody(const QByteArray& start, bool whole);

// Bytes of the body after which SniffBody decides at the latest.
inline constexpr qsizetype kSniffLimit = 1024;

}  // namespace download
