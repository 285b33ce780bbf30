#include "program/engine/run/engine_hooks.h"

#include "host/stand_in.h"
#include "program/kuvapi/kuv_api.h"

namespace {

template <host::StandInName kName, int64_t kAnswer, typename Fn>
constexpr Fn StandIn() {
  return host::StandInFor<kName, kAnswer, AdvTraceNotBuilt>(static_cast<Fn>(nullptr));
}

// For example, endUpdate becomes .endUpdate = StandIn<"KuvEndUpdate", 0, void(*)()>().
#define ADV_HOOK_STAND_IN(entry, ret, params, name, answer) .entry = StandIn<name, answer, ret(*) params>(),
#define ADV_HOOK_TABLE_STAND_INS(type, member, entries) .member = {entries(ADV_HOOK_STAND_IN)},
constexpr EngineHooks kStandIns = {ADV_ENGINE_HOOK_TABLES(ADV_HOOK_TABLE_STAND_INS)};

EngineHooks g_hooks = kStandIns;

}  // namespace

void AdvTraceNotBuilt(const char* name) { Kuv().KuvDebugPrintf(0, "", "%s : not built", name); }

EngineHooks& AdvEngineHooks() { return g_hooks; }

void AdvEngineHooksReset() {
  // Drops installed module hooks too, so modules must fill their tables again afterwards.
  g_hooks = kStandIns;
  host::StandInsRearm();
}

std::vector<std::string> AdvEngineHookStandIns() {
  std::vector<std::string> left;
// Compares function addresses; table, standIns and prefix come from the block in
// ADV_HOOK_TABLE_CHECK, giving names such as "platform.endUpdate".
#define ADV_HOOK_CHECK(entry, ret, params, name, answer) \
  if (table.entry == standIns.entry) left.push_back(prefix + #entry);
#define ADV_HOOK_TABLE_CHECK(type, member, entries) \
  {                                                 \
    const type& table = g_hooks.member;             \
    const type& standIns = kStandIns.member;        \
    const std::string prefix = #member ".";         \
    entries(ADV_HOOK_CHECK)                         \
  }
  ADV_ENGINE_HOOK_TABLES(ADV_HOOK_TABLE_CHECK)
  return left;
}
