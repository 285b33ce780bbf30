#include "kuv/dialog/fonts.h"

#include <imgui.h>
#include <imgui_freetype.h>

#include <string>

#include "kuv/font/font.h"

namespace kuv::dialog {

namespace {
constexpr float kFontPixels = 14.0f;
constexpr float kFieldPixels = 32.0f;
// The field's faces: gothic, and mincho for font type 1.
ImFont* g_field[2] = {nullptr, nullptr};
}  // namespace

ImFontAtlas* SharedAtlas() {
  static ImFontAtlas* atlas = [] {
    auto* a = new ImFontAtlas;  // shared by every context for the whole run
    a->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    a->FontBuilderFlags = 0;
    std::string file;
    int index = 0;
    ImFontConfig config;
    bool found = font::SystemFaceFile(0, &file, &index);
    if (found) {
      config.FontNo = index;
      found = a->AddFontFromFileTTF(file.c_str(), kFontPixels, &config, a->GetGlyphRangesJapanese()) != nullptr;
      if (found) g_field[0] = a->AddFontFromFileTTF(file.c_str(), kFieldPixels, &config, a->GetGlyphRangesJapanese());
      std::string mincho;
      int minchoIndex = 0;
      if (found && font::SystemFaceFile(1, &mincho, &minchoIndex)) {
        ImFontConfig m;
        m.FontNo = minchoIndex;
        g_field[1] = a->AddFontFromFileTTF(mincho.c_str(), kFieldPixels, &m, a->GetGlyphRangesJapanese());
      }
    }
    if (!found) a->AddFontDefault();
    a->Build();
    // The pixels in the form every painter reads, made once here: painters
    // on other threads then only read them.
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    a->GetTexDataAsRGBA32(&pixels, &w, &h);
    return a;
  }();
  return atlas;
}

ImFont* FieldFont(int type) {
  SharedAtlas();
  if (type == 1 && g_field[1]) return g_field[1];
  return g_field[0] ? g_field[0] : SharedAtlas()->Fonts[0];
}

float FieldFontPixels() { return FieldFont(0)->FontSize; }

}  // namespace kuv::dialog
