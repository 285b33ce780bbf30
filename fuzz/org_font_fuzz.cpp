// The game's own font files and the glyph sheet, loaded from the search
// folder and drawn with a text from the input.
//
// Input: size, effect and position bytes, a text length byte and the text,
// a 32-bit font file length, the font file, then the sheet (a TGA).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/kuv_support.h"
#include "kuv/core/debug/trace.h"

namespace {

constexpr int kWidth = 96, kHeight = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (fuzz::SearchScratchFolder(), true);
  (void)ready;
  fuzz::Input in(data, size);
  const int fontSize = in.U8() % 80;
  const int effect = in.U8() % 6;
  const int x = int8_t(in.U8()), y = int8_t(in.U8());
  const std::string text(in.Take(in.U8()));
  const uint32_t fontBytes = in.U32();
  fuzz::Write("FONT.ORG", in.Take(fontBytes));
  fuzz::Write("SHEET.TGA", in.Rest());

  if (KuvFontLoad("FONT.ORG") && KuvFontSetType(4)) {
    KuvFontSetFontSize(fontSize);
    KuvFontSetEffect(effect);
    KuvExFontLoad("SHEET.TGA");
    // The pixels are surrounded by a guard that drawing must leave alone.
    std::vector<uint32_t> pixels(kWidth * (kHeight + 2), 0xA5A5A5A5u);
    int extent[2] = {};
    KuvFontGetSize(text.c_str(), extent);
    KuvFontDrawText(pixels.data() + kWidth, text.c_str(), x, y, kWidth, kHeight);
    for (int i = 0; i < kWidth; ++i)
      if (pixels[size_t(i)] != 0xA5A5A5A5u || pixels[pixels.size() - 1 - size_t(i)] != 0xA5A5A5A5u)
        __builtin_trap();
    KuvFontSetType(0);
  }
  KuvFontUnload();
  KuvExFontUnload();
  kuv::TraceClear();
  return 0;
}
