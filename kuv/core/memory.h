// Counted memory and the scratch areas.
#pragma once
#include <cstdint>

namespace kuv {

// Each thread has its own scratch area of kScratchPoolSize bytes, made on
// its first use while a core exists; the calling thread's, or null.
void* ThreadScratch();
// Makes the calling thread's scratch area now; false when memory runs out.
bool ScratchInitForThisThread();
// Frees every thread's scratch area (at the end, after the threads stopped).
void ScratchFreeAll();

}  // namespace kuv
