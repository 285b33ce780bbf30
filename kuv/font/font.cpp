// The font exports: state, begin and end, font files and the glyph sheet.
#include "kuv/font/font.h"

#include <climits>
#include <cstring>

#include "host/bytes.h"
#include "host/file.h"
#include "kuv/core/files/file_read.h"
#include "kuv/font/font_state.h"
#include "kuv/include/kuv.h"
#include "host/sjis.h"
#include "kuv/font/text_items.h"

namespace kuv::font {

// Built on the first call and never deleted, so no static destructor takes the mutex away from a
// thread that is still drawing at exit.
FontState& State() {
  static FontState* s = new FontState;  // used from any thread until exit
  return *s;
}

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

int32_t ReadI32(const uint8_t* p) { return static_cast<int32_t>(host::LoadLe32(p)); }

// The caller holds the mutex. Type, size and the selected org font stay as they are, so a later
// begin can start again from the same settings.
void EndLocked(FontState& s) {
  if (!s.begun) return;
  s.begun = false;
  s.beganType = -1;
  s.metrics = OrgTextMetrics{};
}

// The old font is ended first, so each failing return leaves the state not begun with cleared
// metrics. The begun flag is set only after one of the two branches has filled the metrics.
int BeginLocked(FontState& s) {
  EndLocked(s);
  const int size = s.size;
  if (size <= 0) return 0;  // no font has an empty or negative height
  if (s.type == kTypeOrg) {
    if (s.orgFonts.empty()) {
      KuvDebugPrintf(0, SJ("フォント選択エラー").c_str(), "font size=%d / mOrgFontListCount == 0", size);
      s.selectedValid = false;
      return 0;
    }
    // An exact height wins, the first loaded among equals. Otherwise a size below the smallest
    // height takes the smallest font and anything else the largest: with heights 16 and 32, size
    // 12 takes 16, while 24 and 40 both take 32.
    const OrgFontEntry* chosen = nullptr;
    const OrgFontEntry* smallest = &s.orgFonts[0];
    const OrgFontEntry* largest = &s.orgFonts[0];
    for (const OrgFontEntry& e : s.orgFonts) {
      if (e.designHeight == size && !chosen) chosen = &e;
      if (e.designHeight < smallest->designHeight) smallest = &e;
      if (e.designHeight > largest->designHeight) largest = &e;
    }
    if (!chosen) chosen = size < smallest->designHeight ? smallest : largest;
    // A copy, so the scale set below does not alter the table entry. The data pointer is still
    // shared with the table, which owns the block.
    s.selected = *chosen;
    s.selectedValid = true;
    // The metrics are the last bytes of the file. LoadOrgFont refuses anything shorter, so this
    // never starts before the data.
    std::memcpy(&s.metrics, chosen->data + chosen->size - kOrgMetricsSize, kOrgMetricsSize);
    // Size 24 from a design height of 32 gives scale 0.75, and an ascent of 27 becomes 20 after
    // truncation.
    if (size != chosen->designHeight) {
      s.selected.scale = static_cast<float>(size) / static_cast<float>(chosen->designHeight);
      s.metrics.height = TruncScaled(s.metrics.height, s.selected.scale);
      s.metrics.ascent = TruncScaled(s.metrics.ascent, s.selected.scale);
    } else {
      s.selected.scale = 1.0f;
    }
    s.beganType = kTypeOrg;
  } else {
    // KuvFontSetType stores other numbers unchecked, so the range is enforced here.
    if (s.type < 0 || s.type >= kSystemTypes) return 0;
    if (!SystemFaceBegin(s.type, size, &s.metrics)) return 0;
    s.beganType = s.type;
  }
  s.begun = true;
  return 1;
}

// A name already in the table returns 1 without reading the file again and without changing the
// selected font. A new block belongs to the table until KuvFontUnload frees it.
int LoadOrgFont(const char* name) {
  if (!name) return 0;
  FontState& s = State();
  Lock lock(s.mutex);
  for (const OrgFontEntry& e : s.orgFonts) {
    if (e.name == name) return 1;
  }
  std::vector<uint8_t> bytes;
  if (!kuv::FileReadData(name, &bytes)) return 0;
  // The design height is the first word of the trailing metrics; a file too
  // short for them, or with no height, is not a font.
  if (bytes.size() < kOrgMetricsSize || bytes.size() > INT_MAX) return 0;
  const int32_t designHeight = ReadI32(bytes.data() + bytes.size() - kOrgMetricsSize);
  if (designHeight <= 0) return 0;
  auto* data = static_cast<uint8_t*>(KuvMemoryAlloc(static_cast<int>(bytes.size()), 0));
  if (!data) return 0;
  std::memcpy(data, bytes.data(), bytes.size());
  OrgFontEntry entry;
  entry.data = data;
  entry.size = static_cast<uint32_t>(bytes.size());
  entry.scale = 1.0f;
  entry.designHeight = designHeight;
  entry.name = name;
  // Until the push succeeds nothing else holds the block, so a failure has to free it here.
  try {
    s.orgFonts.push_back(entry);
  } catch (const std::bad_alloc&) {
    KuvMemoryFree(data);
    return 0;
  }
  // Marking the font as selected at load time lets KuvFontSetType accept the org type before any
  // begin has run.
  s.selected = entry;
  s.selectedValid = true;
  return 1;
}

// Zeroing the cell side along with the pointer makes SheetGlyphSide return 0 and SheetGlyph fail
// until another sheet is loaded.
void FreeSheet(FontState& s) {
  KuvMemoryFree(s.sheet);
  s.sheet = nullptr;
  s.sheetWidth = s.sheetHeight = s.sheetCell = 0;
}

}  // namespace

}  // namespace kuv::font

