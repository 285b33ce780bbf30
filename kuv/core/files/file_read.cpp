/*
 * Reads in a loop until the smaller of limit and the window's size is in; the handle already
 * stands at the data, even within an archive, so no seek is needed.
 */
#include "kuv/core/files/file_read.h"

#include <algorithm>
#include <new>

#include "host/file.h"
#include "kuv/include/kuv.h"

namespace kuv {

bool FileReadData(const char* name, std::vector<uint8_t>* out, size_t limit) {
  if (!name) return false;
  FileWindow window{};
  KuvFile h = KuvFileCreate(name, &window);
  if (h == KUV_INVALID_FILE) return false;
  const uint32_t want = static_cast<uint32_t>(std::min<size_t>(limit, window.size));
  bool ok = true;
  try {
    out->assign(want, 0);
  } catch (const std::bad_alloc&) {
    // No early return here, so the handle is still closed below.
    ok = false;
  }
  uint32_t done = 0;
  while (ok && done < want) {
    uint32_t got = 0;
    if (!host::ReadFile(h, out->data() + done, want - done, &got) || got == 0) ok = false;
    done += got;
  }
  host::CloseHandle(h);
  return ok;
}

}  // namespace kuv
