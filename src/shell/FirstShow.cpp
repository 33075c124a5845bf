/*
 * Delays a panel's construction with an event filter that waits for the panel's first show event,
 * runs the build and then retires itself.
 */
#include "shell/FirstShow.h"

#include <QEvent>
#include <QWidget>

namespace shell {

namespace {

class FirstShowBuilder : public QObject {
 public:
  FirstShowBuilder(QWidget* panel, std::function<void()> build)
      : QObject(panel), panel_(panel), build_(std::move(build)) {
    panel->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == panel_ && event->type() == QEvent::Show) {
      // Removed before the build runs, so a show event raised during it cannot start a second
      // build.
      panel_->removeEventFilter(this);
      build_();
      // A child made during its parent's show stays hidden unless shown itself.
      for (QWidget* child : panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
          child->show();
      // Deletion is put off because this object's own eventFilter is still running.
      deleteLater();
    }
    return false;
  }

 private:
  QWidget* panel_;
  std::function<void()> build_;
};

}  // namespace

void BuildOnFirstShow(QWidget* panel, std::function<void()> build) {
  // The panel owns the builder as its child, so one that is never shown still frees it.
  new FirstShowBuilder(panel, std::move(build));
}

}  // namespace shell
