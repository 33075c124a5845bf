/*
 * Runs FcInit on its own thread from the moment of construction.
 */
#include "platform/FontWarmup.h"

#include <fontconfig/fontconfig.h>

namespace platform {

FontConfigWarmup::FontConfigWarmup() : thread_([] { FcInit(); }) {}

}  // namespace platform
