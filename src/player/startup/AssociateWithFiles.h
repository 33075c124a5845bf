#pragma once
// "Associate With Supported File Types" of the video window's context menu.
#include <QString>

class QWidget;

namespace startup {

// Asks "Are you sure?"; on Yes registers the types and shows "Finished! ..."; a failure is shown
// in an error box and ends the operation. `program`: the running player's path (empty: the
// application's file path).
void AssociateWithFiles1Click(QWidget* parent, const QString& program = {});

}  // namespace startup
