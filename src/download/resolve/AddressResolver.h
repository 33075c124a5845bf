#pragma once
// What the Download panel asks of whatever turns a page address into a media address: the three
// values of the resolver's reply (MP4 address, FLV address, title), raw, before any cleaning.
#include <QString>

namespace download {

struct ResolverValues {
  QString MP4;
  QString FLV;
  QString Title;
  // The sound-only stream when the MP4 address is a picture-only stream (built-in resolver
  // only: the reply grammar has no room for it), and its size when known.
  QString Audio;
  qint64 AudioSize = 0;
  bool SoundOnly = false;  // the sound alone was asked for: the file is an M4A
  QString ReplyText;  // the reply as the resolver gave it (or as it would read in the reply form)
};

class AddressResolver {
 public:
  virtual ~AddressResolver() = default;
  // Waits for the answer while the window keeps painting. False when nothing could be found;
  // `message` then holds a message for the user, or stays empty for the generic one.
  virtual bool Resolve(const QString& pageAddress, ResolverValues* values, QString* message) = 0;
};

}  // namespace download
