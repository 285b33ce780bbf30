// Script steps per second of the game-thread step loop: a tight arithmetic
// loop, and a loop of native-command calls. Each benchmark iteration is one
// frame's step: the loop runs 1000 rounds, then waits for the next frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tools/scriptbuild/builder.h"
#include "tests/support/fake_kuv.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/state/script_load.h"
#include "program/engine/vm/vm.h"
#include "program/main/modules.h"

namespace {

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

int NoTrace(int, const char*, const char*, ...) { return 1; }

uint64_t g_steps = 0;
int CountStep() {
  ++g_steps;  // the step loop asks for the skip word (and so the wheel) once per instruction
  return 0;
}

class Loaded {
 public:
  explicit Loaded(const char* source) {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_vm_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    scriptbuild::Image image;
    std::string error;
    if (!scriptbuild::Build(source, &image, &error) || !scriptbuild::WriteImage(image, folder_, &error)) std::abort();
    kuv_.ServeFilesFrom(folder_);
    kuv_.ServeLists();
    kuv_.ServeClock();
    kuv_.table.KuvDebugPrintf = NoTrace;  // the trace sink is not what is measured
    state_.reset(static_cast<GameState*>(std::calloc(1, sizeof(GameState))));
    ctx_ = &state_->ctx;
    if (!AdvScriptLoad(ctx_)) std::abort();
    ctx_->taggedList = kuv_.table.KuvListCreate();
    AdvModulesInstall();
    AdvScriptReset(ctx_);
    // Instructions of one frame's step, counted once.
    AdvScriptRun(ctx_);
    auto wheel = kuv_.table.KuvInputGetWheel;
    kuv_.table.KuvInputGetWheel = CountStep;
    g_steps = 0;
    AdvScriptRun(ctx_);
    stepsPerRun_ = g_steps;
    kuv_.table.KuvInputGetWheel = wheel;
  }
  ~Loaded() {
    AdvTaggedListFreeAll(ctx_);
    kuv_.table.KuvListRelease(ctx_->taggedList);
    AdvScriptImagesRelease(ctx_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  GameContext* ctx() { return ctx_; }
  uint64_t stepsPerRun() const { return stepsPerRun_; }

 private:
  struct Free {
    void operator()(GameState* p) const { std::free(p); }
  };
  FakeKuv kuv_;
  std::string folder_;
  std::unique_ptr<GameState, Free> state_;
  GameContext* ctx_ = nullptr;
  uint64_t stepsPerRun_ = 0;
};

void Run(benchmark::State& state, const char* source) {
  Loaded script(source);
  for (auto _ : state) benchmark::DoNotOptimize(AdvScriptRun(script.ctx()));
  double steps = double(script.stepsPerRun()) * double(state.iterations());
  state.counters["steps/s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
  state.counters["steps/frame"] = double(script.stepsPerRun());
}

void BM_ArithmeticLoop(benchmark::State& state) { Run(state, kArithmetic); }
void BM_NativeCallLoop(benchmark::State& state) { Run(state, kNative); }

BENCHMARK(BM_ArithmeticLoop);
BENCHMARK(BM_NativeCallLoop);

}  // namespace
