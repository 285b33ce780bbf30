/*
 * Keeps a list of file names with a state byte each, loaded from access.dat and written back to
 * it. Reading creates the list, and until then lookups find nothing and additions are refused.
 * Marking adds a name once, clearing changes only its state, and the image turns the list into the
 * scrambled bytes that are stored. The list owns its records until release, so pointers handed out
 * by find and clear end there.
 */
#include "program/engine/state/entry_file.h"

#include <cstring>
#include <new>
#include <vector>

#include "host/bytes.h"
#include "host/file.h"
#include "program/engine/state/data_format.h"
#include "program/engine/system/game_end.h"
#include "program/kuvapi/kuv_api.h"
#include "host/msgbox.h"
#include "host/path.h"
#include "program/engine/state/script_vars.h"
#include "host/sjis.h"
#include "program/engine/system/startup_settings.h"

namespace {

constexpr int kEntryListId = 0;

EntryFileRecord* RecordOf(ListNode* node) { return reinterpret_cast<EntryFileRecord*>(node->data); }

// A stored name of 32 bytes has no terminator, so the comparison is bounded. The length test then
// rejects a longer name that merely begins with those 32 bytes.
bool NameEquals(const EntryFileRecord* r, const char* name) {
  return std::strncmp(r->name, name, kEntryFileNameSize) == 0 && std::strlen(name) <= kEntryFileNameSize;
}

// The stored record: the name field, then the state byte.
void RecordLayout(host::ByteCursor& c, EntryFileRecord& r) {
  host::Field(c, r.name);
  host::Field(c, r.state);
}

}  // namespace

EntryFileRecord* AdvEntryFileFind(GameState* gs, const char* name) {
  if (!gs->entryFileList || !name) return nullptr;
  for (ListNode* n = gs->entryFileList->next; n; n = n->next)
    if (n->id == kEntryListId && n->data && NameEquals(RecordOf(n), name)) return RecordOf(n);
  return nullptr;
}

// Does not look for an existing record; AdvEntryFileMark does that before calling.
int AdvEntryFileAdd(GameState* gs, const char* name, uint8_t state) {
  if (!name || std::strlen(name) > kEntryFileNameSize || !gs->entryFileList) return 0;
  auto* r = static_cast<EntryFileRecord*>(Kuv().KuvMemoryAlloc(kEntryFileRecordSize, 1));
  if (!r) {
    host::ShowMessageBox(SJ("メモリが不足している可能性があります。[]"), AdvStartupSettings().productName,
                         host::kMbOk | host::kMbIconWarning | host::kMbTopmost);
    return 0;
  }
  // Zeroes pad a short name, so the bytes after it are defined when the whole field is written to
  // disk.
  std::memset(r, 0, kEntryFileRecordSize);
  std::memcpy(r->name, name, std::strlen(name));
  r->state = state;
  // The list takes over the record only when the push succeeds; otherwise it is freed here.
  if (!Kuv().KuvListPush(gs->entryFileList, reinterpret_cast<uintptr_t>(r), kEntryListId)) {
    Kuv().KuvMemoryFree(r);
    return 0;
  }
  return 1;
}

// A name already listed keeps its state, so one that was cleared is not set back to unknown.
void AdvEntryFileMark(GameState* gs, const char* name) {
  // Before the main task has made the list there is nothing to record into.
  if (!gs->entryFileList || AdvEntryFileFind(gs, name)) return;
  if (!AdvEntryFileAdd(gs, name, kEntryFileUnknown))
    Kuv().KuvDebugPrintf(10, "", "entry filename buffer over '%s'", name ? name : "");
}

// The record stays in the list and is still written to the file, with state 0.
EntryFileRecord* AdvEntryFileClear(GameState* gs, const char* name) {
  EntryFileRecord* r = AdvEntryFileFind(gs, name);
  if (r) r->state = kEntryFileCleared;
  return r;
}

void AdvEntryFileRead(GameState* gs) {
  // Comes before the file is read, so a missing or empty file still leaves a list that can take
  // names.
  if (!gs->entryFileList) gs->entryFileList = Kuv().KuvListCreate();
  std::string file;
  try {
    if (!host::ReadWholeFile(AdvSaveFolderFile("access.dat"), file) || file.empty()) return;
  } catch (const std::bad_alloc&) {
    return;
  }
  // The rotation depends on a word's position in the payload, so the whole file is unscrambled
  // before it is cut into 33-byte records.
  AdvDataUnscramble(reinterpret_cast<uint8_t*>(file.data()), static_cast<uint32_t>(file.size()));
  // Whole records only; pushed from the last to the first, so the list keeps
  // the file's order and a write gives the same file back.
  std::vector<EntryFileRecord> records(file.size() / kEntryFileRecordSize);
  host::ByteCursor c = host::ByteCursor::Reader(file);
  for (EntryFileRecord& r : records) RecordLayout(c, r);
  for (size_t i = records.size(); i-- > 0;) {
    // The extra byte supplies the terminator that a 32-byte name lacks, since AdvEntryFileAdd
    // measures the name with strlen.
    char name[kEntryFileNameSize + 1] = {};
    std::memcpy(name, records[i].name, kEntryFileNameSize);
    AdvEntryFileAdd(gs, name, records[i].state);
  }
}

std::string AdvEntryFileImage(const GameState* gs) {
  std::string out;
  if (!gs->entryFileList) return out;
  host::ByteCursor c = host::ByteCursor::Appender(&out);
  for (ListNode* n = gs->entryFileList->next; n; n = n->next) {
    if (n->id != kEntryListId || !n->data) continue;
    // The layout routine serves both directions and takes a writable record, so it gets a copy and
    // the list stays untouched.
    EntryFileRecord r = *RecordOf(n);
    RecordLayout(c, r);
  }
  AdvDataScramble(reinterpret_cast<uint8_t*>(out.data()), static_cast<uint32_t>(out.size()));
  return out;
}

int AdvEntryFileWrite(GameState* gs) {
  if (!gs->entryFileList) return 1;
  if (AdvGameFailure() == GameFailure::kNotStarted) return 0;  // a game that never started keeps what is on disk
  std::string image;
  try {
    image = AdvEntryFileImage(gs);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return host::WriteWholeFileAtomic(AdvSaveFolderFile("access.dat"), image) == host::AtomicWrite::kOk ? 1 : 0;
}

// Any write has to come first: once the list is null, AdvEntryFileWrite returns 1 without storing
// anything.
void AdvEntryFileRelease(GameState* gs) {
  if (!gs->entryFileList) return;
  while (uintptr_t data = Kuv().KuvListPopFirst(gs->entryFileList)) Kuv().KuvMemoryFree(reinterpret_cast<void*>(data));
  Kuv().KuvListRelease(gs->entryFileList);
  gs->entryFileList = nullptr;
}
