// Group 0x0A, save files on a save/load screen: what a file shows (title,
// save text, date, time, thumbnail) drawn into a layer, values read out of
// files, and slot files copied, swapped, deleted and locked.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/file.h"
#include "host/path.h"
#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/save/save_file.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/system/system_files.h"
#include "program/engine/vm/command_table.h"

namespace {

// Bounds the layer argument of the drawing commands, so 0 to 127 pass LayerInRange.
constexpr int32_t kLayerCount = 128;
// Added to the layer's base priority when a command has to create its own sprite; new text and
// thumbnail objects share this offset.
constexpr int32_t kPriorityAboveLayer = 4866;
// The bound of the is_save scan for slot -1, which probes slots 0 to 999. A single slot number is
// not checked against it here.
constexpr int32_t kSlotCount = 1000;

// Returned by reference so that delete, move and copy can compare the record and rewrite it in
// place. They keep it in step with the files, and -1 stands for no slot.
int32_t& LastSavedSlot(GameContext* ctx) { return AdvGameStateOf(ctx)->system.words[kSysLastSavedSlot]; }

// A file of a save slot (or a backlog jump file) opened for reading; the
// traces of a missing file or one that does not open, and false.
class SlotFile {
 public:
  // Both failures leave h_ at kInvalidFile, so a caller may go straight to Read or Word and simply
  // get false. A missing file names its slot only with sayMissingSlot; one that exists but does
  // not open always does.
  SlotFile(int32_t slot, const std::string& path, bool sayMissingSlot) : path_(path) {
    if (!host::PathExists(path)) {
      CommandTrace("No SaveData. Therefore disregards");
      if (sayMissingSlot) CommandTrace("open error SaveFileNo(%d)", slot);
      return;
    }
    h_ = host::CreateFile(path, host::kGenericRead, host::kFileShareRead, host::kOpenExisting, 0);
    if (h_ == host::kInvalidFile) CommandTrace("open error SaveFileNo(%d)", slot);
  }
  ~SlotFile() {
    if (h_ != host::kInvalidFile) host::CloseHandle(h_);
  }
  // The destructor closes the handle, so a copy would close the same one twice.
  SlotFile(const SlotFile&) = delete;
  SlotFile& operator=(const SlotFile&) = delete;

  bool open() const { return h_ != host::kInvalidFile; }
  const std::string& path() const { return path_; }
  // size bytes at offset; false when the file does not hold them.
  bool Read(int64_t offset, void* out, uint32_t size) const {
    // Each read seeks to its own offset first, so reads may come in any order. A short read counts
    // as failure, although out may then be partly filled.
    uint32_t read = 0;
    return open() && offset >= 0 && host::SetFilePointer(h_, offset, host::kFileBegin) == offset &&
           host::ReadFile(h_, out, size, &read) && read == size;
  }
  // Words are stored little-endian. On failure *value is left untouched.
  bool Word(int64_t offset, uint32_t* value) const {
    uint8_t b[4];
    if (!Read(offset, b, 4)) return false;
    *value = host::LoadLe32(b);
    return true;
  }

