// Group 0x0A, saving and loading: save points, save files, the previous
// snapshot, backlog jump files and what the next save file will show.
#include <cstring>
#include <string>
#include <vector>

#include "host/path.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/save/save_file.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/save/snapshot_code.h"
#include "program/engine/state/entry_file.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/system/system_files.h"
#include "program/engine/vm/command_table.h"

namespace {

// Lies outside the file slots 0 to 999, so it cannot collide with one. load and save_point take it
// to mean the snapshot kept in memory; save refuses it.
constexpr int32_t kPreviousSlot = 1000;
constexpr int32_t kLastSlot = 999;
constexpr uint32_t kTextCapacity = 4096;

// Returns a reference into the system words: Save assigns through it and GetNewSavefile reads it.
int32_t& LastSavedSlot(GameContext* ctx) { return AdvGameStateOf(ctx)->system.words[kSysLastSavedSlot]; }

// A save point at the program counter, unless the save-point lock holds.
void TakeSavePoint(GameContext* ctx) {
  SaveState& s = ctx->save;
  if (s.savePointLock) return;
  // The point is set first, so the capture runs with it in place. Unlike CommandSavePoint, this
  // writes no backlog jump file.
  s.scriptPoint = ctx->cursor.pc;
  s.position = 0;
  AdvSnapshotCapture(ctx);
}

// What load and history_load do once the snapshot is back: action lists 7
// and 8 stopped, no previous snapshot, the loaded state the new save point.
void AfterRestore(GameContext* ctx) {
  ActionHooks& action = AdvEngineHooks().action;
  action.listStop(ctx, 7);
  action.listStop(ctx, 8);
  // With the length at 0, is_prev_data answers 0 and loading slot 1000 is refused until save_point
  // 1000 keeps a snapshot again.
  ctx->save.previousLength = 0;
  // Must follow the restore, because it takes its script point from the restored program counter.
  // If the save-point lock is set at this moment, no new point is taken.
  TakeSavePoint(ctx);
}

int Save(GameContext* ctx) {
  int32_t slot = AdvArgPop(ctx);
  int32_t remember = AdvArgPop(ctx);
  // Without a valid snapshot there is nothing to write. The command ends without a trace, but both
  // arguments are already popped.
  if (!ctx->save.snapshotValid) return 1;
  // The unsigned comparison catches negative slots as well: -1 becomes 4294967295, which is above
  // 999.
  if (uint32_t(slot) > uint32_t(kLastSlot)) {
    Kuv().KuvDebugPrintf(0, "", "error : save file no [%d]", slot);
    return 1;
  }
  if (remember) LastSavedSlot(ctx) = slot;
  const std::string path = AdvSlotFilePath(slot);
  AdvSaveFileWrite(ctx, path);
  CommandTrace("save  %s", path.c_str());
  return 1;
}

// The file is read and checked before anything is reset: a file that is
// refused leaves the running game as it was.
int Load(GameContext* ctx) {
  int32_t slot = AdvArgPop(ctx);
  SaveState& s = ctx->save;
  std::string bytes, path;
  if (slot == kPreviousSlot) {
    // Both lengths must be set. SavePointClear and AfterRestore zero only previousLength, and that
    // alone is enough to refuse the load.
    if (!s.previousLength || !s.previousCompressedLength) {
      Kuv().KuvDebugPrintf(0, "", "load error");
      return 1;
    }
  } else if (uint32_t(slot) <= uint32_t(kLastSlot)) {
    path = AdvSlotFilePath(slot);
    if (!AdvSaveFileFetch(ctx, path, &bytes)) return 1;
  } else {
    Kuv().KuvDebugPrintf(0, "", "error : load file no [%d]", slot);
    return 1;
  }
  // From here on the running game is gone, so each check that can refuse the load has to stay
  // above this line.
  AdvScriptReset(ctx);
  if (slot == kPreviousSlot) {
    // The previous snapshot is expanded only after the reset, so AdvScriptReset has to leave its
    // compressed form intact.
    AdvSnapshotExpand(&s);
    CommandTrace("load prev");
  } else {
    AdvSaveBufferPut(ctx, bytes);
    CommandTrace("load %s", path.c_str());
  }
  AdvSnapshotRestore(ctx);
  // loadWord is read after the restore, so the newest history id comes from the loaded state and
  // not from the game that was left.
  ctx->vars.systemMemory[kHistoryIdNewest] = ctx->state.loadWord;
  AdvClickLatchClear();
  AfterRestore(ctx);
  AdvAfterLoadFollow(ctx);
  return 1;
}

// Answers -1 when the jump succeeded and 0 when the file was refused. As in Load, the file is
// fetched before the reset, so a refusal leaves the running game alone.
int HistoryLoad(GameContext* ctx) {
  int32_t id = AdvArgPop(ctx);
  ScriptState& st = ctx->state;
  // Both words are put aside because the reset and the restore work on the same state. They are
  // written back at the end, so a history skip in progress outlives the jump.
  const int32_t historySkip = st.historySkip;
  const uint32_t historySkipTarget = st.historySkipTarget;
  const std::string path = AdvHistoryFilePath(id);
  std::string bytes;
  if (path.size() >= kHistoryPathLimit || !host::PathExists(path)) {
    Kuv().KuvDebugPrintf(0, "", "history_load [%s] - path not enough length or not found", path.c_str());
    AdvSetResult(ctx, 0);
    return 1;
  }
  CommandTrace("history_load [%s]", path.c_str());
  if (!AdvSaveFileFetch(ctx, path, &bytes)) {
    AdvSetResult(ctx, 0);
    return 1;
  }
  AdvScriptReset(ctx);
  AdvSaveBufferPut(ctx, bytes);
  // The flag is up only while the snapshot is restored. Left at 1, it would make a later ordinary
  // load look like a history jump.
  AdvHistoryLoadFlag() = 1;
  AdvSnapshotRestore(ctx);
  AdvHistoryLoadFlag() = 0;
  // The newest id becomes one more than the restored word: 41 gives 42.
  ctx->vars.systemMemory[kHistoryIdNewest] = st.historyLoadWord + 1;
  AfterRestore(ctx);
  AdvButtonInputLock(ctx, 100);
  st.historySkip = historySkip;
  st.historySkipTarget = historySkipTarget;
  ctx->cursor.stop = 1;
  CommandTrace("history_load ok [%s]", path.c_str());
  AdvSetResult(ctx, -1);
  return 1;
}

int HistorySave(GameContext* ctx) {
  AdvHistorySnapshotWrite(ctx);
  return 1;
}

// 1000 compresses the current snapshot into the previous one; any other number takes a new save
// point and is otherwise only traced. The save-point lock affects just the second case.
int SavePoint(GameContext* ctx) {
  int32_t n = AdvArgPop(ctx);
  if (n == kPreviousSlot)
    AdvSnapshotCompress(&ctx->save);
  else
    TakeSavePoint(ctx);
  CommandTrace("save_point %d", n);
  return 1;
}

int SavePointClear(GameContext* ctx) {
  // Clearing this makes save do nothing until a new snapshot is captured.
  ctx->save.snapshotValid = 0;
  ctx->save.previousLength = 0;
  CommandTrace("save_point_clear");
  return 1;
}

// While the value is nonzero, TakeSavePoint keeps the old script point and snapshot. That includes
// the save point normally taken after a load.
int SavePointLock(GameContext* ctx) {
  ctx->save.savePointLock = AdvArgPop(ctx);
  CommandTrace("save_point_lock %d", ctx->save.savePointLock);
  return 1;
}

int IsPrevData(GameContext* ctx) {
  int32_t kept = ctx->save.previousLength ? 1 : 0;
  AdvSetResult(ctx, kept);
  CommandTrace("[%d] is_prev_data", kept);
  return 1;
}

int GetNewSavefile(GameContext* ctx) {
  int32_t slot = LastSavedSlot(ctx);
  AdvSetResult(ctx, slot);
  CommandTrace("[%d] get_new_savefile", slot);
  return 1;
}

int SaveSetTitle(GameContext* ctx) {
  uint32_t operand = uint32_t(AdvArgPop(ctx));
  // Only the operand is kept; the text is looked up here just for the trace. save_set_text differs
  // in that it stores the expanded text itself.
  ctx->save.title = int32_t(operand);
  CommandTrace("save_set_title %s", CommandText(ctx, operand, 260).c_str());
  return 1;
}

int SaveSetText(GameContext* ctx) {
  uint32_t operand = uint32_t(AdvArgPop(ctx));
  const std::string text = CommandText(ctx, operand, kTextCapacity);
  char* saveText = ctx->save.saveText;
  // The expansion writes straight into the save state. If it reports failure, the unexpanded text
  // is copied over whatever it left there.
  if (!AdvEngineHooks().text.expand(ctx, text.c_str(), saveText, int(sizeof ctx->save.saveText)))
    std::strncpy(saveText, text.c_str(), sizeof ctx->save.saveText - 1);
  // strncpy writes no terminator when it cuts a long text, so the last byte is set by hand in
  // either case.
  saveText[sizeof ctx->save.saveText - 1] = '\0';
  CommandTrace("save_set_text %s", saveText);
  return 1;
}

// A thumbnail of any size that leaves room for a snapshot around it.
int SaveSetThumbnailSize(GameContext* ctx) {
  int32_t width = AdvArgPop(ctx);
  int32_t height = AdvArgPop(ctx);
  SaveState& s = ctx->save;
  CommandTrace("save_set_thumbnail_size  %d, %d", width, height);
  // Four bytes for each pixel: 320 by 180 needs 230400.
  const int64_t bytes = int64_t(width) * height * 4;
  if (width < 0 || height < 0 || bytes > int64_t(kSaveBufferBytes - kSnapThumbnailAt)) {
    Kuv().KuvDebugPrintf(0, "", "save_set_thumbnail_size : size out of range %d, %d", width, height);
    return 1;
  }
  // A size of zero is allowed and leaves no pixel buffer, which is why LoadThumbnail tests the
  // pointer before drawing.
  uint8_t* pixels = bytes ? static_cast<uint8_t*>(Kuv().KuvMemoryAlloc(int(bytes), 0)) : nullptr;
  if (bytes && !pixels) return 1;
  // The old buffer is freed only once the new one exists, so a failed allocation keeps the old
  // thumbnail. The pointer, both sizes and the byte count must change together, since
  // LoadThumbnail draws and clears by them.
  Kuv().KuvMemoryFree(s.thumbPixels);
  s.thumbPixels = pixels;
  s.thumbWidth = width;
  s.thumbHeight = height;
  s.thumbBytes = int32_t(bytes);
  return 1;
}

// Sets how later thumbnails are made; pixels already in the buffer are not changed here.
int SaveThumbnailMosaicSet(GameContext* ctx) {
  ctx->save.mosaic = AdvArgPop(ctx);
  CommandTrace("save_thumbnail_mosaic_set %d", ctx->save.mosaic);
  return 1;
}

int ThumbnailRenew(GameContext* ctx) {
  // Does nothing while the thumbnail comes from an image file, so a picture chosen with
  // load_thumbnail is not replaced by the screen.
  if (ctx->save.screenThumbnail) AdvSnapshotThumbnailTake(ctx);
  CommandTrace("thumbnail_renew");
  return 1;
}

// The thumbnail from an image file, made at the thumbnail's size.
int LoadThumbnail(GameContext* ctx) {
  uint32_t operand = uint32_t(AdvArgPop(ctx));
  SaveState& s = ctx->save;
  if (operand == kNoText) {
    // Goes back to screen thumbnails without taking one now; the pixels stay as they are until the
    // next one is made.
    s.screenThumbnail = 1;
    return 1;
  }
  s.screenThumbnail = 0;
  char name[33] = {};  // a 32-byte record name has no terminator
  // The last argument is 1 here, where CommandFileName passes 0 to keep files from being marked
  // seen.
  AdvGetFileName(ctx, name, operand, 1);
  const StartupSettings& settings = AdvStartupSettings();
  KuvApi& kuv = Kuv();
  KuvHandle sprite = AdvEngineHooks().graphic.spriteLoad(ctx, name, settings.screenWidth, settings.screenHeight);
  bool made = false;
  if (sprite) {
    int pitch = 0, rows = 0;
    const uint32_t* px = kuv.KuvSpriteLock(sprite, &pitch, &rows);
    if (px && pitch > 0 && rows > 0 && s.thumbPixels) {
      // The pixels are copied so that the sprite can be unlocked before the thumbnail is made. The
      // pitch counts pixels, not bytes: a pitch of 640 with 360 rows gives 230400 words, or 921600
      // bytes.
      std::vector<uint32_t> block(size_t(pitch) * size_t(rows));
      std::memcpy(block.data(), px, block.size() * 4);
      kuv.KuvSpriteUnlock(sprite);
      auto* out = reinterpret_cast<uint32_t*>(s.thumbPixels);
      if (s.mosaic || AdvEngineHooks().system.allMosaicIs(ctx))
        kuv.KuvThumbnailCreateMosaicEx(out, s.thumbWidth, s.thumbHeight, block.data(), pitch, rows, 6);
      else
        kuv.KuvThumbnailCreateEx(out, s.thumbWidth, s.thumbHeight, block.data(), pitch, rows);
      made = true;
    } else if (px) {
      // The lock succeeded but the sizes or the thumbnail buffer were unusable, so the sprite
      // still has to be unlocked before its release.
      kuv.KuvSpriteUnlock(sprite);
    }
    kuv.KuvSpriteRelease(ctx->renderList, sprite);
  }
  // If no thumbnail could be made, the buffer is zeroed so that the previous picture is not saved
  // under the new state.
  if (!made && s.thumbPixels) std::memset(s.thumbPixels, 0, size_t(s.thumbBytes));
  CommandTrace("load_thumbnail %s", name);
  return 1;
}

int SaveSetTextRect(GameContext* ctx) {
  ctx->save.saveTextWidth = AdvArgPop(ctx);
  ctx->save.saveTextHeight = AdvArgPop(ctx);
  CommandTrace("save_set_text_rect  %d, %d", ctx->save.saveTextWidth, ctx->save.saveTextHeight);
  return 1;
}

int SaveSetFontSize(GameContext* ctx) {
  // Only the low 16 bits are kept, as for the font type and effect: 65537 becomes 1. The trace
  // shows the stored value.
  ctx->save.fontSize = uint16_t(AdvArgPop(ctx));
  CommandTrace("save_set_font_size %d", int(ctx->save.fontSize));
  return 1;
}

int SaveSetFontType(GameContext* ctx) {
  ctx->save.fontType = uint16_t(AdvArgPop(ctx));
  CommandTrace("save_set_font_type %d", int(ctx->save.fontType));
  return 1;
}

int SaveSetFontEffect(GameContext* ctx) {
  ctx->save.fontEffect = uint16_t(AdvArgPop(ctx));
  CommandTrace("save_set_font_effect %d", int(ctx->save.fontEffect));
  return 1;
}

int SaveSetFontColor(GameContext* ctx) {
  ctx->save.fontColor = uint32_t(AdvArgPop(ctx));
  ctx->save.fontColor2 = uint32_t(AdvArgPop(ctx));
  CommandTrace("save_set_font_color 0x%06X, 0x%06X", ctx->save.fontColor, ctx->save.fontColor2);
  return 1;
}

int SetLoadAfterProcess(GameContext* ctx) {
  int32_t label = AdvArgPop(ctx);
  uint32_t offset = 0;
  // -1 and 0 are stored as they are, without a lookup. Other labels are stored as code offsets, so
  // the field holds either one of these two values or an offset. An unknown label leaves the
  // former setting, while the trace below still prints the number that was asked for.
  if (label == -1 || label == 0)
    ctx->save.afterLoadLabel = label;
  else if (CommandLabelOffset(ctx, "set_load_after_process", label, &offset))
    ctx->save.afterLoadLabel = int32_t(offset);
  CommandTrace("set_load_after_process %d", label);
  return 1;
}

// Writes the system file and the entry file from the same game state; neither the save slots nor
// the snapshot take part.
int SystemSave(GameContext* ctx) {
  GameState* gs = AdvGameStateOf(ctx);
  AdvSystemFileWrite(gs);
  AdvEntryFileWrite(gs);
  return 1;
}

}  // namespace

