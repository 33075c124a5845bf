#pragma once
// Texts that do not fit the control showing them: labels, radio buttons, check boxes and
// group-box titles among the visible widgets under a root.
#include <QStringList>

class QWidget;

namespace rktest {

// One line per clipped text: what it is, the text, the room it has and the room it needs.
QStringList ClippedTexts(QWidget* root);

}  // namespace rktest
