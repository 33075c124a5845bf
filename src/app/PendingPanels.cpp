#include "app/PendingPanels.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace app {
namespace {

QGroupBox* radioGroup(QWidget* parent, const char* name, const QString& title,
                      const QStringList& items, int columns) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(name);
  auto* grid = new QGridLayout(box);
  auto* group = new QButtonGroup(box);
  const int rows = (int(items.size()) + columns - 1) / columns;
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], box);
    group->addButton(b, i);
    grid->addWidget(b, i % rows, i / rows);
  }
  group->button(0)->setChecked(true);
  return box;
}

QGroupBox* howTo(QWidget* parent, const QString& title, const QStringList& lines) {
  auto* box = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(6, 2, 6, 2);
  layout->setSpacing(0);
  for (const QString& line : lines) {
    auto* label = new QLabel(line, box);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  return box;
}

}  // namespace

void EditPanel::populate(QWidget*, QWidget* optionsPanel) {
  QGroupBox* operation =
      radioGroup(optionsPanel, "RadioGroup1", "Operation to do", {"Trim", "Crop", "Merge"}, 1);
  operation->setGeometry(0, -3, 92, 108);
  howTo(optionsPanel,
        "How to use (Trim and Crop - you should use GO button during play, or click pause - GO)",
        {"For trim, play file, click pause if necessary, use slider and [ ] buttons to set start / "
         "end time, click GO",
         "For crop, play file, click Get Thumbnail button, use mouse to draw region over video "
         "thumbnail, click GO",
         "For merge, use right click at list to add files into list, rearrange list by drag - "
         "drop, click GO",
         "Use Get Thumbnail button in any time to get thumbnail, use down arrow button to save "
         "thumbnail",
         "Note, you cannot use all operations for all file formats that you can play into player "
         "panel",
         "If format isn't supported directly, you can convert  it into avi or mpeg, then trim / "
         "crop and convert again"})
      ->setGeometry(96, -3, 512, 108);
}

}  // namespace app
