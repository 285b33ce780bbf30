#include "program/graphics/later/later_entries.h"

namespace {

const GraphicLaterEntries kNoOps = {
    [](const char*, GraphicObject*) { return 0; },
    [](int32_t) {},
    [](int32_t) {},
    [](LayerRecord*) {},
    [](KuvHandle, const char*, int) -> KuvHandle { return 0; },
    [](const char*, int, int, int) -> KuvHandle { return 0; },
    [](KuvHandle, int) {},
    [](KuvHandle) { return 0; },
    [](KuvHandle) { return 0; },
    [](KuvHandle) {},
};

GraphicLaterEntries g_entries = kNoOps;

}  // namespace

GraphicLaterEntries& AdvGraphicLater() { return g_entries; }
void AdvGraphicLaterReset() { g_entries = kNoOps; }
