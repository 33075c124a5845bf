/*
 * Updates the helpers from the command line. It looks up the installed helpers, derives the setup
 * from the settings path, prints who vouches for each source, then runs a HelperUpdater in a local
 * event loop until its finished signal ends the loop. The outcome's message is printed last, and
 * its Ok flag becomes the exit code.
 */
#include "helpers/UpdateCommand.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdio>
#include <cstring>

#include "helpers/HelperLookup.h"
#include "helpers/HelperUpdater.h"
#include "helpers/UpdateChecks.h"
#include "shell/WorkspaceSetup.h"

namespace helpers {

bool WantsHelperUpdate(int argc, char** argv) {
  // Starts at 1, as argv[0] is the program's name. The match is exact: the option with "=1"
  // appended does not count.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], kUpdateHelpersOption) == 0) return true;
  return false;
}

int RunUpdateCommand(const QString& programName) {
  const QByteArray name = programName.toLocal8Bit();
  auto say = [&name](const QString& text) {
    std::printf("%s: %s\n", name.constData(), qPrintable(text));
    // Without the flush, steps written to a pipe or a log would wait in stdio's buffer.
    std::fflush(stdout);
  };
  const QString ini = shell::SettingsPath(shell::FindWorkspaceFolders());
  const Helpers found = FindHelpersAndWait(10000);
  const UpdateSetup setup = DefaultUpdateSetup(ini, !found.JsRuntime.Kind.isEmpty());
  say("updating the helpers in " + setup.Folder);
  say("extractor from " + setup.ExtractorRelease.toDisplayString() +
      "; the signature of its release key vouches for it");
  if (setup.InstallRuntime) {
    const RuntimeTrust trust =
        DecideRuntimeTrust(setup.RuntimeRelease, setup.RuntimeFromProject, setup.RuntimeSha256);
    say("JavaScript runtime from " + setup.RuntimeRelease.toDisplayString() + "; " +
        (trust.Trusted ? trust.VouchedBy + " vouches for it"
                       : QString("nothing vouches for it there")));
  } else {
    say("JavaScript runtime: " + found.JsRuntime.Kind + ' ' + found.JsRuntime.Version.toString() +
        " (" + found.JsRuntime.Path + ")");
  }

  HelperUpdater updater(setup);
  QEventLoop loop;
  QString lastStep;
  QObject::connect(&updater, &HelperUpdater::progress, &loop,
                   [&](const QString& step, qint64, qint64) {
                     // One step reports progress many times with new byte counts; only a change of
                     // its text prints a line.
                     if (step == lastStep) return;
                     lastStep = step;
                     say(step);
                   });
  QObject::connect(&updater, &HelperUpdater::finished, &loop, [&] { loop.quit(); });
  updater.start();
  loop.exec();
  const UpdateOutcome& outcome = updater.outcome();
  say(outcome.Message);
  return outcome.Ok ? 0 : 1;
}

}  // namespace helpers
