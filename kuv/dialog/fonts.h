// The font atlas every dialog shares: the Japanese face of the text layer's
// first system font type, rasterised by FreeType, built once on first use.
#pragma once

struct ImFontAtlas;

namespace kuv::dialog {

ImFontAtlas* SharedAtlas();

}  // namespace kuv::dialog
