#include "player/startup/AssociateWithFiles.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>

#include "player/startup/DataFolder.h"
#include "player/startup/FileAssociations.h"

namespace startup {

void AssociateWithFiles1Click(QWidget* parent, const QString& program) {
  if (QMessageBox::question(parent, QApplication::applicationName(), kAssociateQuestion,
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  AssociationOptions options;
  options.program = program.isEmpty() ? QApplication::applicationFilePath() : program;
  // Our icon as a file the desktop can show.
  const QString folder = DataFolder();
  EnsureDataFolder(folder);
  const QString iconPath = folder + "rkplayer.png";
  const QIcon icon = QApplication::windowIcon();
  if (!icon.isNull() && icon.pixmap(256, 256).save(iconPath, "PNG"))
    options.icon = iconPath;
  else
    options.icon = "video-x-generic";
  const AssociationResult result = AssociateWithFiles(options);
  if (!result.ok) {
    QMessageBox::critical(parent, QApplication::applicationName(), result.error);
    return;
  }
  QMessageBox::information(parent, QApplication::applicationName(), kAssociateFinished);
}

}  // namespace startup