void RegisterSaveCommands(CommandTable& table) {
  table.Set(CMD_save, Save);
  table.Set(CMD_load, Load);
  table.Set(CMD_save_set_title, SaveSetTitle);
  table.Set(CMD_save_set_thumbnail_size, SaveSetThumbnailSize);
  table.Set(CMD_save_set_font_size, SaveSetFontSize);
  table.Set(CMD_save_point, SavePoint);
  table.Set(CMD_save_thumbnail_mosaic_set, SaveThumbnailMosaicSet);
  table.Set(CMD_save_set_text_rect, SaveSetTextRect);
  table.Set(CMD_get_new_savefile, GetNewSavefile);
  table.Set(CMD_save_set_text, SaveSetText);
  table.Set(CMD_thumbnail_renew, ThumbnailRenew);
  table.Set(CMD_save_set_font_type, SaveSetFontType);
  table.Set(CMD_set_load_after_process, SetLoadAfterProcess);
  table.Set(CMD_system_save, SystemSave);
  table.Set(CMD_save_set_font_effect, SaveSetFontEffect);
  table.Set(CMD_save_set_font_color, SaveSetFontColor);
  table.Set(CMD_load_thumbnail, LoadThumbnail);
  table.Set(CMD_is_prev_data, IsPrevData);
  table.Set(CMD_save_point_clear, SavePointClear);
  table.Set(CMD_save_point_lock, SavePointLock);
  table.Set(CMD_history_save, HistorySave);
  table.Set(CMD_history_load, HistoryLoad);
}
