#pragma once
// The extractor project's release key, shipped with the program: under the prefix's
// share/reelkeep/ when installed, beside the program in a build tree.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace helpers {

inline constexpr const char* kReleaseKeyFile = "yt-dlp-release-key.asc";

// Where the shipped key is looked for, in order.
QStringList ReleaseKeyCandidates();
// The first candidate that exists; empty when none does.
QString ShippedReleaseKey();

struct KeyFile {
  QByteArray Packets;  // the OpenPGP packets, for gpgv's keyring
  QString Problem;     // why the file is not one whole key; empty when it is
};
// Reads a key file (ASCII-armoured or binary): its armour checksum, its packets' framing, and
// that it holds exactly one public key.
KeyFile ReadKeyFile(const QByteArray& keyFile);

// The key's OpenPGP packets: an ASCII-armoured block decoded, binary data as it is. Empty when
// the text is armoured but unreadable.
QByteArray KeyPackets(const QByteArray& keyFile);

}  // namespace helpers
