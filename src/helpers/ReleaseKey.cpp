/*
 * Finds the shipped public key and turns a key file into bare OpenPGP packets. ReadKeyFile removes
 * the armour if there is one, compares its checksum, then walks the packet headers to see that
 * they fill the data exactly and hold one key. Whenever it sets a Problem, the packets it returns
 * are empty. KeyPackets only removes the armour and checks neither checksum nor framing.
 */
#include "helpers/ReleaseKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace helpers {
namespace {

// The armour's checksum (RFC 4880, 6.1).
quint32 crc24(const QByteArray& data) {
  quint32 crc = 0xB704CE;
  for (const char c : data) {
    // Each byte enters at the top of the 24-bit register. A shift can carry a one into bit 24, and
    // the XOR clears it again because 0x1864CFB has that bit set.
    crc ^= quint32(quint8(c)) << 16;
    for (int i = 0; i < 8; ++i) {
      crc <<= 1;
      if (crc & 0x1000000) crc ^= 0x1864CFB;
    }
  }
  return crc & 0xFFFFFF;
}

struct Armour {
  QByteArray packets;
  QByteArray checksum;  // decoded "=XXXX" line; empty when there is none
  bool ok = false;
};

Armour dearmour(const QByteArray& text) {
  Armour a;
  const QList<QByteArray> lines = text.split('\n');
  QByteArray base64;
  bool body = false;  // after the armour headers' blank line
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.startsWith("-----END")) {
      // Strict decoding: one stray character in the body makes the whole block unreadable instead
      // of being skipped.
      const auto decoded =
          QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
      a.ok = bool(decoded);
      a.packets = *decoded;
      return a;
    }
    // Armour headers such as "Version: ..." end at the first blank line. Until then nothing is
    // collected, so a header never gets into the base64 text.
    if (!body) {
      if (line.isEmpty()) body = true;
      continue;
    }
    if (line.startsWith('=')) {
      a.checksum = QByteArray::fromBase64(line.mid(1));
      continue;
    }
    base64 += line;
  }
  return a;
}

// Walks the packets' headers; the problem, or empty. `keys` counts public-key packets.
QString walkPackets(const QByteArray& p, int* keys) {
  *keys = 0;
  // `at` stands on a packet's header byte at the start of each pass. The walk succeeds only if the
  // last packet ends exactly at the end of the data.
  qsizetype at = 0;
  bool first = true;
  while (at < p.size()) {
    const quint8 head = quint8(p[at]);
    if (!(head & 0x80)) return "its packets are not OpenPGP packets";
    int tag = 0;
    qint64 length = 0;
    qsizetype headerSize = 0;
    // Returns -1 past the end, which no real byte can equal since bytes are widened as 0 to 255.
    auto octet = [&p](qsizetype i) { return i < p.size() ? qint64(quint8(p[i])) : -1; };
    if (head & 0x40) {  // new format
      tag = head & 0x3f;
      const qint64 o1 = octet(at + 1);
      if (o1 < 0) return "its packets are cut short";
      if (o1 < 192) {
        length = o1;
        headerSize = 2;
      } else if (o1 < 224) {
        const qint64 o2 = octet(at + 2);
        if (o2 < 0) return "its packets are cut short";
        // Two-byte lengths cover 192 to 8383: the bytes 193 and 10 give (1 << 8) + 10 + 192 = 458.
        length = ((o1 - 192) << 8) + o2 + 192;
        headerSize = 3;
      } else if (o1 == 255) {
        // All six header bytes are known to exist after this test, so the octet() calls below
        // cannot return -1.
        if (at + 6 > p.size()) return "its packets are cut short";
        length =
            (octet(at + 2) << 24) | (octet(at + 3) << 16) | (octet(at + 4) << 8) | octet(at + 5);
        headerSize = 6;
      } else {
        return "its packets are not a key's";  // partial lengths: not in a key block
      }
    } else {  // old format
      tag = (head >> 2) & 0x0f;
      const int type = head & 3;
      // Type 3 means a length that is not given, so the next packet could not be found.
      if (type == 3) return "its packets are not a key's";
      // The length takes 1, 2 or 4 bytes. A header byte of 0x99 gives tag 6 and type 1, hence a
      // two-byte length.
      const int n = 1 << type;
      if (at + 1 + n > p.size()) return "its packets are cut short";
      for (int i = 0; i < n; ++i) length = (length << 8) | octet(at + 1 + i);
      headerSize = 1 + n;
    }
    if (first && tag != 6) return "it does not begin with a public key";
    first = false;
    // Subkeys have a tag of their own and are not counted, so a key with subkeys still counts as
    // one.
    if (tag == 6) ++*keys;
    // Tested before `at` moves, so `at` never passes the end of the data.
    if (length > p.size() - at - headerSize) return "its packets are cut short";
    at += headerSize + length;
  }
  return {};
}

}  // namespace

QStringList ReleaseKeyCandidates() {
  const QString programFolder = QCoreApplication::applicationDirPath();
  return {programFolder + '/' + kReleaseKeyFile,
          QDir::cleanPath(programFolder + "/../share/reelkeep/" + kReleaseKeyFile)};
}

QString ShippedReleaseKey() {
  for (const QString& path : ReleaseKeyCandidates())
    if (QFileInfo(path).isFile()) return path;
  return {};
}

KeyFile ReadKeyFile(const QByteArray& keyFile) {
  KeyFile k;
  const QByteArray text = keyFile.trimmed();
  if (text.startsWith("-----BEGIN PGP PUBLIC KEY BLOCK-----")) {
    const Armour a = dearmour(text);
    if (!a.ok) {
      k.Problem = "its armour cannot be read";
      return k;
    }
    if (!a.checksum.isEmpty()) {
      // A checksum that does not decode to three bytes becomes 0xFFFFFFFF, which a 24-bit CRC can
      // never equal, so it fails the comparison.
      const quint32 sum = a.checksum.size() == 3 ? (quint32(quint8(a.checksum[0])) << 16) |
                                                       (quint32(quint8(a.checksum[1])) << 8) |
                                                       quint32(quint8(a.checksum[2]))
                                                 : 0xFFFFFFFF;
      if (sum != crc24(a.packets)) {
        k.Problem = "its armour's checksum does not match";
        return k;
      }
    }
    k.Packets = a.packets;
  } else {
    // Binary data is taken untrimmed: a packet may begin or end with a byte that looks like white
    // space.
    k.Packets = keyFile;
  }
  if (k.Packets.isEmpty()) {
    k.Problem = "it is empty";
    return k;
  }
  int keys = 0;
  k.Problem = walkPackets(k.Packets, &keys);
  // gpgv accepts a signature by any key in its keyring, so a second key in the file would widen
  // what is accepted. Zero cannot occur here, as the walk demands a public key first.
  if (k.Problem.isEmpty() && keys != 1)
    k.Problem = QString("it holds %1 keys instead of one").arg(keys);
  if (!k.Problem.isEmpty()) k.Packets.clear();
  return k;
}

QByteArray KeyPackets(const QByteArray& keyFile) {
  const QByteArray text = keyFile.trimmed();
  if (!text.startsWith("-----BEGIN PGP PUBLIC KEY BLOCK-----")) return keyFile;
  const Armour a = dearmour(text);
  return a.ok ? a.packets : QByteArray();
}

}  // namespace helpers
