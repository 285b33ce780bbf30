/*
 * Drains the tagged list of display requests, applying each to a sprite, button, animation player
 * or layer transition and then freeing it. Most requests name a layer or button by number and look
 * up its object only now, so one that vanished since it was queued is traced or ignored. The
 * no-wait flag is read while transitions start and cleared at the end, so it must be set before
 * the flush it is meant for. The history-skip cover queues its own request and then runs this same
 * flush.
 */
#include "program/graphics/display/display_queue.h"

#include "host/sjis.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/vm/return_list.h"
#include "program/graphics/display/display_request.h"
#include "program/graphics/later/later_entries.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/graphics/object/object_settings.h"
#include "program/graphics/object/sprite_load.h"
#include "program/kuvapi/kuv_api.h"

namespace {

constexpr int kCoverLayer = 65;

// A layer number out of range, including a negative one converted to unsigned, gives null instead
// of an address outside the array.
LayerRecord* LayerAt(GameContext* ctx, uint32_t n) { return n < uint32_t(kLayerCount) ? &ctx->layers[n] : nullptr; }

// The message window's line follows every trace of a layer that lost its
// object.
void TraceMissing(GameContext* ctx, const char* format, uint32_t layer) {
  Kuv().KuvDebugPrintf(0, "", format, int32_t(layer));
  AdvEngineHooks().text.dumpInfo(ctx);
}

void ShowLayer(GameContext* ctx, uint32_t n, int visible) {
  GraphicObject* o = AdvLayerObject(LayerAt(ctx, n));
  if (!o) {
    TraceMissing(ctx, SJ("run error : 既に消されたレイヤーを表示しようとしています。drawlayer = %d").c_str(), n);
    return;
  }
  Kuv().KuvSpriteViewCtrl(o->hSprite, visible);
  AdvAnimStart(o->dwAnimeNo);
}

void StartTransition(GameContext* ctx, uint32_t opcode, uint32_t n) {
  LayerRecord* r = LayerAt(ctx, n);
  // With mode 0 nothing is started and the record's transition words stay as they are.
  if (!r || r->transitionMode == 0) return;
  KuvApi& kuv = Kuv();
  if (GraphicObject* o = AdvLayerObject(r)) {
    // A change makes the layer's object visible before its transition starts; a clear leaves
    // visibility alone.
    if (opcode == kDisplayChangeTransition) {
      kuv.KuvSpriteViewCtrl(o->hSprite, 1);
      AdvAnimStart(o->dwAnimeNo);
    }
    // Without no-wait the platform's transition waits for its own end.
    if (!AdvDisplayNoWait()) r->transitionParameter = 0;
    kuv.KuvSpriteSetTransition(kuv.KuvRenderGetActive(), r->transitionTarget, r->transitionSource, r->transitionKind,
                               kuv.KuvtimeGetTime(), uint32_t(r->transitionParameter), r->transitionHandle);
  } else {
    TraceMissing(ctx, SJ("run error : 既に消されたレイヤーを表示しようとしています。tran layer = %d").c_str(), n);
  }
  // Cleared even when the object was missing, so this target and source can't be used again by a
  // later transition; transitionMode itself is kept.
  r->transitionPending = 0;
  r->transitionTarget = 0;
  r->transitionSource = 0;
}

void Button(GameContext* ctx, const DisplayRequest& q) {
  EngineHooks& hooks = AdvEngineHooks();
  const int32_t group = int32_t(q.words[0]), button = int32_t(q.words[1]);
  GraphicObject* o = hooks.buttons.object(ctx, group, button);
  // A button that no longer exists is passed over without a trace, unlike a missing layer.
  if (!o) return;
  KuvApi& kuv = Kuv();
  switch (q.opcode) {
    case kDisplayButtonSet:
      // The message window shows its own buttons with the window.
      if (group != hooks.text.buttonGroup(ctx)) kuv.KuvSpriteViewCtrl(o->hSprite, 1);
      AdvAnimStart(o->dwAnimeNo);
      break;
    case kDisplayButtonHide:
    case kDisplayButtonShow:
      kuv.KuvSpriteViewCtrl(o->hSprite, int(q.words[2]));
      break;
    default:
      // Only the toggle gets here, since Apply passes on four button opcodes. The position is
      // three times the queued word: 0 gives 0, 1 gives 3.
      kuv.KuvButtonSetPos(hooks.buttons.groupSet(ctx, group), o->hSprite, int(q.words[2] * 3));
      break;
  }
}

void Apply(GameContext* ctx, const DisplayRequest& q) {
  KuvApi& kuv = Kuv();
  switch (q.opcode) {
    case kDisplayShowSet:
    case kDisplayShowSetEx:
    case kDisplayShowText:
    case kDisplayShowDraw:
    case 0x0A0005:
    case 0x0A0006:
    case 0x0A000D:
    case 0x0A000E:
    case 0x0A0010:
      ShowLayer(ctx, q.words[0], 1);
      break;
    case kDisplayShowFace:
      // Whether the face shows is asked at flush time, so a change made after the request was
      // queued still counts.
      ShowLayer(ctx, q.words[0], AdvEngineHooks().text.faceVisible(ctx));
      break;
    case kDisplaySpriteRelease:
      // For this opcode and the sprite show and hide ones, the first word is a sprite handle, not
      // a layer number, so no layer lookup takes place.
      kuv.KuvSpriteRelease(kuv.KuvRenderGetActive(), q.words[0]);
      break;
    case kDisplayClearTransition:
    case kDisplayChangeTransition:
      StartTransition(ctx, q.opcode, q.words[0]);
      break;
    case kDisplaySpriteShow:
    case kDisplaySpriteHide:
      kuv.KuvSpriteViewCtrl(q.words[0], int(q.words[1]));
      break;
    case kDisplayButtonSet:
    case kDisplayButtonHide:
    case kDisplayButtonShow:
    case kDisplayButtonToggle:
      Button(ctx, q);
      break;
    case kDisplayAnimStart:
      AdvAnimStart(int32_t(q.words[0]));
      break;
    default:
      break;  // nothing pushes it: freed without effect
  }
}

}  // namespace

