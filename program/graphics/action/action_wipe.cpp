// The mask wipes: the to image takes the from image's colours, and its alpha
// follows the mask's blue byte (high blue changes first) behind a soft edge
// of 31 levels. Kind 20 reveals, kind 21 hides.
#include "program/graphics/action/action_wipe.h"

#include <algorithm>

#include "host/sjis.h"
#include "program/engine/run/engine_hooks.h"
#include "program/graphics/action/action_kind_parts.h"
#include "program/kuvapi/kuv_api.h"

namespace {

using namespace action;

// The three pointers are looked up once in MaskCreate and used again by each update and by the
// release. A state whose lookup failed keeps ready at 0, and no pass then touches a pixel.
struct MaskState {
  GraphicObject* from;
  GraphicObject* to;
  GraphicObject* mask;
  int32_t ready;  // the zero word: 1 once all three images are there
  uint32_t start;
  uint32_t time;
  int32_t reveal;
};

// Holds one sprite lock for the length of a scope. The unlock runs only if the lock gave pixels,
// and copying is forbidden because a second destructor would unlock the same sprite again.
struct Locked {
  KuvHandle sprite = 0;
  uint32_t* px = nullptr;
  int pitch = 0, rows = 0;
  explicit Locked(KuvHandle s) : sprite(s) { px = Kuv().KuvSpriteLock(s, &pitch, &rows); }
  ~Locked() {
    if (px) Kuv().KuvSpriteUnlock(sprite);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

enum class Pass { kPrepare, kWipe, kEnd };

// One pass over the pixels that all three images have, each image addressed
// with its own pitch.
void RunPass(const MaskState& m, Pass pass, float p) {
  Locked from(m.from->hSprite), mask(m.mask->hSprite), to(m.to->hSprite);
  // Returning here still unlocks whichever sprites were locked, through the destructors. The
  // pitches must be positive because the passes turn them into size_t row offsets.
  if (!from.px || !mask.px || !to.px || from.pitch <= 0 || mask.pitch <= 0 || to.pitch <= 0) return;
  MaskImages images{from.px,
                    from.pitch,
                    mask.px,
                    mask.pitch,
                    to.px,
                    to.pitch,
                    std::min({from.pitch, mask.pitch, to.pitch}),
                    std::min({from.rows, mask.rows, to.rows})};
  if (images.rows <= 0) return;
  // Preparing a reveal and ending a hide both leave the colours at alpha 0.
  if (pass != Pass::kWipe) {
    // A reveal clears at its start and copies from with its full alpha at its end; a hide does the
    // opposite.
    const bool clear = (pass == Pass::kPrepare) == (m.reveal != 0);
    AdvMaskCopy(images, clear);
  } else {
    AdvMaskWipe(images, m.reveal != 0, p);
  }
}

// A missing object and an object without a sprite count the same: both are traced and stop the
// create.
bool Present(const GraphicObject* o, const char* sjisTrace) {
  if (o && o->hSprite) return true;
  Kuv().KuvDebugPrintf(0, "", "%s", sjisTrace);
  AdvEngineHooks().text.dumpInfo(AdvGraphicContext());
  return false;
}

GraphicObject* Resolve(int32_t id) {
  const int index = AdvGraphicIndex(uint32_t(id));
  return index < 0 ? nullptr : AdvGraphicGetObject(index);
}

// The id is returned even when an image is missing, so the section still owns a state that
// MaskRelease can free.
uint32_t MaskCreate(const ActionSection& s) {
  MaskState* m = nullptr;
  const uint32_t id = NewState(&m);
  if (!m) return id;
  m->reveal = s.words[kSectionKind] == kActionSetMaskReveal;
  m->from = Resolve(s.words[0]);
  m->mask = Resolve(s.words[1]);
  m->to = Resolve(s.words[2]);
  if (!Present(m->from, "action_set_mask not [from] Image")) return id;
  if (!Present(m->mask, m->reveal ? "action_set_mask not [mask] Image" : "action_set_mask not [msak] Image")) return id;
  if (!Present(m->to, "action_set_mask not [to] Image")) return id;
  SpriteInfo mi{}, ti{};
  Kuv().KuvSpriteGetInfo(m->mask->hSprite, &mi);
  Kuv().KuvSpriteGetInfo(m->to->hSprite, &ti);
  // Differing sizes are only traced. The wipe goes on, and RunPass limits it to the area the three
  // stores share.
  if (mi.imageWidth != ti.imageWidth || mi.imageHeight != ti.imageHeight) {
    Kuv().KuvDebugPrintf(0, "", "action_set_mask size error w=[%d]!=[%d] h=[%d]!=[%d]", mi.imageWidth, ti.imageWidth,
                         mi.imageHeight, ti.imageHeight);
    AdvEngineHooks().text.dumpInfo(AdvGraphicContext());
  }
  m->ready = 1;
  m->start = Kuv().KuvtimeGetTime();
  m->time = uint32_t(s.words[kSectionTime]);
  RunPass(*m, Pass::kPrepare, 0.0f);
  return id;
}

void MaskUpdate(uint32_t id) {
  const MaskState* m = AdvActionStateOf<MaskState>(id);
  if (m && m->ready) RunPass(*m, Pass::kWipe, AdvActionLinearProgress(m->start, m->time));
}

// A nonzero stop freezes the wipe at its present progress, while 0 jumps to the finished picture.
// The state is freed either way.
void MaskRelease(uint32_t id, int stop) {
  const MaskState* m = AdvActionStateOf<MaskState>(id);
  if (m && m->ready) {
    if (stop)
      RunPass(*m, Pass::kWipe, AdvActionLinearProgress(m->start, m->time));
    else
      RunPass(*m, Pass::kEnd, 1.0f);
  }
  AdvActionStateFree(id);
}

}  // namespace

void AdvMaskCopy(const MaskImages& im, bool clearAlpha) {
  for (int y = 0; y < im.rows; ++y) {
    const uint32_t* f = im.from + size_t(y) * size_t(im.fromPitch);
    uint32_t* t = im.to + size_t(y) * size_t(im.toPitch);
    for (int x = 0; x < im.columns; ++x) t[x] = clearAlpha ? f[x] & 0x00FFFFFFu : f[x];
  }
}

// Example: p = 0.5 gives f = 127 and e = 158. With from alpha 255, mask blue 255 (g = 0) reveals
// 255, blue 115 (g = 140) reveals (18 x 255) >> 5 = 143 and hides to 112, and blue 50 (g = 205)
// reveals 0.
void AdvMaskWipe(const MaskImages& im, bool reveal, float p) {
  const uint32_t f = uint8_t(Trunc(p * 255.0f));
  // Near the end the edge narrows: f = 250 leaves e at 255. At p = 1 both are 255, so a pixel of
  // mask blue 0 still counts as unchanged, and only the end pass in RunPass completes it.
  const uint32_t e = std::min(f + 31u, 255u);
  for (int y = 0; y < im.rows; ++y) {
    const uint32_t* fr = im.from + size_t(y) * size_t(im.fromPitch);
    const uint32_t* mk = im.mask + size_t(y) * size_t(im.maskPitch);
    uint32_t* t = im.to + size_t(y) * size_t(im.toPitch);
    for (int x = 0; x < im.columns; ++x) {
      const uint32_t fa = fr[x] >> 24;
      const uint32_t g = 255u - (mk[x] & 0xFFu);
      uint32_t a;
      if (g < f)
        a = reveal ? fa : 0;
      else if (g < e)
        a = reveal ? ((e - g) * fa) >> 5 : fa - (((e - g) * fa) >> 5);
      else
        a = reveal ? 0 : fa;
      // Only the alpha is written, so the colours must already have been put there by the prepare
      // pass.
      t[x] = (t[x] & 0x00FFFFFFu) | a << 24;
    }
  }
}

void action::FillWipeKinds(ActionKindTable& t) {
  // Both kinds share the functions; MaskCreate reads the direction from the section's kind.
  for (int k : {kActionSetMaskReveal, kActionSetMaskHide}) SetKind(t, k, MaskCreate, MaskUpdate, MaskRelease, nullptr);
}
