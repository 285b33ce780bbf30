// The image dispatch and sprite loading over arbitrary bytes, in a headless
// system with the software device: the format is told by the first bytes;
// a QIM delta reads its base from the search folder under the name it gives.
//
// Input: a 16-bit length, the image file, then the base file (used when the
// image is a delta that names a plain file name).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/support/image_support.h"
#include "fuzz/support/kuv_support.h"
#include "kuv/core/debug/trace.h"
#include "kuv/image/image_slot.h"

namespace {

int StartNothing() { return 1; }

KuvHandle g_list = 0;

void Stop() {
  KuvRenderSetActive(0);
  KuvRenderUninit(g_list);
  KuvUninit();
}

void Setup() {
  fuzz::QuietBoxes();
  StartupParams p;
  KuvDefaultCreate(&p);
  p.startCallback = StartNothing;
  p.flags &= ~8u;  // the software device: no GL context is needed
  if (KuvInit(&p) != 1) std::abort();
  g_list = KuvRenderInit();
  if (!g_list) std::abort();
  KuvRenderSetActive(g_list);
  if (!KuvSystemPathSet(fuzz::Folder().c_str())) std::abort();
  std::atexit(Stop);
}

// A name that stays inside the search folder.
bool PlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\:\0", 4)) == name.npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  fuzz::Input in(data, size);
  const std::string_view image = in.Take(in.U16());
  const std::string_view baseFile = in.Rest();
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());

  bool delta = false;
  if (!fuzz::ClaimedSizeFits(bytes, image.size(), &delta)) return 0;
  std::string baseName;
  if (delta) {
    kuv::ImageGeometry g;
    kuv::ImageReadGeometry(bytes, image.size(), &g, &baseName);
    const auto* base = reinterpret_cast<const uint8_t*>(baseFile.data());
    if (!PlainName(baseName) || !fuzz::ClaimedSizeFits(base, baseFile.size())) return 0;
  }

  if (!delta) {
    kuv::ImageRecord record;
    kuv::ImageDecode(bytes, image.size(), &record);
    kuv::ImageSlotTable table(2);
    if (kuv::ImageSlot* slot = kuv::QimDecodeImage(&table, "PIC", bytes, image.size()))
      kuv::ImageSlotRelease(&table, slot);
    if (table.inUse != 0) __builtin_trap();
  }

  fuzz::Write("PIC", image);
  if (delta) fuzz::Write(baseName, baseFile);
  if (KuvHandle sprite = KuvSpriteLoad(g_list, "PIC", 0)) {
    // An empty picture has no pixels to lock.
    int pitch = 0, rows = 0;
    if (KuvSpriteLock(sprite, &pitch, &rows) && (pitch <= 0 || rows <= 0)) __builtin_trap();
    KuvSpriteUnlock(sprite);
    KuvSpriteRelease(g_list, sprite);
  }
  if (delta) fuzz::Remove(baseName);
  kuv::TraceClear();
  return 0;
}
