// Group 0x12, vmem blocks: byte blocks read and written as 8-, 16- or 32-bit
// values, string blocks keyed by integers, and file load and save.
#include <string>

#include "host/file.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/vmem/vmem_blocks.h"

namespace {

// The longest text a string variable takes with its terminator.
constexpr size_t kStringVariableText = kStringVariableSize - 1;

// Ids are unsigned, so a script's -1 names block 0xFFFFFFFF. Each handler pops the id in its place
// among the arguments, and the order of the pops must stay as it is.
uint32_t PopId(GameContext* ctx) { return uint32_t(AdvArgPop(ctx)); }

int Create(GameContext* ctx) {
  uint32_t id = PopId(ctx);
  int32_t size = AdvArgPop(ctx);
  int32_t kind = AdvArgPop(ctx);
  AdvSetResult(ctx, AdvVmemBlocks().Create(id, size, kind) ? 1 : 0);
  return 1;
}

int Free(GameContext* ctx) {
  AdvSetResult(ctx, AdvVmemBlocks().Free(PopId(ctx)) ? 1 : 0);
  return 1;
}

int FreeAll(GameContext*) {
  AdvVmemBlocks().FreeAll();
  return 1;
}

// Gives two answers: the script result tells whether the block can be used, and the return value
// tells whether it exists at all. A byte block without a buffer therefore sets 0 but returns 1.
int IsValid(GameContext* ctx) {
  const VmemBlock* block = AdvVmemBlocks().Find(PopId(ctx));
  AdvSetResult(ctx, block && (block->hasBuffer || block->kind == kVmemStrings) ? 1 : 0);
  return block ? 1 : 0;
}

// The result is -1 for an unknown id and also for a block that has no buffer and is not a string
// block. The string test comes last, so it decides if both apply.
int GetKindEx(GameContext* ctx) {
  const VmemBlock* block = AdvVmemBlocks().Find(PopId(ctx));
  int32_t kind = -1;
  if (block && block->hasBuffer) kind = kVmemBytes;
  if (block && block->kind == kVmemStrings) kind = kVmemStrings;
  AdvSetResult(ctx, kind);
  return block ? 1 : 0;
}

// An unknown id gives 0, the same as a block of size 0; IsValid tells the two apart.
int GetSize(GameContext* ctx) {
  const VmemBlock* block = AdvVmemBlocks().Find(PopId(ctx));
  AdvSetResult(ctx, block ? block->size : 0);
  return 1;
}

// Width is in bytes, so the 8-, 16- and 32-bit commands are registered as 1, 2 and 4. The result
// is signed: a 32-bit value of 0xFFFFFFFF is read as -1.
template <int Width>
int Get(GameContext* ctx) {
  uint32_t id = PopId(ctx);
  int32_t offset = AdvArgPop(ctx);
  AdvSetResult(ctx, int32_t(AdvVmemBlocks().Get(id, offset, Width)));
  return 1;
}

// Nothing is reported back, so a script cannot tell from this call whether the write took place.
template <int Width>
int Set(GameContext* ctx) {
  uint32_t id = PopId(ctx);
  int32_t offset = AdvArgPop(ctx);
  uint32_t value = uint32_t(AdvArgPop(ctx));
  AdvVmemBlocks().Set(id, offset, Width, value);
  return 1;
}

int Copy(GameContext* ctx) {
  uint32_t destination = PopId(ctx);
  int32_t destinationOffset = AdvArgPop(ctx);
  uint32_t source = PopId(ctx);
  int32_t sourceOffset = AdvArgPop(ctx);
  int32_t length = AdvArgPop(ctx);
  AdvSetResult(ctx, AdvVmemBlocks().Copy(destination, destinationOffset, source, sourceOffset, length) ? 1 : 0);
  return 1;
}

// All three arguments are popped before the block is judged, so a failed call has consumed them
// too. An existing key gets the new text in place of the old one.
int SetStr(GameContext* ctx) {
  VmemBlock* block = AdvVmemBlocks().Find(PopId(ctx));
  int32_t key = AdvArgPop(ctx);
  std::string text = CommandText(ctx, uint32_t(AdvArgPop(ctx)));
  bool stored = block && block->kind == kVmemStrings;
  if (stored) block->strings[key] = std::move(text);
  AdvSetResult(ctx, stored ? 1 : 0);
  return 1;
}

// An unknown block or key is not an error: the variable is emptied and the result is 1. The result
// is 0 only for a bad destination or a text that is too long.
int GetStr(GameContext* ctx) {
  const VmemBlock* block = AdvVmemBlocks().Find(PopId(ctx));
  int32_t key = AdvArgPop(ctx);
  uint32_t destination = uint32_t(AdvArgPop(ctx));
  AdvSetResult(ctx, 0);
  uint32_t n = destination & ~0xF0000000u;
  if (!IsStringVarOperand(destination) || n >= uint32_t(kStringVariableCount)) return 1;
  std::string text;
  if (block && block->kind == kVmemStrings) {
    auto it = block->strings.find(key);
    if (it != block->strings.end()) text = it->second;
  }
  char* slot = ctx->vars.stringVariables[n];
  // A text that does not fit is refused whole, not cut: the variable is emptied, the result stays
  // 0 and the handler returns 0. A text of exactly kStringVariableText bytes still fits, since its
  // terminator has the last byte.
  if (text.size() > kStringVariableText) {
    slot[0] = 0;
    return 0;
  }
  CommandStringStore(slot, text);
  AdvSetResult(ctx, 1);
  return 1;
}

// Loads a whole file to the start of a byte block and gives the number of bytes read. The window
// filled on opening says where the file's bytes begin behind the handle and how many there are,
// hence the seek before the read.
int FileLoad(GameContext* ctx) {
  VmemBlock* block = AdvVmemBlocks().Find(PopId(ctx));
  const std::string name = CommandFileName(ctx, uint32_t(AdvArgPop(ctx)));
  AdvSetResult(ctx, 0);
  if (!block || !block->hasBuffer) return 1;
  FileWindow window{};
  KuvFile h = Kuv().KuvFileCreate(name.c_str(), &window);
  if (h == KUV_INVALID_FILE) {
    Kuv().KuvDebugPrintf(0, "", "vmem_file_load error [%s]", name.c_str());
    return 1;
  }
  uint32_t got = 0;
  // The file must fit as a whole. With a block of 100 bytes, a file of 101 leaves it untouched and
  // gives 0, while a file of 60 fills the first 60 bytes and leaves the other 40 as they were.
  bool fits = uint64_t(window.size) <= uint64_t(block->size);
  if (fits && host::SetFilePointer(h, int64_t(window.start), host::kFileBegin) >= 0 && window.size > 0)
    host::ReadFile(h, block->buffer.data(), window.size, &got);
  // Reached on each path once the file is open, also when it was too large or the seek failed.
  host::CloseHandle(h);
  AdvSetResult(ctx, fits ? int32_t(got) : 0);
  return 1;
}

int FileSave(GameContext* ctx) {
  uint32_t id = PopId(ctx);
  const std::string name = CommandFileName(ctx, uint32_t(AdvArgPop(ctx)));
  int32_t offset = AdvArgPop(ctx);
  int32_t length = AdvArgPop(ctx);
  AdvSetResult(ctx, 0);
  // The range is looked up before the file is opened, because opening it empties an existing file.
  // A refused range thus leaves the old file alone.
  const uint8_t* from = AdvVmemBlocks().At(id, offset, length);
  if (!from) return 1;
  host::FileHandle h = host::CreateFile(name, host::kGenericWrite, host::kFileShareWrite, host::kCreateAlways, 0);
  if (h == host::kInvalidFile) {
    Kuv().KuvDebugPrintf(0, "", "vmem_file_save error [%s]", name.c_str());
    return 1;
  }
  uint32_t written = 0;
  host::WriteFile(h, from, uint32_t(length), &written);
  host::CloseHandle(h);
  // The count actually written, so a script can compare it with the length it asked for to notice
  // a short write.
  AdvSetResult(ctx, int32_t(written));
  return 1;
}

// Gives the size of the file, or -1 if it cannot be opened. An empty file gives 0, so a script
// must test for -1 and not for 0.
int FileExist(GameContext* ctx) {
  const std::string name = CommandFileName(ctx, uint32_t(AdvArgPop(ctx)));
  FileWindow window{};
  KuvFile h = Kuv().KuvFileCreate(name.c_str(), &window);
  if (h != KUV_INVALID_FILE) host::CloseHandle(h);
  AdvSetResult(ctx, h == KUV_INVALID_FILE ? -1 : int32_t(window.size));
  return 1;
}

}  // namespace

void RegisterUtilityVmemCommands(CommandTable& table) {
  table.Set(CMD_vmem_create, Create);
  table.Set(CMD_vmem_free, Free);
  table.Set(CMD_vmem_free_all, FreeAll);
  table.Set(CMD_vmem_is_valid, IsValid);
  table.Set(CMD_vmem_get_kind_ex, GetKindEx);
  table.Set(CMD_vmem_get_size, GetSize);
  table.Set(CMD_vmem_get8, Get<1>);
  table.Set(CMD_vmem_get16, Get<2>);
  table.Set(CMD_vmem_get32, Get<4>);
  table.Set(CMD_vmem_set8, Set<1>);
  table.Set(CMD_vmem_set16, Set<2>);
  table.Set(CMD_vmem_set32, Set<4>);
  table.Set(CMD_vmem_copy, Copy);
  table.Set(CMD_vmem_set_str, SetStr);
  table.Set(CMD_vmem_get_str, GetStr);
  table.Set(CMD_vmem_file_load, FileLoad);
  table.Set(CMD_vmem_file_save, FileSave);
  table.Set(CMD_vmem_file_exist, FileExist);
}
