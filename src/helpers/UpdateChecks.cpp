/*
 * Holds the decisions and small text conversions of a helper update: which sum belongs to a file,
 * what gpgv's status lines amount to, whether a runtime address may be used, and how its archive
 * is unpacked. The functions work from their arguments alone and report through return values,
 * leaving the caller to stop the update. Only RemoveStaleWorkFolders touches the disk.
 */
#include "helpers/UpdateChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace helpers {

QString WholeMiB(qint64 bytes) {
  constexpr qint64 kMiB = 1024 * 1024;
  // Rounds up, so that a size just over a limit does not read as equal to it: 512 MiB plus one
  // byte gives 513.
  return QString::number(bytes / kMiB + (bytes % kMiB ? 1 : 0));
}

QByteArray SumFor(const QByteArray& sums, const QString& name) {
  for (const QByteArray& raw : sums.split('\n')) {
    const QList<QByteArray> fields = raw.simplified().split(' ');
    // Needs exactly a sum and a name, so blank lines and names with spaces are passed over. The
    // name must match in full: "yt-dlp" does not find the line for "yt-dlp.exe". The first match
    // wins, and its sum is not checked for form here.
    if (fields.size() != 2) continue;
    QByteArray file = fields[1];
    if (file.startsWith('*')) file.remove(0, 1);
    if (QString::fromUtf8(file) == name) return fields[0].toLower();
  }
  return {};
}

bool IsSha256(const QByteArray& hex) {
  static const QRegularExpression pattern("^[0-9a-f]{64}$");
  // Upper-case digits do not match; callers lower-case the text first.
  return pattern.match(QString::fromLatin1(hex)).hasMatch();
}

SignatureVerdict ReadGpgvStatus(bool ended, int exitCode, const QByteArray& status) {
  // After a crash or time-out the status lines may be incomplete, so they are not read at all.
  if (!ended) return SignatureVerdict::Unchecked;
  bool valid = false;
  bool refused = false;
  for (const QByteArray& line : status.split('\n')) {
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.size() < 2 || words[0] != "[GNUPG:]") continue;
    const QByteArray& keyword = words[1];
    if (keyword == "VALIDSIG") valid = true;
    // Each of these is gpgv's answer about this signature and this key.
    if (keyword == "BADSIG" || keyword == "ERRSIG" || keyword == "NO_PUBKEY" ||
        keyword == "EXPSIG" || keyword == "EXPKEYSIG" || keyword == "REVKEYSIG" ||
        keyword == "NODATA")
      refused = true;
  }
  // A refusal outweighs VALIDSIG, because gpgv can report both, for instance for a good signature
  // by an expired key.
  if (refused) return SignatureVerdict::NotByKey;
  if (valid) return exitCode == 0 ? SignatureVerdict::Valid : SignatureVerdict::NotByKey;
  // Neither kind of line appeared, so gpgv gave no answer about the signature; that is kept apart
  // from a refusal.
  return SignatureVerdict::Unchecked;
}

RuntimeTrust DecideRuntimeTrust(const QUrl& release, bool fromProject, const QString& pin) {
  RuntimeTrust t;
  const QString address = release.toDisplayString();
  const QByteArray pinned = pin.trimmed().toLatin1().toLower();
  // A pin that is set decides alone. A malformed one refuses the download instead of falling back
  // to TLS, and a well-formed one admits any address, mirror or plain HTTP included, since the
  // archive itself must match.
  if (!pinned.isEmpty()) {
    if (!IsSha256(pinned)) {
      t.Refusal =
          "Download refused: [Helpers] RuntimeSha256 is not a SHA-256 (64 hexadecimal "
          "digits).";
      return t;
    }
    t.Trusted = true;
    t.Pin = pinned;
    t.VouchedBy = "its SHA-256 pinned in [Helpers] RuntimeSha256";
    return t;
  }
  if (!fromProject) {
    t.Refusal = "Download refused: the JavaScript runtime would come from the mirror " + address +
                ", and nothing vouches for a mirror's files. Set [Helpers] RuntimeSha256 to the "
                "archive's SHA-256 to use it.";
    return t;
  }
  if (release.scheme() != "https") {
    t.Refusal = "Download refused: " + address +
                " is not an HTTPS address, so nothing vouches for the JavaScript runtime from it.";
    return t;
  }
  // Pin stays empty on this path, which makes runtimeStart fetch the .sha256sum file.
  t.Trusted = true;
  t.VouchedBy = "the TLS certificate of " + release.host();
  return t;
}

// Exit codes: 0 unpacked, 1 an error, 3 the listed sizes exceed the limit (their total is
// printed), 4 not exactly one entry of that name. sys.exit passes through the except clause, so 3
// and 4 are not turned into 1. The output path is built from the `name` argument, and 'xb' refuses
// to overwrite an existing file.
QString UnpackScript() {
  // Sizes come from the archive's central directory; zipfile never writes more than an entry's
  // listed size (a longer entry fails its CRC check).
  return QStringLiteral(
      "import sys, os, shutil, zipfile\n"
      "archive, folder, name, limit = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])\n"
      "try:\n"
      "    with zipfile.ZipFile(archive) as z:\n"
      "        entries = z.infolist()\n"
      "        total = sum(e.file_size for e in entries)\n"
      "        if total > limit:\n"
      "            print(total)\n"
      "            sys.exit(3)\n"
      "        found = [e for e in entries if e.filename == name and not e.is_dir()]\n"
      "        if len(found) != 1:\n"
      "            sys.exit(4)\n"
      "        with z.open(found[0]) as src, open(os.path.join(folder, name), 'xb') as dst:\n"
      "            shutil.copyfileobj(src, dst, 1 << 20)\n"
      "except (zipfile.BadZipFile, zipfile.LargeZipFile, OSError, EOFError, ValueError,\n"
      "        NotImplementedError, RuntimeError) as e:\n"
      "    print(e, file=sys.stderr)\n"
      "    sys.exit(1)\n");
}

QStringList RemoveStaleWorkFolders(const QString& folder) {
  QStringList removed;
  const QDir dir(folder);
  // Hidden is needed because the names begin with a dot; System also lists links whose target is
  // gone.
  const QFileInfoList found = dir.entryInfoList(
      {".update-*"}, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
  for (const QFileInfo& fi : found) {
    // isDir() follows links, so links are tested first and removed themselves; the folder they
    // point to keeps its contents.
    const bool gone = (fi.isSymLink() || !fi.isDir())
                          ? QFile::remove(fi.absoluteFilePath())
                          : QDir(fi.absoluteFilePath()).removeRecursively();
    // Whatever could not be removed is just missing from the result; the loop goes on with the
    // rest.
    if (gone) removed << fi.fileName();
  }
  return removed;
}

}  // namespace helpers
