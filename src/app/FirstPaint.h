#pragma once
// The start-up benchmark's marker: "reelkeep: shown" on standard output once the window has been
// shown and its first paint is done, then the program leaves.
class QWidget;

namespace app {

void ReportFirstPaint(QWidget* window);

}  // namespace app
