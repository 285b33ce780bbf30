/*
 * Writes the face slots and the first 64 layers through a byte cursor and builds them up again
 * from the same layout. The field helpers run in both directions, so reordering a line in one of
 * them changes the stored format for saving and loading alike. Loading first parses a layer into a
 * StoredLayer and only then lets Rebuild touch the game state. The check runs the same Read
 * without a context, which parses everything and rebuilds nothing. Pixels are not stored: an image
 * is found again by its number or name.
 */
#include "program/graphics/layer/layer_save.h"

#include <cstring>
#include <string>
#include <vector>

#include "program/engine/save/snapshot.h"
#include "program/engine/state/script_vars.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/data/graphic_data.h"
#include "program/graphics/display/display_queue.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/graphics/object/sprite_load.h"
#include "program/graphics/pixel/child_ops.h"
#include "program/kuvapi/kuv_api.h"

namespace {

using host::ByteCursor;
using host::Field;

constexpr int kSavedLayers = 64;
constexpr uint32_t kLoadInfoAnime = 0x6000;  // render mode and a fresh .ani load
constexpr uint32_t kLoadInfoPlain = 0x2000;  // render mode only
constexpr int32_t kAnimeLast = 128;

void FaceFields(ByteCursor& c, FaceSlot (&faces)[kFaceSlotCount]) {
  for (FaceSlot& f : faces) {
    Field(c, f.layer);
    Field(c, f.priorityOffset);
    Field(c, f.x);
    Field(c, f.y);
  }
}

void SlotFields(ByteCursor& c, LayerChildOp& op) {
  Field(c, op.mode);
  Field(c, op.source);
  Field(c, op.params);
  c.Bytes(op.name, sizeof op.name);
  Field(c, op.extra);
  Field(c, op.reserved);
}

// The layer's words as stored, in both directions.
struct LayerWords {
  int32_t anime;
  uint32_t flags;
  int32_t value;
  int32_t shakeMode, shakeAmplitude, shakeDuration;
  uint32_t shakeStart;
  int32_t movieLoop;
  LayerChildOp slots[kLayerChildOpCount];
};

// This order has to agree with kLayerPieceBytes: three words of 4 bytes, 16 for the shake, 4 for
// the movie loop and 640 for the slots.
void WordsFields(ByteCursor& c, LayerWords& w) {
  Field(c, w.anime);
  Field(c, w.flags);
  Field(c, w.value);
  Field(c, w.shakeMode);
  Field(c, w.shakeAmplitude);
  Field(c, w.shakeDuration);
  Field(c, w.shakeStart);
  Field(c, w.movieLoop);
  for (LayerChildOp& op : w.slots) SlotFields(c, op);
}

// What a layer is stored from: an image. A layer in a clear transition or
// an object without a sprite (a kept copy source) cannot be rebuilt and is
// stored empty.
const GraphicObject* Stored(const LayerRecord& r) {
  const GraphicObject* o = AdvLayerObject(&r);
  if (!o || r.transitionMode == 1 || !o->hSprite) return nullptr;
  return o;
}

void SaveLayer(GameContext* ctx, ByteCursor& c, LayerRecord& r, const GraphicObject* o) {
  KuvApi& kuv = Kuv();
  // The word 0 is the empty layer: an image of File.dat record 0 is stored
  // by its name, which the load finds again.
  uint32_t operand = o->lFileNo;
  char name[32] = {};
  if (operand == 0) {
    AdvGetFileName(ctx, name, 0, 0);
    operand = kFileNameHeld;
  } else if (operand & kFileNameHeld) {
    std::memcpy(name, o->szFileName, strnlen(o->szFileName, sizeof o->szFileName));
  }
  Field(c, operand);
  SpriteInfo info{};
  kuv.KuvSpriteGetInfo(o->hSprite, &info);
  c.Bytes(&info, sizeof info);
  // The cursor takes a writable buffer because it also reads into one, so const data passes
  // through a local copy.
  GraphicSaved transform = o->s;
  c.Bytes(&transform, sizeof transform);
  GraphicInfo record = o->info;
  c.Bytes(&record, sizeof record);
  LayerWords w{o->dwAnimeNo,    r.flags,      r.value,     r.shakeMode, r.shakeAmplitude,
               r.shakeDuration, r.shakeStart, r.movieLoop, {}};
  std::memcpy(w.slots, r.childOps, sizeof w.slots);
  WordsFields(c, w);
  const std::vector<LayerTextEntry>& texts = AdvLayerTexts(&r);
  uint32_t count = uint32_t(texts.size());
  Field(c, count);
  for (const LayerTextEntry& e : texts) {
    LayerTextEntry head = e;
    int32_t words[8] = {head.kind,   head.fontType,     head.fontEffect, head.fontSize,
                        head.colour, head.secondColour, head.x,          head.y};
    Field(c, words);
    uint32_t length = uint32_t(strnlen(e.text, sizeof e.text));
    // The buffer holds one byte more than the limit, so 261 comes up only when the terminator is
    // missing. Such a text is stored with length 0, and ReadLayer drops it.
    if (length > uint32_t(kLayerTextSize)) {
      kuv.KuvDebugPrintf(0, "", "error write layerEx over string count=%d", int32_t(length));
      length = 0;
    }
    Field(c, length);
    c.Bytes(head.text, length);
  }
  // The name follows only when the operand has this bit; ReadLayer tests the same bit to know
  // whether to expect it.
  if (operand & kFileNameHeld) c.Bytes(name, sizeof name);
}

// A layer as read, before anything is rebuilt from it.
struct StoredLayer {
  uint32_t operand;
  SpriteInfo info;
  GraphicSaved transform;
  GraphicInfo record;
  LayerWords words;
  std::vector<LayerTextEntry> texts;
  // 32 stored bytes and a terminator.
  char name[33];
};

// Reads one layer after its operand word; false when the bytes end first.
// A count is only as good as the bytes behind it; a text longer than a
// layer text is passed over whole, an empty one dropped.
bool ReadLayer(ByteCursor& c, StoredLayer* s, bool traces) {
  KuvApi& kuv = Kuv();
  c.Bytes(&s->info, sizeof s->info);
  c.Bytes(&s->transform, sizeof s->transform);
  c.Bytes(&s->record, sizeof s->record);
  WordsFields(c, s->words);
  uint32_t count = 0;
  if (!Field(c, count)) return false;
  // Each entry needs at least 36 bytes, so with 100 bytes left a count above 2 is rejected before
  // the loop starts.
  if (count > c.remaining() / kLayerTextHeadBytes) {
    // Asking for one byte more than is left makes the cursor itself fail, which is what
    // AdvGraphicCheck reports.
    c.Skip(c.remaining() + 1);
    return false;
  }
  for (uint32_t n = 0; n < count; ++n) {
    int32_t words[8];
    uint32_t length = 0;
    Field(c, words);
    if (!Field(c, length)) return false;
    if (length > uint32_t(kLayerTextSize)) {
      if (traces) kuv.KuvDebugPrintf(0, "", "error layerEx over string count=%d", int32_t(length));
      if (!c.Skip(length)) return false;
      continue;
    }
    // Zeroed first, so even a text of the full 260 bytes keeps its terminator.
    LayerTextEntry e{};
    if (!c.Bytes(e.text, length)) return false;
    if (length == 0) continue;
    e.kind = words[0];
    e.fontType = words[1];
    e.fontEffect = words[2];
    e.fontSize = words[3];
    e.colour = words[4];
    e.secondColour = words[5];
    e.x = words[6];
    e.y = words[7];
    s->texts.push_back(e);
  }
  std::memset(s->name, 0, sizeof s->name);
  if (s->operand & kFileNameHeld) c.Bytes(s->name, 32);
  // The stored bytes may lack a terminator, and this struct is later handed to the platform.
  s->info.name[sizeof s->info.name - 1] = '\0';
  return c.ok();
}

// The image name of a stored operand; empty when File.dat has no such record.
void StoredName(GameContext* ctx, const StoredLayer& s, char key[33]) {
  // At most 31 bytes of a held name are copied over these zeros, so the key ends properly.
  std::memset(key, 0, 33);
  if (s.operand & kFileNameHeld)
    std::memcpy(key, s.name, 31);
  else
    AdvGetFileName(ctx, key, s.operand, 0);
}

void Rebuild(GameContext* ctx, int layer, StoredLayer& s) {
  KuvApi& kuv = Kuv();
  LayerRecord& r = ctx->layers[layer];
  if (s.words.anime < 0 || s.words.anime > kAnimeLast) {
    kuv.KuvDebugPrintf(0, "", "*** ERROR load layer=%d dwAnimeNo=%d / lFileNo=%d / szFileName=%s", layer, s.words.anime,
                       int32_t(s.operand), s.name);
    // A player number outside 0-128 costs the layer its animation only; the image is still
    // rebuilt.
    s.words.anime = 0;
  }
  std::vector<LayerTextEntry>& texts = AdvLayerTexts(&r);
  if (!texts.empty()) {
    kuv.KuvDebugPrintf(0, "", "error AdvGraphicLoad: prev VecTagTextPtr");
    AdvLayerTextClear(&r);
  }
  char key[33];
  StoredName(ctx, s, key);
  // Without a name there is nothing to load, and the layer stays empty.
  if (!key[0]) return;
  GraphicInfo found{};
  const char* file = key;
  // A record found under the name replaces the stored one and supplies the file. Otherwise the
  // name itself is the file and the stored record stays in use.
  if (AdvGraphicFindInfo(key, &found)) {
    file = found.file;
    s.record = found;
  }
  char name[33] = {};
  std::memcpy(name, file, 32);
  GraphicObject* o = AdvGraphicAlloc(kSectionLayer, layer);
  if (!o) return;
  const KuvHandle sprite = AdvSpriteLoadLocked(name, s.info.imageWidth, s.info.imageHeight, s.info.priority);
  if (!sprite) {
    // The layer record has not been filled or attached yet, so giving back the object is enough to
    // leave the layer empty.
    AdvGraphicRelease(o);
    return;
  }
  o->s = s.transform;
  o->info = s.record;
  o->dwAnimeNo = s.words.anime;
  o->hSprite = sprite;
  kuv.KuvSpriteSetInfo(sprite, &s.info);
  GraphFileNoSet(o, s.operand, key);
  const LayerWords& w = s.words;
  r.flags = w.flags;
  r.value = w.value;
  r.shakeMode = w.shakeMode;
  // A stored 0 becomes 1, the smallest amplitude Shake works with.
  r.shakeAmplitude = w.shakeAmplitude == 0 ? 1 : w.shakeAmplitude;
  r.shakeDuration = w.shakeDuration;
  r.shakeStart = w.shakeStart;
  r.movieLoop = w.movieLoop;
  std::memcpy(r.childOps, w.slots, sizeof r.childOps);
  AdvLayerAttach(&r, o);
  // texts refers to the layer's own list in the layer module, so this hands the entries over
  // without copying them.
  texts = std::move(s.texts);

  // The replay gets only the layer number, so the slots and the attached object must be in place
  // by now. The texts are drawn after it.
  if (r.flags & kLayerChildren) AdvChildOpsReplay(ctx, layer);
  AdvLayerTextRedraw(&r);
  if (!GraphSkipping(ctx))
    for (int f = 1; f < kFilterCount; ++f)
      if (r.flags & (1u << f)) kuv.KuvSpriteSetOption(sprite, kFilterOptions[f]);
  // An endless shake starts its clock anew; a timed one keeps the stored start.
  if ((r.flags & kLayerShake) && r.shakeDuration == -1) r.shakeStart = kuv.KuvtimeGetTime();
  if (r.flags & kLayerMovie) kuv.KuvMSpritePlay(sprite, r.movieLoop);
  if (w.anime) {
    AdvGraphicSetInfo(o, &s.record, kLoadInfoAnime);
    // The number is read from the object again, because loading the program can give it another
    // player than the stored one.
    AdvAnimStart(o->dwAnimeNo);
  } else {
    AdvGraphicSetInfo(o, &s.record, kLoadInfoPlain);
  }
}

// Reads the block, rebuilding the layers when ctx is given.
void Read(GameContext* ctx, ByteCursor& c) {
  FaceSlot faces[kFaceSlotCount];
  FaceFields(c, faces);
  // The slots are read into a local array first, so a block that ends early leaves the context's
  // faces unchanged.
  if (c.overrun()) return;
  if (ctx) std::memcpy(ctx->faces, faces, sizeof faces);
  for (int layer = 0; layer < kSavedLayers; ++layer) {
    StoredLayer s{};
    // When the bytes run out, the layers already rebuilt stay and the rest are skipped.
    if (!Field(c, s.operand)) break;
    if (s.operand == 0) continue;
    if (!ReadLayer(c, &s, ctx != nullptr)) break;
    if (ctx) Rebuild(ctx, layer, s);
  }
  // Reached after an early break as well, so faces are hidden even when only part of the layers
  // came back.
  if (ctx) AdvFaceViewCtrl(ctx, 0);
}

}  // namespace

void AdvGraphicSave(GameContext* ctx, ByteCursor& c) {
  FaceFields(c, ctx->faces);
  for (int layer = 0; layer < kSavedLayers; ++layer) {
    LayerRecord& r = ctx->layers[layer];
    const GraphicObject* o = Stored(r);
    if (!o) {
      uint32_t empty = 0;
      // Layer numbers are not stored, so an empty layer must still write its word to keep the
      // later ones in position.
      Field(c, empty);
      continue;
    }
    SaveLayer(ctx, c, r, o);
  }
}

void AdvGraphicLoad(GameContext* ctx, ByteCursor& c) { Read(ctx, c); }

bool AdvGraphicCheck(const GameContext*, ByteCursor& c) {
  // The null context also silences the message about texts that are too long.
  Read(nullptr, c);
  return c.ok();
}

void AdvGraphicSnapshotBlocksRegister() {
  AdvSnapshotBlockRegister(kBlockGraphic, {AdvGraphicSave, AdvGraphicLoad, AdvGraphicCheck});
}
