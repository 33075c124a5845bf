/*
 * Fills the options area of the ringtone panel with a group of format choices and a titled help
 * box, both placed at fixed positions. The widgets belong to their Qt parents, so nothing here
 * deletes them.
 */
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
  // Rounds up, then fills column by column: 4 items in 2 columns give (4 + 2 - 1) / 2 = 2 rows,
  // and item 2 starts the second column.
  const int rows = (int(items.size()) + columns - 1) / columns;
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], box);
    group->addButton(b, i);
    grid->addWidget(b, i % rows, i / rows);
  }
  // Button ids are the item indices, so items must not be empty.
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

void RingtonePanel::populate(QWidget*, QWidget* optionsPanel) {
  QGroupBox* formats = radioGroup(optionsPanel, "RadioGroup2", "Export ringtone as",
                                  {"MP3 - MPEG-1 Audio Layer 3", "M4R - iPhone Ringtone",
                                   "M4A - iPhone Audio", "WAV - Audio for Windows"},
                                  2);
  formats->setGeometry(0, 0, 322, 97);
  howTo(optionsPanel, "How to use", {})->setGeometry(328, 0, 281, 97);
}

}  // namespace app