 private:
  std::string path_;
  host::FileHandle h_ = host::kInvalidFile;
};

// TempMemory[index] = value; an index outside TempMemory only traces.
void TempSet(GameContext* ctx, const char* command, int32_t index, int32_t value) {
  // The script supplies the index, so it is tested before the write. The time and date commands
  // call this once per value, and one bad index does not stop the others from being stored.
  if (index < 0 || index >= kTempMemorySize) {
    Kuv().KuvDebugPrintf(0, "", "%s : TempMemory index out of range [%d]", command, index);
    return;
  }
  ctx->vars.tempMemory[index] = value;
}

// Called after a command has popped its arguments, so a refused layer leaves none of them behind.
bool LayerInRange(const char* command, int32_t layer) {
  if (layer >= 0 && layer < kLayerCount) return true;
  Kuv().KuvDebugPrintf(0, "", "%s : layer out of range [%d]", command, layer);
  return false;
}

// The time is looked up by path, not through the handle. Requiring an open file first means a
// missing or unreadable one has already been traced when this fails.
bool FileTime(const SlotFile& file, struct tm* when) { return file.open() && AdvSaveFileTime(file.path(), when); }

// The save font in place of the platform's for one drawing, put back after.
class SaveFont {
 public:
  // The font settings belong to the platform and are shared, so callers keep this object in a
  // small block around the drawing. With sizeOnly the current colour, type and effect stay in
  // force for the text.
  SaveFont(const SaveState& s, bool sizeOnly) : sizeOnly_(sizeOnly) {
    KuvApi& kuv = Kuv();
    size_ = kuv.KuvFontGetFontSize();
    kuv.KuvFontSetFontSize(s.fontSize);
    if (sizeOnly_) return;
    kuv.KuvFontGetColor(&colour_, &second_);
    type_ = kuv.KuvFontGetType();
    effect_ = kuv.KuvFontGetEffect();
    kuv.KuvFontSetColor(int(s.fontColor), int(s.fontColor2));
    kuv.KuvFontSetType(s.fontType);
    kuv.KuvFontSetEffect(s.fontEffect);
  }
  ~SaveFont() {
    KuvApi& kuv = Kuv();
    kuv.KuvFontSetFontSize(size_);
    // In this mode the other members were never read from the platform and are still 0; writing
    // them back would overwrite the current font.
    if (sizeOnly_) return;
    kuv.KuvFontSetColor(colour_, second_);
    kuv.KuvFontSetType(type_);
    kuv.KuvFontSetEffect(effect_);
  }

