/*
 * Ties each layer record to its pooled object, advances the pair once a frame and tears it down
 * again. AdvGraphicUpdate adds shakes and retires finished transitions for all layers first, then
 * hands parent transforms to linked children. AdvLayerClear and AdvLayerRelease both settle a
 * transition source held outside the object and end in Empty; they differ in whether a sprite's
 * release is queued or done at once. Text lists stay in g_texts outside the records, so a record
 * is zeroed through Reset, which keeps the word that names its list.
 */
#include "program/graphics/layer/layer.h"

#include <cstring>

#include "program/graphics/display/display_request.h"
#include "program/graphics/later/later_entries.h"
#include "program/graphics/object/graphic_object.h"
#include "program/kuvapi/kuv_api.h"

namespace {

std::vector<LayerTextEntry> g_texts[kLayerCount];

// A slot can carry an operation and the link bit together; masking the bit off leaves the
// operation number alone.
constexpr uint32_t kChildModeMask = ~kChildLinkBit;
constexpr uint32_t kChildRenderListAdd = 17;

GameContext* Ctx() { return AdvGraphicContext(); }

// The layer number of a record of the context's table, else -1.
int NumberOf(const LayerRecord* layer) {
  GameContext* ctx = Ctx();
  return ctx ? AdvLayerNumber(ctx, layer) : -1;
}

// The range test on source lets callers index the layer table with it directly.
bool Linked(const LayerChildOp& op) { return (op.mode & kChildLinkBit) && op.source >= 0 && op.source < kLayerCount; }

void ShakeFieldsClear(LayerRecord& r) {
  r.shakeMode = 0;
  r.shakeAmplitude = 0;
  r.shakeDuration = 0;
  r.shakeStart = 0;
}

void Shake(GameContext* ctx, LayerRecord& r, GraphicObject* o) {
  KuvApi& kuv = Kuv();
  // A duration of -1 never runs out. Otherwise the shake ends on the first call where the elapsed
  // time reaches the duration, and that call adds no offset.
  if (r.shakeDuration != -1 && kuv.KuvtimeGetTime() - r.shakeStart >= uint32_t(r.shakeDuration)) {
    r.flags &= ~kLayerShake;
    ShakeFieldsClear(r);
    // A child that still has its own shake flag now has duration 0, so its next Shake call ends it
    // too.
    for (const LayerChildOp& op : r.childOps)
      if (Linked(op)) ShakeFieldsClear(ctx->layers[op.source]);
    return;
  }
  // An amplitude below 1 (a damaged snapshot) counts as 1.
  const int32_t amplitude = r.shakeAmplitude < 1 ? 1 : r.shakeAmplitude;
  // With a non-negative random value, amplitude 10 gives -5 to 4 and amplitude 1 gives 0.
  auto offset = [&] { return kuv.KuvRandomEx() % amplitude - (amplitude >> 1); };
  int32_t* shake = o->frame.shake;
  switch (r.shakeMode) {
    case 0:
      shake[1] += offset();
      break;
    case 1:
      shake[0] += offset();
      break;
    case 2:
      shake[0] += offset();
      shake[1] += offset();
      break;
    default:
      break;
  }
  // The parent's offset is assigned, not added, so a child takes the same displacement as its
  // parent on the axes the mode moves.
  for (const LayerChildOp& op : r.childOps) {
    if (!Linked(op)) continue;
    GraphicObject* child = AdvLayerObject(&ctx->layers[op.source]);
    if (!child) continue;
    if (r.shakeMode == 0 || r.shakeMode == 2) child->frame.shake[1] = shake[1];
    if (r.shakeMode == 1 || r.shakeMode == 2) child->frame.shake[0] = shake[0];
  }
}

// The end of a clear transition: the platform released the sprite with it.
void ClearTransitionEnd(LayerRecord& r) {
  // The handle is dropped first; otherwise AdvGraphicRelease would release the same sprite a
  // second time.
  if (GraphicObject* o = AdvLayerObject(&r)) o->hSprite = 0;
  AdvLayerRelease(&r);
}

// A transition source that a pending copy keeps outside the object.
KuvHandle KeptSource(const LayerRecord& r, const GraphicObject* o) {
  // Mode 1 is left out because AdvLayerClear puts that source back into the object. A source the
  // object already holds gives 0 as well, so it is released once, with the object.
  if (!r.transitionPending || r.transitionMode == 1 || !r.transitionSource) return 0;
  return o && o->hSprite == r.transitionSource ? 0 : r.transitionSource;
}

// The record zeroed, its text list emptied and attached again.
void Reset(LayerRecord& r) {
  // The memset would wipe the list word, so it is carried across. If it was 0, AdvLayerTexts works
  // it out again from the record's position.
  const uint32_t list = r.textList;
  AdvLayerTextClear(&r);
  std::memset(&r, 0, sizeof r);
  r.textList = list;
}

// The fx record, the object (by clear or release), the transition handle and
// the texts go; the record is zeroed.
void Empty(LayerRecord& r, GraphicObject* o, void (*free)(GraphicObject*)) {
  // The fx record and the transition handle are found through the record, so zeroing it must come
  // last. The object may be null: both functions passed as free return at once then.
  GraphicLaterEntries& later = AdvGraphicLater();
  later.fxRelease(&r);
  free(o);
  later.transitionHandleRelease(r.transitionHandle);
  Reset(r);
}

}  // namespace