using kuv::font::FontState;
using kuv::font::State;
using Lock = std::lock_guard<std::recursive_mutex>;

namespace kuv {

void FontDefaults() {
  FontState& s = State();
  Lock lock(s.mutex);
  s.colour = 0x00FFFFFF;
  s.second = 0;
  s.effect = 0;
  s.size = 24;
  s.type = 0;
}

// The exports called here lock the mutex again, which works because it is recursive. Holding it
// throughout keeps other threads out between the steps.
void FontUninit() {
  FontState& s = State();
  Lock lock(s.mutex);
  KuvFontEnd();
  KuvFontUnload();
  font::SystemFacesRelease();
}

}  // namespace kuv

extern "C" int KuvFontBegin(void) {
  FontState& s = State();
  Lock lock(s.mutex);
  return kuv::font::BeginLocked(s);
}

extern "C" void KuvFontEnd(void) {
  FontState& s = State();
  Lock lock(s.mutex);
  kuv::font::EndLocked(s);
}

extern "C" int KuvFontGetSize(const char* text, int out[2]) {
  if (!out) return 0;
  FontState& s = State();
  Lock lock(s.mutex);
  // Without a begun font, one is begun just for this call and ended afterwards; a font the caller
  // began stays begun. On failure both results are 0.
  const bool wasBegun = s.begun;
  if (!text || (!wasBegun && !kuv::font::BeginLocked(s))) {
    out[0] = out[1] = 0;
    return 0;
  }
  kuv::font::Measure(s, text, out);
  if (!wasBegun) kuv::font::EndLocked(s);
  return 1;
}

extern "C" int KuvFontDrawText(uint32_t* pixels, const char* text, int x, int y, int width, int height) {
  FontState& s = State();
  Lock lock(s.mutex);
  // Cleared before the checks, so after an early return KuvFontHasDrawTextRect reports 0, although
  // the box itself keeps its earlier values.
  s.boxSet = false;
  if (!pixels || !text) return 0;
  const bool wasBegun = s.begun;
  if (!wasBegun && !kuv::font::BeginLocked(s)) return 0;
  kuv::font::Draw(s, pixels, text, x, y, width, height);
  if (!wasBegun) kuv::font::EndLocked(s);
  return 1;
}

extern "C" int KuvFontGetDrawTextRect(DrawTextRect* out) {
  FontState& s = State();
  Lock lock(s.mutex);
  if (out) *out = s.box;
  return s.box.extra;
}

extern "C" int KuvFontHasDrawTextRect(void) {
  FontState& s = State();
  Lock lock(s.mutex);
  return s.boxSet ? 1 : 0;
}

// Matches the offset DrawGlyph gives the main glyph: 1 pixel for effects 0 to 2, 2 pixels for
// effect 3. Other effects draw nothing and give 0.
extern "C" int KuvDrawTextStepX(int effect) {
  if (effect >= 0 && effect <= 2) return 1;
  return effect == 3 ? 2 : 0;
}

