#pragma once
// Builds a panel's widgets the first time it is shown, so that a start pays only for the panel
// in front.
#include <functional>

class QWidget;

namespace shell {

// `build` runs once, inside the panel's first show event, before anything of the panel is
// painted. Widgets it adds directly to the panel are shown with it, unless they were hidden on
// purpose. The build may also run earlier from elsewhere: it must do nothing the second time.
void BuildOnFirstShow(QWidget* panel, std::function<void()> build);

}  // namespace shell
