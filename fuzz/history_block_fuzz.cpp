// Arbitrary bytes as the backlog's snapshot block: the check, then the
// reader; a block the check passes is read whole, and the store stays within
// its table with every field terminated.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/support/engine_support.h"
#include "program/message/history/history_store.h"
#include "tests/support/fake_kuv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakeKuv* kuv = new FakeKuv;
  (void)kuv;
  GameState* gs = fuzz::FreshState();
  host::ByteCursor check = host::ByteCursor::Reader(data, size);
  const bool ok = AdvHistoryCheck(&gs->ctx, check);
  host::ByteCursor read = host::ByteCursor::Reader(data, size);
  AdvHistoryLoad(&gs->ctx, read);
  const HistoryBlock& h = gs->ctx.history;
  if (ok && read.position() != 4 + kHistoryEntriesBytes) std::abort();
  if (h.count < 0 || h.count > kHistoryEntryCount) std::abort();
  for (const HistoryEntry& e : h.entries)
    if (e.name[63] || e.text[383] || e.voice[31]) std::abort();
  return 0;
}
