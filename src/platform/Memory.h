#pragma once
// How the process hands memory back.
#include <malloc.h>

namespace platform {

// glibc raises its mmap threshold each time a large block is freed, so that later large blocks
// (decoded pictures, pixmaps, GL buffers) come from the heap and stay resident after they are
// freed. A fixed threshold keeps them mapped on their own and returns them on free: about 20 MB
// less resident for the player while it plays. Each large block then costs a map and an unmap:
// the browser engine starts about 6 % slower with it, so the main program does without.
inline void ReturnFreedMemory() { ::mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

}  // namespace platform
