// Group 0x12, layer images: a layer's sprite saved as JPEG or PNG, an image
// file loaded into it, and the stretch copy of one layer into another.
#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "host/sjis.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"

namespace {

constexpr int32_t kLayerCount = 128;

// Valid layers run from 0 to 127. A refused number is traced here, so callers only have to return.
bool LayerOk(int32_t layer) {
  if (layer >= 0 && layer < kLayerCount) return true;
  CommandTraceTo(0, SJ("graph error : 範囲外の値を指定しています。no = %d").c_str(), layer);
  return false;
}

// Pops layer and file name; false (handler returns 0) for a bad layer.
bool LayerAndFile(GameContext* ctx, int32_t* layer, std::string* file) {
  *layer = AdvArgPop(ctx);
  *file = CommandPath(CommandText(ctx, uint32_t(AdvArgPop(ctx)), 260 + 5));
  // The layer is judged after both arguments are popped, so a refused command has still consumed
  // its arguments.
  return LayerOk(*layer);
}

// Shared body of the three save commands: save is the platform function that writes the format,
// and kind only labels the trace. A bad layer returns 0, a layer without a sprite ends quietly
// with 1, and a failed save is only traced, so the script gets no result in any of these cases.
int SaveTexture(GameContext* ctx, int (*save)(KuvHandle, const char*), const char* kind) {
  int32_t layer = 0;
  std::string file;
  if (!LayerAndFile(ctx, &layer, &file)) return 0;
  KuvHandle sprite = AdvEngineHooks().layer.objectSprite(ctx, layer);
  if (!sprite) return 1;
  if (save(sprite, file.c_str()))
    CommandTrace("Save %s %d, %s", kind, layer, file.c_str());
  else
    CommandTraceTo(0, "Can't Save %s %d, %s", kind, layer, file.c_str());
  return 1;
}

int SaveTextureJpeg(GameContext* ctx) { return SaveTexture(ctx, Kuv().KuvSpriteSaveTextureToFile, "Jpeg"); }
int SaveTexturePng(GameContext* ctx) { return SaveTexture(ctx, Kuv().KuvSpriteSaveTextureToPngFile, "Png"); }
int SaveTexturePng24(GameContext* ctx) { return SaveTexture(ctx, Kuv().KuvSpriteSaveTextureToPng24File, "Png24"); }

int LoadTextureFile(GameContext* ctx) {
  int32_t layer = 0;
  std::string file;
  if (!LayerAndFile(ctx, &layer, &file)) return 0;
  KuvHandle sprite = AdvEngineHooks().layer.objectSprite(ctx, layer);
  // The sprite is tested first, so the loader never gets a null handle. A layer without a sprite
  // and a file that fails to load both give 0.
  int loaded = sprite && Kuv().KuvSpriteLoadTextureToFile(sprite, file.c_str()) ? 1 : 0;
  if (loaded)
    CommandTrace("Load File %d, %s", layer, file.c_str());
  else
    CommandTrace("Can't Load File %d, %s", layer, file.c_str());
  // A bad layer has already returned above, so in that case the script result is not set.
  AdvSetResult(ctx, loaded);
  return 1;
}

int SpStretchCopy(GameContext* ctx) {
  int32_t dst = AdvArgPop(ctx);
  int32_t src = AdvArgPop(ctx);
  int32_t mode = AdvArgPop(ctx);
  LayerHooks& layer = AdvEngineHooks().layer;
  bool inRange = dst >= 0 && dst < kLayerCount && src >= 0 && src < kLayerCount;
  // The range test comes first and short-circuits, so objectSprite is never asked for a layer
  // outside 0 to 127. Two valid layers of which one has no sprite end the command without a trace.
  if (!inRange || !layer.objectSprite(ctx, dst) || !layer.objectSprite(ctx, src)) {
    // Out of range: the check of the copy itself names the bad layer.
    if (!inRange) LayerOk(dst) && LayerOk(src);
    return 1;
  }
  // The stretch is recorded even in fast-forward, while the childStretch call is left out there.
  // Keep the two calls separate, or a fast-forwarded script would lose the record.
  layer.stretchRecord(ctx, dst, src, mode);
  if (!AdvFastForwardIs(ctx)) layer.childStretch(ctx, dst, src, mode);
  return 1;
}

}  // namespace

void RegisterUtilityTextureCommands(CommandTable& table) {
  table.Set(CMD_save_texture_jpeg, SaveTextureJpeg);
  table.Set(CMD_save_texture_png, SaveTexturePng);
  table.Set(CMD_save_texture_png24, SaveTexturePng24);
  table.Set(CMD_load_texture_file, LoadTextureFile);
  table.Set(CMD_sp_stretch_copy, SpStretchCopy);
}
