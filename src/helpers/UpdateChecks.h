#pragma once
// What the helper update decides from the files it fetched, without running anything: the sums
// text, gpgv's status lines, the runtime's trust, and the unpacker's script.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace helpers {

// An installed helper: 0755.
inline constexpr QFile::Permissions kHelperPermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
    QFile::ReadOther | QFile::ExeOther;

// Whole mebibytes, rounded up, so that "more than 512 MiB" never reads 512.
QString WholeMiB(qint64 bytes);

// The SHA-256 a sums text gives for `name` ("<hex>  <name>" or "<hex> *<name>"), in lower case;
// empty when it has no such line.
QByteArray SumFor(const QByteArray& sums, const QString& name);
// Whether `hex` is 64 lower-case hexadecimal digits.
bool IsSha256(const QByteArray& hex);

// What gpgv's run says about a signature.
enum class SignatureVerdict {
  Valid,     // made by the key in the keyring
  NotByKey,  // gpgv read the signature and it does not hold for the key (bad, unknown key...)
  Unchecked  // gpgv gave no verdict (it did not run to its end, or said nothing about it)
};
// `ended`: gpgv ran to its end (no crash, no time-out) with `exitCode`; `status`: what it wrote
// to its status descriptor.
SignatureVerdict ReadGpgvStatus(bool ended, int exitCode, const QByteArray& status);

// Who vouches for the runtime archive: a pinned SHA-256, else the TLS certificate of the
// project's own host. A mirror without a pin, or the project's address without HTTPS, has no
// one: the refusal says why. `pin` is [Helpers] RuntimeSha256 as written.
struct RuntimeTrust {
  bool Trusted = false;
  QByteArray Pin;  // lower case; empty when the host is trusted
  QString Refusal;
  QString VouchedBy;  // for the outcome's words
};
RuntimeTrust DecideRuntimeTrust(const QUrl& release, bool fromProject, const QString& pin);

// The python3 script that checks a zip archive's listed sizes and unpacks one entry; run as
// `python3 -I -c <script> <archive> <folder> <entry> <limit>`. Its exit codes: 0 unpacked,
// kUnpackTooLarge (the listed total is printed), kUnpackNoEntry, 1 another failure (one line on
// the error output).
QString UnpackScript();
inline constexpr int kUnpackTooLarge = 3;
inline constexpr int kUnpackNoEntry = 4;

// Removes the `.update-*` work folders an interrupted update left in `folder`; symbolic links
// are removed, never followed. Returns the names removed.
QStringList RemoveStaleWorkFolders(const QString& folder);

}  // namespace helpers
