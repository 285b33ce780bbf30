// Stand-ins for functions of modules that are not built yet. Each traces
// "<name> : not built" once, through the trace function it is given, and
// answers with a fixed value; a table entry that still holds one can be told
// apart from a real function, so that a test can list what is still missing.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace host {

// A name as a template argument: StandIn<"AdvTextRelease", 0, Trace>.
template <size_t N>
struct StandInName {
  char text[N];
  constexpr StandInName(const char (&s)[N]) { std::copy_n(s, N, text); }
};

// Re-arms every stand-in of the program, so that each traces once more
// (tests that put their tables back).
inline std::atomic<uint32_t>& StandInRound() {
  static std::atomic<uint32_t> round{1};
  return round;
}
inline void StandInsRearm() { StandInRound().fetch_add(1, std::memory_order_relaxed); }

using StandInTrace = void (*)(const char* name);

template <StandInName kName, int64_t kAnswer, StandInTrace kTrace>
struct StandIn {
  template <typename R, typename... A>
  static R Run(A...) {
    uint32_t round = StandInRound().load(std::memory_order_relaxed);
    if (traced.load(std::memory_order_relaxed) != round && traced.exchange(round) != round) kTrace(kName.text);
    if constexpr (!std::is_void_v<R>) return R(kAnswer);
  }
  static inline std::atomic<uint32_t> traced{0};
};

// The stand-in of the function type of `entry` (a null pointer of that type).
template <StandInName kName, int64_t kAnswer, StandInTrace kTrace, typename R, typename... A>
constexpr auto StandInFor(R (*)(A...)) -> R (*)(A...) {
  return &StandIn<kName, kAnswer, kTrace>::template Run<R, A...>;
}

}  // namespace host
