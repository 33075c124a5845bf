#pragma once
// The Download panel: address box, download list, cancel notice, and GO in this panel.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTreeView>
#include <memory>

#include "download/CancelNotice.h"
#include "download/DownloadFlow.h"
#include "download/ResolveScheduler.h"
#include "download/list/DownloadQueue.h"
#include "download/resolve/ResolverChoice.h"
#include "download/transfer/HttpGetFile.h"
#include "helpers/HelperCheck.h"
#include "platform/Timers.h"
#include "shell/PanelController.h"
#include "shell/Prompts.h"

namespace download {

// What tests replace: the prompts, the timers' clock and the network time-outs.
struct DownloadOptions {
  std::shared_ptr<shell::Prompts> prompts;  // null: message boxes over the main window
  platform::TimerFactory timers;            // null: QTimers
  int resolverReadTimeoutMs = 30000;
  int extractorTimeoutMs = 30000;
  int transferIdleTimeoutMs = 60000;
  // Runs an update of the extractor the user agreed to; null: the verified update with its
  // progress dialog.
  std::function<helpers::UpdateOutcome(bool runtimeFound)> updateHelpers;
};

class DownloadController : public shell::PanelController {
  Q_OBJECT
 public:
  explicit DownloadController(shell::PanelHost& host, QObject* parent = nullptr);
  DownloadController(shell::PanelHost& host, DownloadOptions options, QObject* parent = nullptr);
  ~DownloadController() override;

  void populate(QWidget* workArea, QWidget* optionsPanel) override;
  void go() override;
  void exitCleanup() override;

  // Handlers of the panel's controls.
  void Edit1Click();
  void Label63Click();
  void PopupMenu6Popup();
  void RemoveURL1Click();
  void ClearList1Click();

  DownloadQueue& queue() { return *queue_; }
  DownloadFlow& flow() { return *flow_; }
  ResolveScheduler& scheduler() { return *scheduler_; }
  ResolverChoice& resolver() { return resolver_; }
  helpers::HelperCheck& helperCheck() { return *helperCheck_; }
  QLineEdit* addressBox() const { return addressBox_; }
  QCheckBox* soundOnlyBox() const { return soundOnlyBox_; }
  QLineEdit* subtitlesBox() const { return subtitlesBox_; }
  QTreeView* list() const { return list_; }
  QMenu* popupMenu() const { return popupMenu_; }
  QWidget* cancelNotice() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showAfterGo(const QString& text, const QString& after);

  // The notice stands while a transfer can be cancelled, or a resolution while none runs.
  void updateCancelNotice();

 private:
  std::shared_ptr<shell::Prompts> prompts_;
  ResolverChoice resolver_;
  HttpGetFile transfer_;
  std::unique_ptr<DownloadQueue> queue_;
  std::unique_ptr<ResolveScheduler> scheduler_;  // before the queue goes
  std::unique_ptr<DownloadFlow> flow_;
  std::unique_ptr<helpers::HelperCheck> helperCheck_;
  QPointer<QLineEdit> addressBox_;
  QPointer<QCheckBox> soundOnlyBox_;
  QPointer<QLineEdit> subtitlesBox_;
  QPointer<QTreeView> list_;
  QPointer<QMenu> popupMenu_;
  int menuRow_ = -1;  // the entry the menu was opened on
  QPointer<QAction> removeUrlAction_;
  QPointer<QAction> clearListAction_;
  QPointer<CancelNotice> cancelNotice_;
};

}  // namespace download
