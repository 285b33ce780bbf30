// Group 0x12, script data files: open_file parses a file once into values
// and a string area; the script reads them through a handle.
//
// A handle is a 32-bit id, never an address: each open file is one counted
// block (its record, then the value array, then the string area) on the
// engine's file-handle list, found again by its id. A stale or unknown id is
// a null handle.
#include <cstring>
#include <string>

#include "host/file.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/data_file.h"
#include "program/engine/state/script_load.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"

namespace {

constexpr int kFileHandleListId = 256;
constexpr int32_t kReadLimit = 256;  // read_file fills TempMemory[0..255]

struct DataFileHandle {
  uint32_t id;
  uint32_t position;    // byte offset of the next value in the value array
  uint32_t totalSize;   // value array bytes + string area bytes
  uint32_t valueBytes;  // 4 x number of values
  const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};
static_assert(sizeof(DataFileHandle) == 16);

uint32_t g_lastId = 0;

DataFileHandle* Find(GameContext* ctx, int32_t id) {
  if (id <= 0 || !ctx->fileHandleList) return nullptr;
  int count = Kuv().KuvListGetDataCount(ctx->fileHandleList, kFileHandleListId);
  for (int n = 0; n < count; ++n) {
    auto* h = reinterpret_cast<DataFileHandle*>(Kuv().KuvListGetData(ctx->fileHandleList, kFileHandleListId, unsigned(n)));
    if (h && h->id == uint32_t(id)) return h;
  }
  return nullptr;
}

// A positive id not in use; ids are not handed out again until they wrap.
uint32_t NewId(GameContext* ctx) {
  do {
    g_lastId = g_lastId >= 0x7FFFFFFFu ? 1 : g_lastId + 1;
  } while (Find(ctx, int32_t(g_lastId)));
  return g_lastId;
}

int OpenFile(GameContext* ctx) {
  const std::string name = CommandFileName(ctx, uint32_t(AdvArgPop(ctx)));
  AdvSetResult(ctx, 0);
  std::string bytes;
  if (!AdvPlatformFileRead(name.c_str(), &bytes)) {
    Kuv().KuvDebugPrintf(0, "", "open_file error : %s", name.c_str());
    return 1;
  }
  DataFileContent content = AdvDataFileParse(bytes);
  const size_t valueBytes = content.values.size() * 4;
  const size_t total = valueBytes + content.strings.size();
  void* block = total < 0x7FFFFF00u - sizeof(DataFileHandle)
                    ? Kuv().KuvMemoryAlloc(int(sizeof(DataFileHandle) + total), 1)
                    : nullptr;
  if (!block) {
    Kuv().KuvDebugPrintf(0, "", "open_file handle create error");
    return 1;
  }
  auto* h = static_cast<DataFileHandle*>(block);
  h->id = NewId(ctx);
  h->position = 0;
  h->totalSize = uint32_t(total);
  h->valueBytes = uint32_t(valueBytes);
  uint8_t* data = reinterpret_cast<uint8_t*>(h + 1);
  if (valueBytes) std::memcpy(data, content.values.data(), valueBytes);
  if (!content.strings.empty()) std::memcpy(data + valueBytes, content.strings.data(), content.strings.size());
  if (!Kuv().KuvListPush(ctx->fileHandleList, reinterpret_cast<uintptr_t>(h), kFileHandleListId)) {
    Kuv().KuvMemoryFree(h);
    Kuv().KuvDebugPrintf(0, "", "open_file handle create error");
    return 1;
  }
  AdvSetResult(ctx, int32_t(h->id));
  return 1;
}

int ReadFile(GameContext* ctx) {
  DataFileHandle* h = Find(ctx, AdvArgPop(ctx));
  int32_t first = AdvArgPop(ctx);
  int32_t count = AdvArgPop(ctx);
  if (!h) {
    Kuv().KuvDebugPrintf(0, "", "read_file not handle");
    AdvSetResult(ctx, 0);
    return 1;
  }
  // Negative indices and counts read nothing, as reads past the end do.
  if (first < 0 || count < 0 || int64_t(h->position) + 4 * int64_t(count) > int64_t(h->valueBytes) ||
      int64_t(first) + count > kReadLimit) {
    CommandTrace("read_file eof");
    AdvSetResult(ctx, 0);
    return 1;
  }
  std::memcpy(ctx->vars.tempMemory + first, h->Data() + h->position, 4 * size_t(count));
  h->position += 4 * uint32_t(count);
  AdvSetResult(ctx, 1);
  return 1;
}

int CloseFile(GameContext* ctx) {
  DataFileHandle* h = Find(ctx, AdvArgPop(ctx));
  if (!h) {
    Kuv().KuvDebugPrintf(0, "", "close_file not handle");
    return 1;
  }
  Kuv().KuvListDelete(ctx->fileHandleList, reinterpret_cast<uintptr_t>(h));
  Kuv().KuvMemoryFree(h);
  return 1;
}

int SetFilePointer(GameContext* ctx) {
  DataFileHandle* h = Find(ctx, AdvArgPop(ctx));
  int32_t n = AdvArgPop(ctx);
  int32_t origin = AdvArgPop(ctx);
  if (!h) {
    Kuv().KuvDebugPrintf(0, "", "set_file_pointer not handle");
    return 1;
  }
  const uint32_t step = 4u * uint32_t(n);
  if (origin == 0) h->position = step;
  if (origin == 1) h->position += step;
  if (origin == 2) h->position = h->totalSize + step;
  return 1;
}

int FileString(GameContext* ctx) {
  DataFileHandle* h = Find(ctx, AdvArgPop(ctx));
  int32_t value = AdvArgPop(ctx);
  int32_t destination = AdvArgPop(ctx);
  bool error = false;
  if (!h) {
    Kuv().KuvDebugPrintf(0, "", "*** ERROR file_string not handle");
    error = true;
  }
  if (value == -1) {
    Kuv().KuvDebugPrintf(0, "", "*** ERROR file_string(*, -1, *)");
    error = true;
  }
  if (destination < 0) {
    Kuv().KuvDebugPrintf(0, "", "*** ERROR file_string(*, *, ?)");
    return 1;
  }
  char* slot = CommandStringSlot(ctx, "file_string", uint32_t(destination));
  if (!slot) return 1;
  if (!error) {
    // The value must name a whole record inside this handle's string area.
    const uint32_t area = h->totalSize - h->valueBytes;
    const uint32_t offset = uint32_t(value) & 0x7FFFFFFFu;
    const uint8_t* strings = h->Data() + h->valueBytes;
    if (offset <= area && area - offset >= 2) {
      uint32_t length = strings[offset] | uint32_t(strings[offset + 1]) << 8;
      if (length <= area - offset - 2) {
        CommandStringStore(slot, std::string_view(reinterpret_cast<const char*>(strings) + offset + 2, length));
        return 1;
      }
    }
    Kuv().KuvDebugPrintf(0, "", "*** ERROR file_string(*, %d, *)", value);
  }
  CommandStringStore(slot, "--ERR--");
  return 1;
}

}  // namespace

void RegisterUtilityDataFileCommands(CommandTable& table) {
  table.Set(CMD_open_file, OpenFile);
  table.Set(CMD_read_file, ReadFile);
  table.Set(CMD_close_file, CloseFile);
  table.Set(CMD_set_file_pointer, SetFilePointer);
  table.Set(CMD_file_string, FileString);
}
