/*
 * Builds each backlog line in entry 0 and moves the block to and from snapshots. A push shifts the
 * older entries and clears entry 0, the name, text and voice steps fill it, and a commit stamps it
 * and raises the count. Fields written without a push before them overwrite the previous line.
 */
#include "program/message/history/history_store.h"

#include <cstring>

#include "program/kuvapi/kuv_api.h"

namespace {

// The bytes 0xA0-0xDF between the two ranges stand alone, as half-width katakana do.
bool CutLead(uint8_t c) { return (c >= 0x80 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }
bool CutTrail(uint8_t c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Copies at most size - 1 bytes of text, terminates and cuts.
void FieldStore(char* field, size_t size, const char* text) {
  // Null text stores an empty field. A 70-byte name keeps 63 bytes, with the terminator in the
  // 64th.
  size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) std::memcpy(field, text, n);
  field[n] = '\0';
  AdvSjisCut(field, int(n));
}

void Commit(GameContext* ctx, uint32_t point, int32_t id) {
  HistoryBlock& h = ctx->history;
  h.entries[0].scriptPoint = point;
  h.entries[0].historyId = id;
  // At 128 the count stays, as the push has already dropped the oldest entry.
  if (h.count < kHistoryEntryCount) ++h.count;
}

constexpr int kHistoryIdWord = 509;  // SystemMemory: the current history snapshot id

}  // namespace

void AdvSjisCut(char* buffer, int n) {
  auto* b = reinterpret_cast<uint8_t*>(buffer);
  for (int i = 0; i < n;) {
    if (!CutLead(b[i])) {
      ++i;
      continue;
    }
    if (i + 1 >= n) return;
    // The bytes 0x82 0x20 0x41 become 0x82 0x00 0x41, so the string ends after the lone lead byte.
    if (!CutTrail(b[i + 1])) {
      b[i + 1] = 0;
      return;
    }
    i += 2;
  }
}

void AdvHistoryAppend(GameContext* ctx, const char* text, int32_t kind) {
  HistoryBlock& h = ctx->history;
  if (h.disabled) return;
  HistoryEntry& e = h.entries[0];
  switch (kind) {
    case kHistoryName:
      if (text) {
        FieldStore(e.name, sizeof e.name, text);
      } else {
        e.name[0] = '\0';
        e.name[1] = char(0x81);
      }
      break;
    case kHistoryText:
      FieldStore(e.text, sizeof e.text, text);
      break;
    case kHistoryVoice:
      FieldStore(e.voice, sizeof e.voice, text);
      break;
    case kHistoryPush:
      // The ranges overlap, hence memmove; 127 entries move and the last is lost.
      std::memmove(&h.entries[1], &h.entries[0], sizeof(HistoryEntry) * (kHistoryEntryCount - 1));
      std::memset(&h.entries[0], 0, sizeof(HistoryEntry));
      h.entries[0].faceButton = uint32_t(ctx->state.faceMark);
      break;
    case kHistoryCommit:
      // With the switch off the line gets -1, so it has no jump button even if the switch is
      // turned on later.
      Commit(ctx, ctx->cursor.lastPc,
             ctx->state.historyJumpSwitch ? ctx->vars.systemMemory[kHistoryIdWord] : -1);
      break;
    case kHistoryCommitSavePoint:
      Commit(ctx, ctx->save.scriptPoint, ctx->vars.systemMemory[kHistoryIdWord]);
      break;
    default:
      break;
  }
}

void AdvHistoryClear(GameContext* ctx) {
  HistoryBlock& h = ctx->history;
  std::memset(h.entries, 0, sizeof h.entries);
  h.count = 0;
  h.disabled = 0;
}

void AdvHistorySave(GameContext* ctx, host::ByteCursor& c) {
  HistoryBlock& h = ctx->history;
  // Each piece is kept out whole when it does not fit, so that the cursor
  // never overruns and what did fit stays.
  if (c.remaining() >= 4) {
    uint32_t count = uint32_t(h.count);
    host::Field(c, count);
  } else {
    Kuv().KuvDebugPrintf(0, "", "save buffer over");
  }
  if (c.remaining() >= kHistoryEntriesBytes)
    c.Bytes(h.entries, kHistoryEntriesBytes);
  else
    Kuv().KuvDebugPrintf(0, "", "save buffer over");
}

void AdvHistoryLoad(GameContext* ctx, host::ByteCursor& c) {
  HistoryBlock& h = ctx->history;
  uint32_t count = 0;
  // A count above 128 is ignored and the old one stays, while the entries are still read.
  if (host::Field(c, count) && count <= uint32_t(kHistoryEntryCount)) h.count = int32_t(count);
  if (!c.Bytes(h.entries, kHistoryEntriesBytes)) return;
  for (HistoryEntry& e : h.entries) {
    e.name[sizeof e.name - 1] = '\0';
    e.text[sizeof e.text - 1] = '\0';
    e.voice[sizeof e.voice - 1] = '\0';
  }
}

bool AdvHistoryCheck(const GameContext*, host::ByteCursor& c) {
  uint32_t count = 0;
  // Reads in the order of AdvHistoryLoad without touching the store, and passes over 4 + 62976
  // bytes when the block is valid.
  return host::Field(c, count) && count <= uint32_t(kHistoryEntryCount) && c.Skip(kHistoryEntriesBytes);
}
