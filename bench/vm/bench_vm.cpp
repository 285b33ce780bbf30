// Script steps per second of the game-thread step loop, with platform
// entries that behave like the platform's (input words returned as they
// stand, nothing recorded; trace lines stored as the platform's sink stores
// them, and formatted only when the platform would show them):
//   - a tight arithmetic loop, beside a plain switch interpreter of the same
//     instruction words and, when lua5.4 is installed, the same loop in Lua;
//   - a loop of native-command calls;
//   - a gosub/ret loop with the platform-like trace sink beside the same loop
//     with every trace ignored.
// Each benchmark iteration is one frame's step: 1000 rounds, then a wait.
// The sides of each comparison are timed alternately in the same iterations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/support/run_collector.h"
#include "host/bytes.h"
#include "program/engine/state/script_load.h"
#include "program/engine/vm/operand.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/vm/vm.h"
#include "program/kuvapi/kuv_api.h"
#include "program/main/modules.h"
#include "tests/support/fake_kuv.h"
#include "tools/scriptbuild/builder.h"

namespace {

constexpr int kRounds = 1000;

const char* kArithmetic = R"(
@top:
    mov W1, 0
@loop:
    add W1, 1
    mov W2, W1
    lt W2, 1000
    xor W3, W1
    imul W4, 3
    jz @out, W2
    jmp @loop
@out:
    wait_yield
    jmp @top
)";

// Native calls that change no more than a register (no trace, no clock).
const char* kNative = R"(
@top:
    mov W1, 0
@loop:
    get_message -> W5
    get_message -> W5
    get_message -> W5
    get_message -> W5
    add W1, 1
    mov W2, W1
    lt W2, 1000
    jz @out, W2
    jmp @loop
@out:
    wait_yield
    jmp @top
)";

const char* kCalls = R"(
.entry @top
@sub:
    add W5, 1
    ret
@top:
    mov W1, 0
@loop:
    gosub @sub
    add W1, 1
    mov W2, W1
    lt W2, 1000
    jz @out, W2
    jmp @loop
@out:
    wait_yield
    jmp @top
)";

// The platform's trace sink in small: every line formatted and kept, the
// newest 4096 of a window.
std::mutex g_sinkMutex;
std::deque<std::string> g_sink;
int SinkTrace(int, const char*, const char* format, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  g_sink.emplace_back(line);
  if (g_sink.size() > 4096) g_sink.pop_front();
  return 1;
}
int IgnoreTrace(int, const char*, const char*, ...) { return 1; }

