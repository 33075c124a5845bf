/*
 * Walks the user through one menu command: it asks for a Yes, lets AssociateWithFiles do all the
 * registering, and uses its result to choose between the error box and the closing message.
 */
#include "player/startup/AssociateWithFiles.h"

#include <QApplication>
#include <QMessageBox>

#include "player/startup/FileAssociations.h"
#include "shell/PlainMessageBox.h"

namespace startup {

void AssociateWithFiles1Click(QWidget* parent, const QString& program) {
  if (QMessageBox::question(parent, QApplication::applicationName(), kAssociateQuestion,
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  AssociationOptions options;
  options.program = program.isEmpty() ? QApplication::applicationFilePath() : program;
  const AssociationResult result = AssociateWithFiles(options);
  if (!result.ok) {
    // Types registered before the failure keep their new default, since nothing is rolled back.
    shell::PlainMessageBox(parent, QMessageBox::Critical, QApplication::applicationName(),
                           result.error);
    return;
  }
  QMessageBox::information(parent, QApplication::applicationName(), kAssociateFinished);
}

}  // namespace startup
