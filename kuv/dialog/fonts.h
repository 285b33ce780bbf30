// The font atlas every dialog shares: the Japanese face of the text layer's
// first system font type, rasterised by FreeType, built once on first use,
// at the dialogs' size and at the size the name field is scaled from.
#pragma once

struct ImFontAtlas;
struct ImFont;

namespace kuv::dialog {

ImFontAtlas* SharedAtlas();
// The large face (mincho for font type 1, else gothic) and its pixel height
// (the field scales it to its own).
ImFont* FieldFont(int type);
float FieldFontPixels();

}  // namespace kuv::dialog
