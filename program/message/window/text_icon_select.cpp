/*
 * Swaps the wait icon: the old sprite is hidden, the new index stored and the new sprite shown
 * only if the window's state permits, after which the voice-end hook gets its chance to run.
 */
#include "program/message/window/text_icon_select.h"

#include <cstring>
#include <string>

#include "program/kuvapi/kuv_api.h"
#include "program/message/voice/voice_slots.h"
#include "program/message/window/text_window_life.h"
#include "program/message/window/text_window_objects.h"

namespace {

// A stored index outside 0-2 gives 0 here, which AdvTextSelectIcon takes as no current icon.
KuvHandle IconSprite(const TextWindow& w, int32_t index) {
  if (index < 0 || index > 2) return 0;
  return AdvTextSpriteOf(w.waitIcons[index].object);
}

}  // namespace

void AdvTextSelectIcon(GameContext* ctx, int32_t index) {
  TextWindow& w = ctx->textWindow;
  if (index < 0 || index > 2) return;
  const KuvHandle current = IconSprite(w, w.iconIndex);
  if (!current) return;
  KuvApi& kuv = Kuv();
  kuv.KuvSpriteViewCtrl(current, 0);
  w.iconIndex = index;
  const KuvHandle next = IconSprite(w, index);
  if (next && w.visible) {
    if (w.externalSwitch) {
      const std::string page(w.pageText, ::strnlen(w.pageText, sizeof w.pageText));
      kuv.KuvDebugPrintf(16, "", "bExternal = 1 : %s", page.c_str());
    } else if (index == 0 ? (w.modeWord & kTextModeWaiting) != 0 : w.novelMode != 1) {
      kuv.KuvSpriteViewCtrl(next, 1);
    }
  }
  AdvVoiceCallEnd(ctx);
}
