// reelkeep-csetup: installs the two codec packs lying in the current folder, unattended.
#include "codecsetup/CodecsSetup.h"

int main() { return codecsetup::FormCreate(); }
