/*
 * Holds one table of replaceable graphics entries with defaults, so callers can use an entry
 * before any module has set it.
 */
#include "program/graphics/later/later_entries.h"

#include "program/kuvapi/kuv_api.h"

namespace {

// The initialisers are positional and must follow the member order of GraphicLaterEntries. The
// three transition entries already call the platform; the others do nothing or return 0.
const GraphicLaterEntries kNoOps = {
    [](const char*, GraphicObject*) { return 0; },
    [](int32_t) {},
    [](int32_t) {},
    [](LayerRecord*) {},
    [](KuvHandle, const char*, int) -> KuvHandle { return 0; },
    [](const char*, int, int, int) -> KuvHandle { return 0; },
    [](KuvHandle, int) {},
    [](KuvHandle h) { return Kuv().KuvSpriteGetTransitionState(h); },
    [](KuvHandle h) { return Kuv().KuvSpriteCancelTransition(h); },
    [](KuvHandle h) { Kuv().KuvSpriteReleaseTransitionHandle(h); },
    [](int32_t) { return 0; },
    [](int32_t) -> int32_t { return 0; },
    [](int32_t, int32_t) {},
    [](int32_t) {},
};

GraphicLaterEntries g_entries = kNoOps;

}  // namespace

GraphicLaterEntries& AdvGraphicLater() { return g_entries; }
void AdvGraphicLaterReset() { g_entries = kNoOps; }
