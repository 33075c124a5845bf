/*
 * Runs one update behind a window-modal progress dialog and returns its outcome. The updater's
 * progress signal drives the label and the bar, while a local event loop keeps the call waiting
 * until finished arrives.
 */
#include "helpers/UpdateProgress.h"

#include <QEventLoop>
#include <QProgressDialog>

#include "shell/MessageBoxes.h"

namespace helpers {

UpdateOutcome RunUpdateWithProgress(QWidget* parent, const UpdateSetup& setup) {
  HelperUpdater updater(setup);
  QProgressDialog dialog(parent);
  dialog.setWindowTitle(QString::fromLatin1(shell::kProgramCaption));
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setLabelText("Preparing the update...");
  dialog.setRange(0, 0);
  dialog.setMinimumDuration(0);
  // With either default left on, the dialog would reset or hide when one download fills the bar,
  // although later steps still run.
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  QEventLoop loop;
  QObject::connect(&updater, &HelperUpdater::progress, &dialog,
                   [&dialog](const QString& step, qint64 done, qint64 total) {
                     dialog.setLabelText(step + "...");
                     if (total > 0) {
                       // Kibibytes keep the range within an int.
                       dialog.setRange(0, int(total / 1024));
                       // 3 MiB of 10 MiB reads 3072 of 10240.
                       dialog.setValue(int(done / 1024));
                     } else {
                       dialog.setRange(0, 0);
                     }
                   });
  // Cancel only asks the updater to stop; the loop still waits for finished.
  QObject::connect(&dialog, &QProgressDialog::canceled, &updater, &HelperUpdater::cancel);
  QObject::connect(&updater, &HelperUpdater::finished, &loop, &QEventLoop::quit);
  dialog.show();
  updater.start();
  loop.exec();
  dialog.hide();
  return updater.outcome();
}

}  // namespace helpers
