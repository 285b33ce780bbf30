// The font family's entry points for the platform core and for tests.
#pragma once
#include <string>
#include <vector>

namespace kuv {

// Start-up defaults: colour 0x00FFFFFF, second colour 0, effect 0, size 24,
// type 0. Called by SystemInit.
void FontDefaults();
// Tear-down: ends the font, frees every org font (KuvFontUnload) and the
// FreeType objects. The glyph sheet is the game's to free.
void FontUninit();

}  // namespace kuv

namespace kuv::font {

// The font file (and face index) of a system font type's face, found as the
// text layer finds it; false when none is installed.
bool SystemFaceFile(int type, std::string* file, int* index);

}  // namespace kuv::font

namespace kuv::font::test {

// Replaces the families tried, in order, for the face of a system font type
// (0-3); an empty list restores the built-in one. Drops the cached face.
void SetFaceFamilies(int type, std::vector<std::string> families);
// The family the face of the type was found under ("" when none was found
// or none was looked up yet).
std::string FaceFamilyInUse(int type);

}  // namespace kuv::font::test
