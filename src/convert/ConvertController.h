#pragma once
// The Convert panel: the convert list with its context menu, the format box, GO and dropped
// files. The work itself is ConvertBatch's; this class only shows it.
#include <QPointer>
#include <functional>

#include "convert/ConvertBatch.h"
#include "shell/PanelController.h"

class QAction;
class QComboBox;
class QGroupBox;
class QMenu;
class QTreeWidget;

namespace convert {

class ConvertController : public shell::PanelController {
  Q_OBJECT
 public:
  explicit ConvertController(shell::PanelHost& host, QObject* parent = nullptr);

  void populate(QWidget* workArea, QWidget* optionsPanel) override;
  void go() override;
  void filesDropped(const QStringList& paths) override;
  void exitCleanup() override;
  bool takeFile(const QString& path) override;

  // Message boxes and the open dialog, replaceable for tests.
  void setMessageBox(std::function<void(const QString&)> box);
  void setFileChooser(std::function<QString()> chooser) { chooser_ = std::move(chooser); }

  ConvertBatch& batch() { return batch_; }

  // Context-menu commands.
  void AddFile2Click();
  void RemoveFile2Click();

 private:
  void refresh();
  void refreshRow(int row);
  void refreshControls();
  QString chooseFile();

  ConvertBatch batch_;
  std::function<void(const QString&)> messageBox_;
  std::function<QString()> chooser_;

  QPointer<QGroupBox> groupBox_;
  QPointer<QTreeWidget> list_;
  QPointer<QComboBox> formatBox_;
  QPointer<QMenu> menu_;
  int menuRow_ = -1;       // the entry the menu was opened on
  QStringList converted_;  // outputs of the running batch
  QPointer<QAction> addFileAction_;
  QPointer<QAction> removeFileAction_;
};

}  // namespace convert
