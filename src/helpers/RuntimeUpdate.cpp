// The runtime's part of the helper update: trust, archive and sum, unpacking, a first run.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <filesystem>
#include <system_error>

#include "helpers/HelperLookup.h"
#include "helpers/HelperUpdater.h"
#include "helpers/HelperVersions.h"
#include "helpers/UpdateChecks.h"
#include "platform/Tools.h"

namespace helpers {
namespace {

// Subfolder of the temporary folder that receives the unpacked program, apart from the downloaded
// archive.
constexpr const char* kUnpacked = "runtime";

}  // namespace

// The runtime: archive and sum, then unpacking and a first run.
void HelperUpdater::runtimeStart() {
  const QString archive = setup_.RuntimeArchive;
  if (archive.isEmpty()) {
    fail("Download failed: no JavaScript runtime is built for this processor (" +
         QSysInfo::currentCpuArchitecture() + ").");
    return;
  }
  // Settled before the first request, so nothing is fetched from an address that is refused. The
  // steps then run as a chain of callbacks: download, sum, hash, unpack, first run, rename. Each
  // failing step calls fail() and returns, which ends the chain.
  const RuntimeTrust trust =
      DecideRuntimeTrust(setup_.RuntimeRelease, setup_.RuntimeFromProject, setup_.RuntimeSha256);
  if (!trust.Trusted) {
    fail(trust.Refusal);
    return;
  }
  runtimeVouchedBy_ = trust.VouchedBy;
  const QUrl base = setup_.RuntimeRelease;
  download(archive, base, setup_.RuntimeLimit, [this, base, archive, pin = trust.Pin] {
    // A pin replaces the .sha256sum file altogether; that file is then not even downloaded.
    if (!pin.isEmpty()) {
      runtimeSummed(pin);
      return;
    }
    // From the project's own host: its sum guards against a damaged transfer.
    download(archive + ".sha256sum", base, setup_.ListLimit, [this, archive] {
      QFile sumFile(temp(archive + ".sha256sum"));
      // The sum is the first word of the file, lower-cased to pass IsSha256. If the file cannot be
      // opened or is empty, `expected` stays empty and is refused just below.
      QByteArray expected;
      if (sumFile.open(QIODevice::ReadOnly))
        expected = sumFile.readAll().simplified().split(' ').value(0).toLower();
      if (!IsSha256(expected)) {
        fail(QString("Checksum check failed: %1 does not match %1.sha256sum.").arg(archive));
        return;
      }
      runtimeSummed(expected);
    });
  });
}

void HelperUpdater::runtimeSummed(const QByteArray& expected) {
  const QString archive = setup_.RuntimeArchive;
  // Chooses only the wording of the failure; the comparison is the same for a pin and for a
  // downloaded sum.
  const bool pinned = !setup_.RuntimeSha256.trimmed().isEmpty();
  emit progress("Checking the checksum of " + archive, 0, -1);
  hash(temp(archive), [this, archive, expected, pinned](const QByteArray& actual) {
    if (actual != expected) {
      fail(pinned ? QString("Checksum check failed: %1 does not match [Helpers] RuntimeSha256.")
                        .arg(archive)
                  : QString("Checksum check failed: %1 does not match %1.sha256sum.").arg(archive));
      return;
    }
    emit progress("Unpacking " + archive, 0, -1);
    const QString python = platform::FindProgram({}, "python3");
    if (python.isEmpty()) {
      fail("Unpacking failed: python3 is not installed (Debian package python3).");
      return;
    }
    // The script does not create its target folder. If this fails, the script cannot open its
    // output file and the step ends as a failed unpacking.
    QDir().mkpath(temp(kUnpacked));
    // -I keeps Python from reading its environment variables, the user's site packages and modules
    // in the current folder. The four values after the script must stay in the order in which it
    // reads sys.argv[1] to sys.argv[4].
    runTool(
        python,
        {"-I", "-c", UnpackScript(), temp(archive), temp(kUnpacked), kRuntimeName,
         QString::number(setup_.UnpackLimit)},
        [this, archive](const ToolResult& r) {
          // The script's own exit codes are tested before r.Ok, because any non-zero code also
          // makes Ok false and would end in the general message. In this case the output is the
          // listed total in bytes.
          if (r.Ended && r.ExitCode == kUnpackTooLarge) {
            fail(QString("Unpacking failed: %1 lists %2 MiB of files, more than %3 MiB.")
                     .arg(archive, WholeMiB(r.Output.trimmed().toLongLong()),
                          WholeMiB(setup_.UnpackLimit)));
            return;
          }
          if (r.Ended && r.ExitCode == kUnpackNoEntry) {
            fail(QString("Unpacking failed: %1 holds no %2 program.").arg(archive, kRuntimeName));
            return;
          }
          if (!r.Ok) {
            fail(QString("Unpacking failed: %1 could not be unpacked (%2).").arg(archive, r.Why));
            return;
          }
          runtimeUnpacked();
        });
  });
}

void HelperUpdater::runtimeUnpacked() {
  const QString program = temp(QString(kUnpacked) + '/' + kRuntimeName);
  const QFileInfo fi(program);
  // isFile() follows links, so a link to a file would pass without the second test.
  if (!fi.isFile() || fi.isSymLink()) {
    fail(QString("Unpacking failed: %1 holds no %2 program.")
             .arg(setup_.RuntimeArchive, kRuntimeName));
    return;
  }
  // The script writes the program as an ordinary file without execute permission, so this must
  // come before the first run.
  QFile::setPermissions(program, kHelperPermissions);
  emit progress("Checking the new JavaScript runtime", 0, -1);
  runTool(program, {"--version"}, [this, program](const ToolResult& r) {
    if (!r.Ok) {
      fail(QString("Start check failed: the downloaded %1 does not run (%2).")
               .arg(kRuntimeName, r.Why));
      return;
    }
    const QVersionNumber version = ParseDenoVersion(r.Output);
    // Output that is not a deno version parses to null, which is unsuitable too. The 2.3 in the
    // message repeats the minimum in IsSuitableRuntime; change both together.
    if (!IsSuitableRuntime(kRuntimeName, version)) {
      fail(QString("Version check failed: the downloaded %1 is not version 2.3 or newer.")
               .arg(kRuntimeName));
      return;
    }
    std::error_code error;
    // This rename replaces an existing target, which QFile::rename would refuse to do. Since the
    // temporary folder lies inside the helpers folder, the new program takes the old one's place
    // in one step.
    std::filesystem::rename(QFile::encodeName(program).toStdString(),
                            QFile::encodeName((setup_.Folder + '/' + kRuntimeName)).toStdString(),
                            error);
    if (error) {
      fail("Installing failed: " + (setup_.Folder + '/' + kRuntimeName) + ": " +
           QString::fromStdString(error.message()) + '.');
      return;
    }
    // Set only after the rename, so a failure in an earlier step does not report a changed helper.
    changed_ = true;
    messages_ << QString("The JavaScript runtime %1 %2 was installed; %3 vouches for it.")
                     .arg(kRuntimeName, version.toString(), runtimeVouchedBy_);
    succeed();
  });
}

}  // namespace helpers