class Loaded {
 public:
  explicit Loaded(const char* source, bool sink = false) {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_vm_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    std::string error;
    if (!scriptbuild::Build(source, &image_, &error) || !scriptbuild::WriteImage(image_, folder_, &error)) std::abort();
    kuv_.recording = false;
    kuv_.ServeFilesFrom(folder_);
    kuv_.ServeLists();
    kuv_.ServeClock();
    kuv_.ServeInput();
    kuv_.table.KuvDebugPrintf = sink ? SinkTrace : IgnoreTrace;
    KuvTracesReadSet(false);  // the loaded platform's answer without KUV_TRACE
    state_.reset(static_cast<GameState*>(std::calloc(1, sizeof(GameState))));
    ctx_ = &state_->ctx;
    if (!AdvScriptLoad(ctx_)) std::abort();
    ctx_->taggedList = kuv_.table.KuvListCreate();
    AdvModulesInstall();
    AdvScriptReset(ctx_);
    AdvScriptRun(ctx_);
  }
  ~Loaded() {
    AdvTaggedListFreeAll(ctx_);
    kuv_.table.KuvListRelease(ctx_->taggedList);
    AdvScriptImagesRelease(ctx_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  GameContext* ctx() { return ctx_; }
  const scriptbuild::Image& image() const { return image_; }

 private:
  struct Free {
    void operator()(GameState* p) const { std::free(p); }
  };
  FakeKuv kuv_;
  scriptbuild::Image image_;
  std::string folder_;
  std::unique_ptr<GameState, Free> state_;
  GameContext* ctx_ = nullptr;
};

// The reference: a plain switch over the same words (registers and
// immediates only, no checks beyond the image's end), one frame up to the
// next native call, which it counts as one instruction.
class SwitchVm {
 public:
  explicit SwitchVm(const scriptbuild::Image& image) : code_(image.script) {
    for (const auto& [name, number] : image.labelNumbers) {
      if (labels_.size() <= number) labels_.resize(number + 1);
      labels_[number] = kCodeBase + image.labelOffsets.at(name);
    }
    pc_ = kCodeBase;
  }
  // Instructions of one frame.
  uint64_t Frame() {
    uint64_t count = 0;
    const uint8_t* img = reinterpret_cast<const uint8_t*>(code_.data());
    const uint32_t size = static_cast<uint32_t>(code_.size());
    auto word = [&] {
      const uint32_t v = host::LoadLe32(img + pc_);
      pc_ += 4;
      return v;
    };
    auto operand = [&]() -> int32_t& {
      const uint32_t w = word();
      if (OperandKindOf(w) == kOperandRegister) return w_[w & 0xFFFFu];
      scratch_ = int32_t(w);
      return scratch_;
    };
    while (pc_ + 4 <= size) {
      ++count;
      const uint32_t op = word() & 0xFFFFu;
      switch (op) {
        case 1: { int32_t& d = operand(); d = operand(); break; }
        case 2: { int32_t& d = operand(); d = int32_t(uint32_t(d) + uint32_t(operand())); break; }
        case 3: { int32_t& d = operand(); d = int32_t(uint32_t(d) - uint32_t(operand())); break; }
        case 4: { int32_t& d = operand(); d = int32_t(uint32_t(d) * uint32_t(operand())); break; }
        case 8: { int32_t& d = operand(); d ^= operand(); break; }
        case 16: { int32_t& d = operand(); d = d < operand(); break; }
        case 9: pc_ = labels_[size_t(operand())]; break;
        case 10: {
          const uint32_t label = word();
          if (operand() == 0) pc_ = labels_[label];
          break;
        }
        case 23:
          pc_ += 8;
          return count;
        default:
          std::abort();  // not in the benchmark's loops
      }
    }
    return count;
  }

 private:
  static constexpr uint32_t kCodeBase = 12;
  std::string code_;
  std::vector<uint32_t> labels_;
  uint32_t pc_ = 0;
  int32_t w_[65536] = {};
  int32_t scratch_ = 0;
};

template <typename F>
double Seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double g_arithmeticPerFrame = 0;

// The VM's frames and the switch's, alternately.
void BM_ArithmeticLoop(benchmark::State& state) {
  Loaded script(kArithmetic);
  SwitchVm reference(script.image());
  reference.Frame();  // up to the first wait, as the VM
  double vmSeconds = 0, switchSeconds = 0;
  uint64_t steps = 0;
  for (auto _ : state) {
    uint64_t n = 0;
    switchSeconds += Seconds([&] { n = reference.Frame(); });
    vmSeconds += Seconds([&] { benchmark::DoNotOptimize(AdvScriptRun(script.ctx())); });
    steps += n;
  }
  g_arithmeticPerFrame = double(steps) / double(state.iterations());
  state.counters["vm_Mips"] = double(steps) / vmSeconds / 1e6;
  state.counters["switch_Mips"] = double(steps) / switchSeconds / 1e6;
  state.counters["ratio_to_switch"] = vmSeconds / switchSeconds;
}

void BM_NativeCallLoop(benchmark::State& state) {
  Loaded script(kNative);
  for (auto _ : state) benchmark::DoNotOptimize(AdvScriptRun(script.ctx()));
  // 9 instructions a round, the reset and the wait.
  state.counters["vm_Mips"] =
      benchmark::Counter(double(9 * kRounds + 3) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// gosub/ret with the platform-like sink beside the same loop with traces
// ignored.
void BM_CallLoop(benchmark::State& state) {
  Loaded stored(kCalls, true), ignored(kCalls, false);
  double storedSeconds = 0, ignoredSeconds = 0;
  for (auto _ : state) {
    storedSeconds += Seconds([&] { benchmark::DoNotOptimize(AdvScriptRun(stored.ctx())); });
    ignoredSeconds += Seconds([&] { benchmark::DoNotOptimize(AdvScriptRun(ignored.ctx())); });
  }
  const double steps = double(7 * kRounds + 3) * double(state.iterations());
  state.counters["stored_Mips"] = steps / storedSeconds / 1e6;
  state.counters["ignored_Mips"] = steps / ignoredSeconds / 1e6;
  state.counters["ratio_to_ignored"] = storedSeconds / ignoredSeconds;
}

BENCHMARK(BM_ArithmeticLoop)->MinTime(1.0);
BENCHMARK(BM_NativeCallLoop);
BENCHMARK(BM_CallLoop);

// The arithmetic loop in Lua: the same registers and steps, 64-bit integers
// wrapped to 32 bits where the VM's words wrap. Million loop steps a second
// counted as the VM's instructions; 0 without lua5.4.
double LuaMips(double stepsPerFrame) {
  if (std::system("command -v lua5.4 >/dev/null 2>&1") != 0) return 0;
  const int frames = 3000;
  const std::string program =
      "local w1,w2,w3,w4=0,0,0,1 local t=os.clock() for f=1," + std::to_string(frames) +
      " do w1=0 while true do w1=w1+1 w2=w1 w2=(w2<1000) and 1 or 0 w3=w3~w1 w4=(w4*3)&0xFFFFFFFF"
      " if w2==0 then break end end end io.write(os.clock()-t)";
  FILE* f = popen(("lua5.4 -e '" + program + "'").c_str(), "r");
  if (!f) return 0;
  double seconds = 0;
  const int got = std::fscanf(f, "%lf", &seconds);
  pclose(f);
  return got == 1 && seconds > 0 ? stepsPerFrame * frames / seconds / 1e6 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RunCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  auto counter = [&](const std::string& name, const char* key) {
    auto it = collector.runs.find(name);
    if (it == collector.runs.end()) return 0.0;
    auto c = it->second.counters.find(key);
    return c == it->second.counters.end() ? 0.0 : c->second;
  };
  const double vm = counter("BM_ArithmeticLoop/", "vm_Mips");
  const double lua = g_arithmeticPerFrame > 0 ? LuaMips(g_arithmeticPerFrame) : 0;
  char luaRatio[32] = "(no lua5.4)";
  if (lua > 0 && vm > 0) std::snprintf(luaRatio, sizeof luaRatio, "%.2f", lua / vm);
  // Time ratios: above 1 means the VM takes longer.
  std::printf("ratios: arithmetic loop %.0f M instructions/s, time to switch %.2f, to lua %s; "
              "gosub/ret with the trace sink to traces ignored %.2f\n",
              vm, counter("BM_ArithmeticLoop/", "ratio_to_switch"), luaRatio, counter("BM_CallLoop/", "ratio_to_ignored"));
  return 0;
}