void AdvLayerModuleInit() {
  // Swapping with a temporary gives the memory back, which clear() alone would not.
  for (auto& list : g_texts) std::vector<LayerTextEntry>().swap(list);
}

GraphicObject* AdvLayerObject(const LayerRecord* layer) {
  // The record holds the pool index plus one, so a zeroed record means no object: 5 stands for
  // pool index 4.
  if (!layer || layer->object == 0) return nullptr;
  return AdvGraphicGetObject(int(layer->object) - 1);
}

void AdvLayerAttach(LayerRecord* layer, GraphicObject* object) {
  layer->object = object ? uint32_t(object->index) + 1 : 0;
}

std::vector<LayerTextEntry>& AdvLayerTexts(LayerRecord* layer) {
  // A stored list word wins over the record's position in the table. The word is then written
  // back, so later calls skip the lookup.
  int n = layer->textList ? int(layer->textList) - 1 : NumberOf(layer);
  if (n < 0 || n >= kLayerCount) n = 0;
  layer->textList = uint32_t(n) + 1;
  return g_texts[n];
}

void AdvGraphicUpdate(GameContext* ctx) {
  GraphicLaterEntries& later = AdvGraphicLater();
  for (LayerRecord& r : ctx->layers) {
    GraphicObject* o = AdvLayerObject(&r);
    if (!o) continue;
    if (r.flags & kLayerShake) Shake(ctx, r, o);
    if (later.transitionState(r.transitionHandle) == 2) {
      later.transitionCancel(r.transitionHandle);
      // This zeroes the record and forgets the object, so o must not be used past this point.
      if (r.transitionMode == 1) ClearTransitionEnd(r);
      r.transitionMode = 0;
    }
  }
  // Parents run in rising order, so a chain of layers 2, 5 and 9 settles in one call. A child
  // numbered below its parent passes the new values on to its own children only at the next call.
  for (int n = 0; n < kLayerParentCount; ++n) {
    LayerRecord& r = ctx->layers[n];
    GraphicObject* parent = AdvLayerObject(&r);
    if (!parent || !(r.flags & kLayerChildren)) continue;
    for (const LayerChildOp& op : r.childOps) {
      if (!Linked(op)) continue;
      if (GraphicObject* child = AdvLayerObject(&ctx->layers[op.source])) AdvGraphicFollowParent(child, parent);
    }
  }
}

int AdvLayerClear(LayerRecord* layer) {
  LayerRecord& r = *layer;
  GraphicObject* o = AdvLayerObject(&r);
  // A pending asynchronous load is not waited for: clearing the record
  // detaches it from the layer.
  if (r.transitionMode == 1 && o) o->hSprite = r.transitionSource;
  // No object owns this sprite, so it is handed over here before the record forgets it; when the
  // queue refuses the request, it is released directly.
  if (KuvHandle kept = KeptSource(r, o)) {
    if (!AdvDisplayRequestPush(Ctx(), kDisplaySpriteRelease, kept, 0, 0)) {
      KuvApi& kuv = Kuv();
      kuv.KuvSpriteRelease(kuv.KuvRenderGetActive(), kept);
    }
  }
  Empty(r, o, AdvGraphicClear);
  return 1;
}

void AdvLayerRelease(LayerRecord* layer) {
  LayerRecord& r = *layer;
  GraphicObject* o = AdvLayerObject(&r);
  if (KuvHandle kept = KeptSource(r, o)) {
    KuvApi& kuv = Kuv();
    kuv.KuvSpriteRelease(kuv.KuvRenderGetActive(), kept);
  }
  Empty(r, o, AdvGraphicRelease);
}

int AdvLayerTransitionCancel(LayerRecord* layer) {
  LayerRecord& r = *layer;
  if (r.transitionMode == 0) return 1;
  // On a refusal the record stays as it was, so the call can be repeated.
  if (!AdvGraphicLater().transitionCancel(r.transitionHandle)) return 0;
  if (r.transitionMode == 1) ClearTransitionEnd(r);
  return 1;
}

void SpriteTransitionCancel(LayerRecord* layer) {
  LayerRecord& r = *layer;
  if (!r.transitionHandle) return;
  GraphicLaterEntries& later = AdvGraphicLater();
  const int state = later.transitionState(r.transitionHandle);
  // State 0 means nothing is running behind the handle, and the record is left alone.
  if (state == 0) return;
  if (state == 1 || state == 2) {
    later.transitionCancel(r.transitionHandle);
    if (r.transitionMode == 1) ClearTransitionEnd(r);
    r.transitionMode = 0;
    return;
  }
  Kuv().KuvDebugPrintf(0, "", "*** ERROR SpriteTransitionCancel  state = %08X / layer=%d", uint32_t(state),
                       NumberOf(layer));
}

