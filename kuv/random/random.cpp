#include "kuv/random/random.h"

#include <cstdlib>
#include <ctime>

#include "kuv/core/system_core.h"

namespace kuv {

namespace {
// Scripts rely on the range 0..32767 and on the sequence of the classic C
// library generator; each thread runs its own sequence from 1.
thread_local uint32_t t_state = 1;

bool ParseSeed(const char* text, uint32_t* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (*end != '\0') return false;
  *out = static_cast<uint32_t>(v);
  return true;
}
}  // namespace

int32_t RandomNext() {
  t_state = t_state * 214013u + 2531011u;
  return static_cast<int32_t>((t_state >> 16) & kRandomMax);
}

void RandomSeed(uint32_t seed) { t_state = seed; }

uint32_t RandomStartSeed() {
  uint32_t seed = 0;
  if (ParseSeed(std::getenv("KUV_RANDOM_SEED"), &seed)) return seed;
  return static_cast<uint32_t>(std::time(nullptr));
}

void RandomTableFill(SystemCore& core) {
  for (int32_t i = 0; i < core.randomCount; ++i) core.randomTable[i] = RandomNext();
  core.randomIndex = 0;
}

}  // namespace kuv

using kuv::Core;
using kuv::SystemCore;

namespace {

bool HasTable(const SystemCore* core) { return core && core->randomTable && core->randomCount > 0; }

// The next table value; an empty table gives the generator's next value.
int32_t TableNext(SystemCore* core) {
  if (!HasTable(core)) return kuv::RandomNext();
  if (core->randomIndex < 0 || core->randomIndex >= core->randomCount) core->randomIndex = 0;
  int32_t v = core->randomTable[core->randomIndex];
  if (++core->randomIndex >= core->randomCount) core->randomIndex = 0;
  return v;
}

// min(n, count) with n compared unsigned: a negative n stands for the whole table.
int32_t CopyCount(const SystemCore* core, int n) {
  uint32_t count = static_cast<uint32_t>(core->randomCount);
  return static_cast<int32_t>(static_cast<uint32_t>(n) < count ? static_cast<uint32_t>(n) : count);
}

}  // namespace

extern "C" int KuvRandom(void) {
  SystemCore* core = Core();
  if (!core || !core->live.debug) return kuv::RandomNext();
  return TableNext(core);
}

extern "C" int KuvRandomEx(void) { return TableNext(Core()); }

extern "C" void KuvRandomReset(void) {
  SystemCore* core = Core();
  if (HasTable(core)) kuv::RandomTableFill(*core);
}

extern "C" int KuvRandomSetSeed(const int* values, int n) {
  SystemCore* core = Core();
  if (!values || !HasTable(core)) return 0;
  int32_t copied = CopyCount(core, n);
  for (int32_t i = 0; i < copied; ++i) core->randomTable[i] = values[i];
  core->randomIndex = 0;
  return copied - 1;
}

extern "C" int KuvRandomGetSeed(int* out, int n) {
  SystemCore* core = Core();
  if (!out || !HasTable(core)) return 0;
  int32_t copied = CopyCount(core, n);
  for (int32_t i = 0; i < copied; ++i) out[i] = core->randomTable[i];
  return copied;
}
