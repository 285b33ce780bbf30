// The image loader: an image name without extension (or a colour name
// "#AARRGGBB") becomes a platform sprite.
#pragma once
#include <cstdint>

#include "kuv/include/kuv.h"

// The extensions tried in order.
constexpr int kImageExtensionCount = 6;
extern const char* const kImageExtensions[kImageExtensionCount];

// The sprite, or 0 after the trace "sprite load error [%s]" (or "sprite base
// load error [%s]" with the base name of a delta image whose base is
// missing). Width and height size colour sprites only. While fast-forwarding
// only size records are made, and no pixels are decoded.
KuvHandle AdvSpriteLoad(const char* name, int width, int height, int priority);
// The same for a job on the work thread that holds the render lock through
// the game's lock calls: it gives the lock up while the file is decoded.
KuvHandle AdvSpriteLoadLocked(const char* name, int width, int height, int priority);

// The value of a colour name's digits: '#', an optional "0x", up to eight
// hexadecimal digits of either case.
uint32_t AdvColourNameValue(const char* name);
