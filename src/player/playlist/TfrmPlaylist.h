#pragma once
// The playlist window: a thin view over PlaylistController. Created once after the main window,
// shown (not modal) by the show-playlist button or the L key, hidden by Escape or its close box.
#include <QString>
#include <QWidget>
#include <functional>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace playlist {

class PlaylistController;

class TfrmPlaylist : public QWidget {
  Q_OBJECT
 public:
  // Runs FormCreate: ListFolder := current folder. `controller.Create()` must be called by the
  // owner (it needs the saved position).
  explicit TfrmPlaylist(PlaylistController& controller, QWidget* parent = nullptr);

  QString ListFolder() const { return listFolder_; }
  QTreeWidget* listView() const { return listView_; }

  // Menu commands and list events.
  void RemoveFile1Click();
  void ClearList1Click();
  void Shuffle1Click();
  void LoadList1Click();
  void SaveList1Click();
  void ListView1DblClick();
  // Drag reorder: moves the selected entry before `target` (no-op without either).
  void ListView1DragDrop(int target);
  // Files dropped from a file manager.
  void AcceptFiles(const QStringList& paths);
  // Delete: Remove File; Enter: play the selected entry; Escape: hide. True when handled.
  bool FormKeyDown(int key);

  // Dialog hooks for tests: return the chosen path, empty for Cancel.
  std::function<QString(const QString& folder)> chooseOpenFile;
  std::function<QString(const QString& folder)> chooseSaveFile;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void syncSelection(int index);

  PlaylistController& controller_;
  QString listFolder_;
  QTreeWidget* listView_ = nullptr;
  QMenu* popupMenu_ = nullptr;
  bool syncing_ = false;
};

}  // namespace playlist