void AdvRenderSourcesFinish(GameContext* ctx, int layer) {
  if (layer < 0 || layer >= kLayerCount) return;
  for (const LayerChildOp& op : ctx->layers[layer].childOps) {
    // The link bit is masked off, so a linked slot that also adds to the render list counts too.
    if ((op.mode & kChildModeMask) != kChildRenderListAdd || op.source < 0 || op.source >= kLayerCount) continue;
    LayerRecord& source = ctx->layers[op.source];
    SpriteTransitionCancel(&source);
    // The object is looked up after the cancel, because ending a clear transition empties the
    // source layer. What remains gets its current transform at once.
    if (GraphicObject* o = AdvLayerObject(&source)) AdvGraphicApply(o);
  }
}

void AdvLayerChildOpsClear(LayerRecord* layer) {
  if (!(layer->flags & kLayerChildren)) return;
  // A slot with both an operation and the link bit is emptied whole, link included; only slots
  // without an operation survive.
  for (LayerChildOp& op : layer->childOps)
    if (op.mode & kChildModeMask) op = LayerChildOp{};
}

void AdvGraphicReset(GameContext* ctx) {
  for (int n = 0; n < kLayerCount; ++n) {
    // Set before the release, since Reset carries this word over the zeroing.
    ctx->layers[n].textList = uint32_t(n) + 1;
    AdvLayerRelease(&ctx->layers[n]);
  }
  std::memset(ctx->faces, 0xFF, sizeof ctx->faces);
  for (auto& list : g_texts) list.clear();
}

void AdvFaceViewCtrl(GameContext* ctx, int show) {
  KuvApi& kuv = Kuv();
  for (const FaceSlot& f : ctx->faces) {
    if (f.layer < 0 || f.layer >= kLayerCount) continue;
    const LayerRecord& r = ctx->layers[f.layer];
    const GraphicObject* o = AdvLayerObject(&r);
    if (!o) continue;
    // During a transition two images can be on screen, so the source follows the same switch as
    // the object's sprite.
    if (r.transitionMode) kuv.KuvSpriteViewCtrl(r.transitionSource, show);
    kuv.KuvSpriteViewCtrl(o->hSprite, show);
  }
}

bool AdvLayerIsLinkedChild(GameContext* ctx, const GraphicObject* object) {
  if (!object) return false;
  // System objects come out negative and button objects beyond the last layer; Linked bounds the
  // source, so neither can match.
  const int layer = object->index - kPoolSystem;
  for (int n = 0; n < kLayerParentCount; ++n)
    for (const LayerChildOp& op : ctx->layers[n].childOps)
      if (Linked(op) && op.source == layer) return true;
  return false;
}

bool AdvLayerIsFace(GameContext* ctx, int layer) {
  for (const FaceSlot& f : ctx->faces)
    if (f.layer == layer) return true;
  return false;
}

int AdvLayerNumber(GameContext* ctx, const LayerRecord* layer) {
  const LayerRecord* first = ctx->layers;
  if (layer < first || layer >= first + kLayerCount) return -1;
  return int(layer - first);
}

void AdvLayerTextRedraw(LayerRecord* layer) {
  KuvApi& kuv = Kuv();
  const GraphicObject* o = AdvLayerObject(layer);
  if (!o || !o->hSprite) {
    kuv.KuvDebugPrintf(0, "", "error hSprite or lpImage = nullptr");
    return;
  }
  for (const LayerTextEntry& e : AdvLayerTexts(layer)) {
    // The font settings are global to the platform, so they are read before each text and put back
    // after it.
    const int type = kuv.KuvFontGetType(), effect = kuv.KuvFontGetEffect(), size = kuv.KuvFontGetFontSize();
    int colour = 0, second = 0;
    kuv.KuvFontGetColor(&colour, &second);
    kuv.KuvFontSetType(e.fontType);
    kuv.KuvFontSetEffect(e.fontEffect);
    kuv.KuvFontSetFontSize(e.fontSize);
    kuv.KuvFontSetColor(e.colour, e.secondColour);
    kuv.KuvSpriteCreateTextEx(o->hSprite, e.text, e.x, e.y, uint32_t(-1));
    kuv.KuvFontSetType(type);
    kuv.KuvFontSetEffect(effect);
    kuv.KuvFontSetFontSize(size);
    kuv.KuvFontSetColor(colour, second);
  }
}

void AdvLayerTextClear(LayerRecord* layer) {
  std::vector<LayerTextEntry>& list = AdvLayerTexts(layer);
  for (LayerTextEntry& e : list) e.text[0] = 0;
  list.clear();
}