extern "C" void KuvFontSetColor(int colour, int second) {
  FontState& s = State();
  Lock lock(s.mutex);
  s.colour = static_cast<uint32_t>(colour);
  s.second = static_cast<uint32_t>(second);
}

extern "C" void KuvFontGetColor(int* colour, int* second) {
  FontState& s = State();
  Lock lock(s.mutex);
  if (colour) *colour = static_cast<int>(s.colour);
  if (second) *second = static_cast<int>(s.second);
}

extern "C" void KuvFontSetEffect(int effect) {
  FontState& s = State();
  Lock lock(s.mutex);
  s.effect = static_cast<int16_t>(effect);
}

extern "C" int KuvFontGetEffect(void) {
  FontState& s = State();
  Lock lock(s.mutex);
  return s.effect;
}

// A begun font keeps its metrics until the next begin, but sheet glyphs read the size directly and
// follow at once.
extern "C" void KuvFontSetFontSize(int size) {
  FontState& s = State();
  Lock lock(s.mutex);
  s.size = static_cast<int16_t>(size);
}

extern "C" int KuvFontGetFontSize(void) {
  FontState& s = State();
  Lock lock(s.mutex);
  return s.size;
}

extern "C" int KuvFontSetType(int type) {
  FontState& s = State();
  Lock lock(s.mutex);
  const auto t = static_cast<int16_t>(type);
  // The org type is refused, and the old type kept, while no org font is selected.
  if (t == kuv::font::kTypeOrg && !s.selectedValid) return 0;
  s.type = t;
  return 1;
}

extern "C" int KuvFontGetType(void) {
  FontState& s = State();
  Lock lock(s.mutex);
  return s.type;
}

extern "C" int KuvFontOrgSetLoad(const char* name) { return kuv::font::LoadOrgFont(name); }

extern "C" int KuvFontLoad(const char* name) { return kuv::font::LoadOrgFont(name); }

extern "C" void KuvFontUnload(void) {
  FontState& s = State();
  Lock lock(s.mutex);
  for (kuv::font::OrgFontEntry& e : s.orgFonts) KuvMemoryFree(e.data);
  s.orgFonts.clear();
  // The selected copy pointed into the freed data.
  s.selected = kuv::font::OrgFontEntry{};
  // The type may still be the org one; the next begin then fails on the empty table.
  s.selectedValid = false;
}

extern "C" int KuvExFontLoad(const char* name) {
  if (!name) return 0;
  FontState& s = State();
  Lock lock(s.mutex);
  std::vector<uint8_t> bytes;
  if (!kuv::FileReadData(name, &bytes)) return 0;
  using kuv::font::kTgaHeaderSize;
  if (bytes.size() < kTgaHeaderSize) return 0;
  const uint32_t width = host::LoadLe16(&bytes[kuv::font::kTgaWidthAt]);
  const uint32_t height = host::LoadLe16(&bytes[kuv::font::kTgaHeightAt]);
  const uint64_t pixels = static_cast<uint64_t>(width) * height;
  // One byte per pixel must follow the header: a 320 x 32 sheet needs 10240. Extra bytes at the
  // end are ignored.
  if (pixels == 0 || bytes.size() - kTgaHeaderSize < pixels) return 0;
  auto* block = static_cast<uint8_t*>(KuvMemoryAlloc(static_cast<int>(pixels), 0));
  if (!block) return 0;
  // Stored bottom row first; the sheet keeps the top row first.
  for (uint32_t row = 0; row < height; ++row)
    std::memcpy(block + static_cast<size_t>(row) * width,
                bytes.data() + kTgaHeaderSize + static_cast<size_t>(height - 1 - row) * width, width);
  // The old sheet is freed only once the new one is complete, so a failed load leaves it in use.
  kuv::font::FreeSheet(s);
  s.sheet = block;
  s.sheetWidth = static_cast<int32_t>(width);
  s.sheetHeight = static_cast<int32_t>(height);
  // Cells are as wide as the sheet is high, so 320 x 32 holds ten glyphs.
  s.sheetCell = static_cast<int32_t>(height);
  return 1;
}

extern "C" void KuvExFontUnload(void) {
  FontState& s = State();
  Lock lock(s.mutex);
  kuv::font::FreeSheet(s);
}