// 129 is traced and starts nothing; 0 and negative numbers are ignored silently, so callers can
// pass an object's dwAnimeNo without testing it.
void AdvAnimStart(int32_t player) {
  if (player > 128) {
    Kuv().KuvDebugPrintf(0, "", "*** ERROR AdvAnimStart %d (1-128)", player);
  } else if (player > 0) {
    AdvGraphicLater().animStart(player);
  }
}

// A function-local static gives one flag for all contexts; the returned reference lets callers
// both read and set it.
bool& AdvDisplayNoWait() {
  static bool flag = false;
  return flag;
}

int AdvDisplayQueueRun(GameContext* ctx) {
  KuvApi& kuv = Kuv();
  if (ctx->taggedList) {
    // Popping takes the entry off the list and makes this loop the owner of its block, which is
    // freed once Apply is done with it.
    while (auto* q = reinterpret_cast<DisplayRequest*>(kuv.KuvListPop(ctx->taggedList, kListDisplayQueue))) {
      Apply(ctx, *q);
      kuv.KuvMemoryFree(q);
    }
  }
  // Done even without a list, so a flag set for this flush never leaks into the next one.
  AdvDisplayNoWait() = false;
  return 1;
}

void AdvHistorySkipCover(GameContext* ctx) {
  LayerRecord& r = ctx->layers[kCoverLayer];
  if (r.transitionMode)
    AdvLayerRelease(&r);
  else
    AdvLayerClear(&r);
  GraphicObject* o = AdvGraphicAlloc(kSectionLayer, kCoverLayer);
  const StartupSettings& s = AdvStartupSettings();
  const KuvHandle sprite =
      AdvSpriteLoadLocked("#FF000000", s.screenWidth, s.screenHeight, AdvLayerPriority(ctx, kCoverLayer));
  // Without an image the object is given back and the function ends before the flush, leaving
  // earlier requests queued.
  if (!sprite) {
    AdvGraphicRelease(o);
    return;
  }
  o->hSprite = sprite;
  AdvGraphicTakeSprite(o, nullptr);
  AdvLayerAttach(&r, o);
  AdvGraphicApply(o);
  // The object must be attached by now, because the flush finds it through the layer number. The
  // request goes behind those already queued, which are applied in the same flush.
  AdvDisplayRequestPush(ctx, kDisplayShowSetEx, kCoverLayer, 0, 0);
  AdvDisplayNoWait() = true;
  Kuv().KuvDebugPrintf(10, "", "force run_no_wait");
  AdvDisplayQueueRun(ctx);
}