 private:
  bool sizeOnly_;
  int size_ = 0, colour_ = 0, second_ = 0, type_ = 0, effect_ = 0;
};

// A text into the layer: into its object's sprite, or as a new object.
void DrawIntoLayer(GameContext* ctx, int32_t layer, const char* text, int32_t x, int32_t y, bool secondPair) {
  KuvApi& kuv = Kuv();
  LayerHooks& layers = AdvEngineHooks().layer;
  // A layer that already has a sprite keeps its object, so neither the priority nor secondPair
  // matters on this path.
  if (KuvHandle sprite = layers.objectSprite(ctx, layer)) {
    kuv.KuvSpriteCreateTextEx(sprite, text, x, y, 0xFFFFFFFFu);
    return;
  }
  const int32_t priority = layers.priorityBase(ctx, layer) + kPriorityAboveLayer;
  KuvHandle sprite = kuv.KuvSpriteCreateText(ctx->renderList, text, priority, 0xFFFFFFFFu);
  // Without an object nothing would hold the new sprite, so it is released here. Once objectCreate
  // succeeds it must not be released by this function.
  if (sprite && !layers.objectCreate(ctx, layer, sprite, x, y, secondPair ? 1 : 0))
    kuv.KuvSpriteRelease(ctx->renderList, sprite);
}

struct DrawArgs {
  int32_t layer, slot, x, y;
};
// The pops are separate statements because their order is the argument order: layer, slot, x, y. A
// command with further arguments pops them after this call.
DrawArgs PopDrawArgs(GameContext* ctx) {
  DrawArgs a;
  a.layer = AdvArgPop(ctx);
  a.slot = AdvArgPop(ctx);
  a.x = AdvArgPop(ctx);
  a.y = AdvArgPop(ctx);
  return a;
}

int GetSaveText(GameContext* ctx) {
  DrawArgs a = PopDrawArgs(ctx);
  if (!LayerInRange("get_save_text", a.layer)) return 1;
  // One byte more than is read, and zero-filled, so the text is terminated even when all 4096
  // bytes in the file are used.
  std::vector<char> text(4097, '\0');
  {
    SlotFile file(a.slot, AdvSlotFilePath(a.slot), true);
    if (!file.Read(kSnapTextAt, text.data(), 4096)) return 1;
  }
  const SaveState& s = ctx->save;
  std::vector<char> laid(8192, '\0');
  // The unwrapped text is the fallback when saveTextWrap returns false. shown points into one of
  // the two buffers, so both must outlive the drawing.
  const char* shown = text.data();
  if (AdvEngineHooks().text.saveTextWrap(ctx, text.data(), laid.data(), int(laid.size()), s.saveTextWidth,
                                         s.saveTextHeight, s.fontSize))
    shown = laid.data();
  {
    SaveFont font(s, false);
    DrawIntoLayer(ctx, a.layer, shown, a.x, a.y, false);
  }
  CommandTrace("get_save_text  %d, %d, %d, %d", a.layer, a.slot, a.x, a.y);
  AdvEngineHooks().display.requestPush(ctx, CMD_get_save_text, a.layer);
  return 1;
}

int SaveGetTitle(GameContext* ctx) {
  DrawArgs a = PopDrawArgs(ctx);
  if (!LayerInRange("save_get_title", a.layer)) return 1;
  uint32_t title = 0;
  {
    SlotFile file(a.slot, AdvSlotFilePath(a.slot), true);
    if (!file.Word(kSnapTitleAt, &title)) return 1;
  }
  // The file holds the title as a word, which CommandText resolves through the running context;
  // the characters themselves are not read from the file.
  const std::string text = CommandText(ctx, title, 260);
  {
    SaveFont font(ctx->save, true);
    DrawIntoLayer(ctx, a.layer, text.c_str(), a.x, a.y, true);
  }
  CommandTrace("save_get_title  %d, %d, %d, %d", a.layer, a.slot, a.x, a.y);
  AdvEngineHooks().display.requestPush(ctx, CMD_save_get_title, a.layer);
  return 1;
}

// The formatter is a template argument, so date and time share one body and differ only in
// formatter, trace name and command code.
template <std::string (*Text)(const struct tm&, int32_t)>
int DrawFileTime(GameContext* ctx, const char* command, uint32_t code) {
  DrawArgs a = PopDrawArgs(ctx);
  // Popped before the layer is tested, so all five arguments are consumed even when the command
  // gives up.
  int32_t format = AdvArgPop(ctx);
  if (!LayerInRange(command, a.layer)) return 1;
  struct tm when {};
  {
    SlotFile file(a.slot, AdvSlotFilePath(a.slot), true);
    if (!FileTime(file, &when)) return 1;
  }
  const std::string text = Text(when, format);
  {
    SaveFont font(ctx->save, false);
    DrawIntoLayer(ctx, a.layer, text.c_str(), a.x, a.y, false);
  }
  AdvEngineHooks().display.requestPush(ctx, code, a.layer);
  return 1;
}

int SaveDrawDate(GameContext* ctx) { return DrawFileTime<AdvSaveDateText>(ctx, "save_draw_date", CMD_save_draw_date); }
int SaveDrawTime(GameContext* ctx) { return DrawFileTime<AdvSaveTimeText>(ctx, "save_draw_time", CMD_save_draw_time); }

// The thumbnail of a file into the layer: a new object of its size, or into
// the layer's object at (x, y), cut at the sprite's edges.
int ThumbnailSet(GameContext* ctx) {
  DrawArgs a = PopDrawArgs(ctx);
  if (!LayerInRange("thumbnail_set", a.layer)) return 1;
  uint32_t width = 0, height = 0, bytes = 0;
  std::vector<uint32_t> pixels;
  {
    SlotFile file(a.slot, AdvSlotFilePath(a.slot), true);
    if (!file.Word(kSnapThumbWidthAt, &width) || !file.Word(kSnapThumbHeightAt, &height) ||
        !file.Word(kSnapThumbBytesAt, &bytes))
      return 1;
    // The stored byte count must match the dimensions before it sizes the buffer: 160 by 120
    // pixels needs 76800 bytes, four per pixel. A count above kSaveBufferBytes is refused as well.
    if (uint64_t(width) * height * 4 != bytes || bytes > kSaveBufferBytes) return 1;
    pixels.resize(bytes / 4);
    if (!file.Read(kSnapThumbnailAt, pixels.data(), bytes)) return 1;
  }
  KuvApi& kuv = Kuv();
  LayerHooks& layers = AdvEngineHooks().layer;
  KuvHandle sprite = layers.objectSprite(ctx, a.layer);
  int32_t atX = a.x, atY = a.y;
  bool fresh = false;
  if (!sprite) {
    const int32_t priority = layers.priorityBase(ctx, a.layer) + kPriorityAboveLayer;
    sprite = kuv.KuvSpriteCreate(ctx->renderList, int(width), int(height), priority);
    if (!sprite) return 1;
    kuv.KuvSpriteSetPos(sprite, float(a.x), float(a.y), 0);
    // The new sprite already carries the position, so its pixels start at its own corner. For an
    // existing sprite x and y remain offsets inside it.
    atX = atY = 0;
    fresh = true;
  }
  int pitch = 0, rows = 0;
  if (uint32_t* dst = kuv.KuvSpriteLock(sprite, &pitch, &rows)) {
    for (int64_t row = 0; row < int64_t(height); ++row) {
      const int64_t y = atY + row;
      if (y < 0 || y >= rows) continue;
      // from and to are thumbnail columns, and pitch counts pixels. With pitch 100 and width 40,
      // atX -10 gives 10 to 40, landing at column 0; atX 80 gives 0 to 20, landing in columns 80
      // to 99.
      int64_t from = 0, to = int64_t(width);
      if (atX < 0) from = -int64_t(atX);
      if (atX + to > pitch) to = pitch - int64_t(atX);
      // A row wholly left or right of the sprite ends up with an empty or reversed range, which
      // would turn into a huge size_t in the copy.
      if (from >= to) continue;
      std::memcpy(dst + y * pitch + atX + from, pixels.data() + row * width + from, size_t(to - from) * 4);
    }
    kuv.KuvSpriteUnlock(sprite);
  }
  // Only a sprite made by this call is released; an existing one still belongs to the layer's
  // object.
  if (fresh && !layers.objectCreate(ctx, a.layer, sprite, a.x, a.y, 0)) {
    kuv.KuvSpriteRelease(ctx->renderList, sprite);
    return 1;
  }
  CommandTrace("thumbnail_set  %d, %d, %d, %d", a.layer, a.slot, a.x, a.y);
  AdvEngineHooks().display.requestPush(ctx, CMD_thumbnail_set, a.layer);
  return 1;
}

int GetSaveTime(GameContext* ctx) {
  int32_t slot = AdvArgPop(ctx);
  // Initialisers in one declaration run from left to right, so the script passes the hour, minute
  // and second indices in that order.
  int32_t h = AdvArgPop(ctx), m = AdvArgPop(ctx), s = AdvArgPop(ctx);
  struct tm when {};
  SlotFile file(slot, AdvSlotFilePath(slot), true);
  if (!FileTime(file, &when)) return 1;
  TempSet(ctx, "get_save_time", h, when.tm_hour);
  TempSet(ctx, "get_save_time", m, when.tm_min);
  TempSet(ctx, "get_save_time", s, when.tm_sec);
  return 1;
}

int GetSaveDate(GameContext* ctx) {
  int32_t slot = AdvArgPop(ctx);
  int32_t y = AdvArgPop(ctx), m = AdvArgPop(ctx), d = AdvArgPop(ctx), w = AdvArgPop(ctx);
  struct tm when {};
  SlotFile file(slot, AdvSlotFilePath(slot), true);
  if (!FileTime(file, &when)) return 1;
  // struct tm counts years from 1900 and months from 0, so March 2024 is held as 124 and 2. The
  // weekday is passed on as it is, with 0 for Sunday.
  TempSet(ctx, "get_save_date", y, when.tm_year + 1900);
  TempSet(ctx, "get_save_date", m, when.tm_mon + 1);
  TempSet(ctx, "get_save_date", d, when.tm_mday);
  TempSet(ctx, "get_save_date", w, when.tm_wday);
  return 1;
}

// Tests the file without SlotFile, so probing empty slots leaves no traces. A directory, an empty
// file or an unreadable one counts as no save.
bool SlotFileHolds(int32_t slot) {
  struct stat st {};
  return ::stat(host::NativePath(AdvSlotFilePath(slot)).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         st.st_size > 0 && ::access(host::NativePath(AdvSlotFilePath(slot)).c_str(), R_OK) == 0;
}

int IsSave(GameContext* ctx) {
  int32_t slot = AdvArgPop(ctx);
  int32_t found = 0;
  if (slot == -1) {
    // Stops at the first hit. The result says only that some save exists, not which slot holds it.
    for (int32_t n = 0; n < kSlotCount && !found; ++n) found = SlotFileHolds(n) ? 1 : 0;
  } else {
    found = SlotFileHolds(slot) ? 1 : 0;
  }
  AdvSetResult(ctx, found);
  CommandTrace("[%d] is_save %d", found, slot);
  return 1;
}

// UserMemory[index] of a file: the word after the header and a thumbnail of
// the running game's size.
void FileUserMemory(GameContext* ctx, const char* command, int32_t id, const std::string& path, int32_t index,
                    bool sayMissingSlot) {
  SlotFile file(id, path, sayMissingSlot);
  // Tested before the index, so a missing file is not also reported as a bad index. On each early
  // return the script's result is left as it was.
  if (!file.open()) return;
  if (index < 0 || index >= kUserMemorySize) {
    Kuv().KuvDebugPrintf(0, "", "%s : UserMemory index out of range [%d]", command, index);
    return;
  }
  uint32_t value = 0;
  // The running game's thumbnail size places the array: with 76800 thumbnail bytes, index 3 lies
  // 76812 bytes after kSnapThumbnailAt. A file with a thumbnail of another size would yield a
  // different word.
  if (!file.Word(int64_t(kSnapThumbnailAt) + ctx->save.thumbBytes + 4 * int64_t(index), &value)) return;
  AdvSetResult(ctx, int32_t(value));
  // The name becomes part of the format string, so it must hold no percent sign; both callers pass
  // plain literals.
  CommandTrace((std::string("[%d] ") + command).c_str(), int32_t(value));
}

int SaveGetUsermemory(GameContext* ctx) {
  int32_t slot = AdvArgPop(ctx);
  int32_t index = AdvArgPop(ctx);
  FileUserMemory(ctx, "save_get_usermemory", slot, AdvSlotFilePath(slot), index, true);
  return 1;
}

int HistsaveGetUsermemory(GameContext* ctx) {
  int32_t id = AdvArgPop(ctx);
  int32_t index = AdvArgPop(ctx);
  FileUserMemory(ctx, "histsave_get_usermemory", id, AdvHistoryFilePath(id), index, false);
  return 1;
}

int IsHistoryFile(GameContext* ctx) {
  int32_t id = AdvArgPop(ctx);
  const std::string path = AdvHistoryFilePath(id);
  int32_t found = 0;
  // A path at or over the limit is reported as not found without trying to open it. Otherwise the
  // test is a real open for reading, so an unreadable file also gives 0.
  if (path.size() < kHistoryPathLimit) {
    host::FileHandle h = host::CreateFile(path, host::kGenericRead, host::kFileShareRead, host::kOpenExisting, 0);
    if (h != host::kInvalidFile) {
      found = 1;
      host::CloseHandle(h);
    }
  }
  AdvSetResult(ctx, found);
  return 1;
}

int DeleteFile(GameContext* ctx) {
  int32_t slot = AdvArgPop(ctx);
  const std::string path = AdvSlotFilePath(slot);
  const int32_t deleted = host::RemoveFile(path) ? 1 : 0;
  // Runs whatever RemoveFile returned, so deleting a file that is already gone also clears the
  // record.
  if (LastSavedSlot(ctx) == slot) LastSavedSlot(ctx) = -1;
  AdvSetResult(ctx, deleted);
  CommandTrace("delete_file %s", path.c_str());
  return 1;
}

// Swaps the files of slots a and b through the swap file. Each rename
// replaces its target, so a step that fails puts back what the steps
// before it moved, and nothing is lost.
int MoveFile(GameContext* ctx) {
  int32_t a = AdvArgPop(ctx);
  int32_t b = AdvArgPop(ctx);
  const std::string fileA = AdvSlotFilePath(a), fileB = AdvSlotFilePath(b), swap = AdvSwapFilePath();
  int32_t moved = 0;
  // An existing swap file blocks the move, since the first rename would replace it and it may hold
  // a slot's data from an unfinished swap.
  if (a != -1 && a != b && host::PathExists(fileB) && !host::PathExists(swap)) {
    if (host::RenameFile(fileB, swap)) {
      // Both slots need a file. If a has none, b's file comes back from the swap name and the
      // result is 0.
      if (!host::PathExists(fileA) || !host::RenameFile(fileA, fileB)) {
        host::RenameFile(swap, fileB);
      } else if (!host::RenameFile(swap, fileA)) {
        // The undo runs backwards: fileB now holds a's data, which must leave before the swap file
        // takes that name again, or it would be replaced.
        host::RenameFile(fileB, fileA);
        host::RenameFile(swap, fileB);
      } else {
        moved = 1;
      }
    }
  }
  if (moved) {
    // The record follows the data to its new slot. The else matters: two separate tests would
    // change b to a and then straight back to b.
    if (LastSavedSlot(ctx) == b)
      LastSavedSlot(ctx) = a;
    else if (LastSavedSlot(ctx) == a)
      LastSavedSlot(ctx) = b;
  }
  AdvSetResult(ctx, moved);
  CommandTrace("move_file %s, %s", fileA.c_str(), fileB.c_str());
  return 1;
}

int CopyFile(GameContext* ctx) {
  int32_t destination = AdvArgPop(ctx);
  int32_t source = AdvArgPop(ctx);
  const std::string to = AdvSlotFilePath(destination), from = AdvSlotFilePath(source);
  std::string bytes;
  int32_t copied = 0;
  if (destination != source && host::ReadWholeFile(from, bytes))
    copied = host::WriteWholeFileAtomic(to, bytes) == host::AtomicWrite::kOk ? 1 : 0;
  // After a copy of the last saved slot the record points at the copy. If any other slot was last
  // saved, including the destination, it stays.
  if (copied && LastSavedSlot(ctx) == source) LastSavedSlot(ctx) = destination;
  AdvSetResult(ctx, copied);
  CommandTrace("copy_file %s, %s", to.c_str(), from.c_str());
  return 1;
}

// The lock word of a file, written in place; the file keeps its last-write
// time, so the shown save date stays.
int SaveLock(GameContext* ctx) {
  int32_t slot = AdvArgPop(ctx);
  int32_t value = AdvArgPop(ctx);
  const std::string path = AdvSlotFilePath(slot);
  if (!host::PathExists(path)) {
    CommandTrace("No SaveData. Therefore disregards");
    return 1;
  }
  const std::string native = host::NativePath(path);
  struct stat before {};
  // Opened without O_TRUNC or O_CREAT, so the rest of the save is kept and a file that vanished
  // since the check is not created.
  const int fd = ::open(native.c_str(), O_WRONLY | O_CLOEXEC);
  // The times must be taken before the write changes them. If they cannot be read, the lock is not
  // written at all.
  if (fd < 0 || ::fstat(fd, &before) != 0) {
    if (fd >= 0) ::close(fd);
    CommandTrace("save_lock not open SaveFileNo(%d)", slot);
    return 1;
  }
  uint8_t word[4];
  host::StoreLe32(word, uint32_t(value));
  const bool wrote = ::pwrite(fd, word, 4, 0) == 4;
  // Put back after the write, which itself updates the modification time; this happens even when
  // the write fell short.
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ::futimens(fd, times);
  ::close(fd);
  if (!wrote) Kuv().KuvDebugPrintf(0, "", "save_lock write error SaveFileNo(%d)", slot);
  CommandTrace("save_lock %d, %d", slot, value);
  return 1;
}

int IsSaveLock(GameContext* ctx) {
  int32_t slot = AdvArgPop(ctx);
  uint32_t lock = 0;
  SlotFile file(slot, AdvSlotFilePath(slot), false);
  // A missing, unreadable or too short file reads as 0. Otherwise the script gets the stored word
  // unchanged, not reduced to 0 or 1.
  if (!file.Word(kSnapLockAt, &lock)) lock = 0;
  AdvSetResult(ctx, int32_t(lock));
  CommandTrace("[%d] is_save_lock", int32_t(lock));
  return 1;
}

}  // namespace

// Each of these handlers returns 1 even when its work failed. A script can notice a failure only
// through the result value of the commands that set one.
void RegisterSaveFileCommands(CommandTable& table) {
  table.Set(CMD_get_save_time, GetSaveTime);
  table.Set(CMD_thumbnail_set, ThumbnailSet);
  table.Set(CMD_save_get_title, SaveGetTitle);
  table.Set(CMD_get_save_date, GetSaveDate);
  table.Set(CMD_is_save, IsSave);
  table.Set(CMD_save_get_usermemory, SaveGetUsermemory);
  table.Set(CMD_save_draw_time, SaveDrawTime);
  table.Set(CMD_save_draw_date, SaveDrawDate);
  table.Set(CMD_get_save_text, GetSaveText);
  table.Set(CMD_delete_file, DeleteFile);
  table.Set(CMD_move_file, MoveFile);
  table.Set(CMD_copy_file, CopyFile);
  table.Set(CMD_save_lock, SaveLock);
  table.Set(CMD_is_save_lock, IsSaveLock);
  table.Set(CMD_is_history_file, IsHistoryFile);
  table.Set(CMD_histsave_get_usermemory, HistsaveGetUsermemory);
}
