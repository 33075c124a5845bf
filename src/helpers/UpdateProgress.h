#pragma once
// An update started from the window: a progress dialog with Cancel while it downloads and checks.
#include "helpers/HelperUpdater.h"

class QWidget;

namespace helpers {

UpdateOutcome RunUpdateWithProgress(QWidget* parent, const UpdateSetup& setup);

}  // namespace helpers
