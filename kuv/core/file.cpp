// Placeholder until the file family is built: every lookup finds nothing.
#include "kuv.h"

extern "C" KuvFile KuvFileCreateEx(const char*, uint32_t, uint32_t, uint32_t, uint32_t, FileWindow* out) {
  // Zeroed even though the call fails, so a caller that reads the window without checking the
  // handle sees an empty range; out may be null.
  if (out) *out = FileWindow{0, 0, 0};
  return KUV_INVALID_FILE;
}
extern "C" KuvFile KuvFileCreate(const char* name, FileWindow* out) { return KuvFileCreateEx(name, 0, 0, 0, 0, out); }
extern "C" int KuvFileSetFilePointer(KuvFile, int32_t, int32_t, int32_t, int32_t) { return 0; }
extern "C" int KuvFileGetFullPath(char*, uint32_t, const char*) { return 0; }
extern "C" int KuvSystemPathInit(void) { return 0; }
extern "C" int KuvSystemPathSet(const char*) { return 0; }
extern "C" int KuvSystemPathClear(void) { return 0; }
extern "C" int KuvSystemPathUninit(void) { return 0; }
// A string literal: the pointer stays valid for the whole run and must not be freed.
extern "C" const char* KuvGetFilePath(void) { return ""; }
