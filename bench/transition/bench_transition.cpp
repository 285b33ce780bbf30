// Frame time of a typical 1280 x 720 scene (an opaque background, four
// 600 x 700 characters and a 1200 x 250 message window with alpha) with a
// running screen cross-fade, with a mask wipe and with a sprite cross-fade
// of one character, each beside the scene alone measured in the same run,
// on the software device and on the GPU device (GL over the driver the
// offscreen video driver finds: Mesa's llvmpipe here).
#include <benchmark/benchmark.h>
#include "kuv/render/gl/gl_api.h"
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kuv/core/system_core.h"
#include "kuv/image/image.h"
#include "kuv/include/kuv.h"
#include "kuv/render/device.h"
#include "kuv/render/gl/gl_device.h"
#include "kuv/render/render_list.h"

namespace {

constexpr int kW = 1280, kH = 720;

struct Blit {
  int w, h, x, y;
};
const Blit kScene[] = {{1280, 720, 0, 0},   {600, 700, 0, 20},   {600, 700, 230, 20},
                       {600, 700, 460, 20}, {600, 700, 680, 20}, {1200, 250, 40, 460}};

enum Mode { kScreenFade = 1, kMaskWipe = 2, kSpriteFade = 3 };

// A headless platform on one device with the scene's sprites and a folder
// holding the mask of kind 10.
struct Platform {
  KuvHandle list = 0;
  std::vector<KuvHandle> sprites;
  std::string folder;
  bool gpu;
  explicit Platform(bool onGpu) : gpu(onGpu) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    StartupParams p;
    KuvDefaultCreate(&p);
    p.startCallback = [] { return 1; };
    p.flags = gpu ? (p.flags | 8u) : (p.flags & ~8u);
    if (KuvInit(&p) != 1) return;
    list = KuvRenderInit();
    KuvRenderSetActive(list);
    for (size_t i = 0; i < std::size(kScene); ++i) {
      const Blit& b = kScene[i];
      std::vector<uint32_t> px(static_cast<size_t>(b.w) * b.h);
      for (size_t k = 0; k < px.size(); ++k) {
        const uint32_t a = i == 0 ? 255u : i == 5 ? 160u : static_cast<uint32_t>((k % b.w) * 7 % 256);
        px[k] = (a << 24) | (static_cast<uint32_t>(k * 2654435761u) & 0xFFFFFFu);
      }
      KuvHandle s = KuvSpriteCreate(list, b.w, b.h, 1000 - static_cast<int>(i));
      KuvSpriteSetBuffer(s, px.data(), b.w, b.h);
      KuvSpriteSetPos(s, static_cast<float>(b.x), static_cast<float>(b.y), 0);
      KuvSpriteViewCtrl(s, 1);
      sprites.push_back(s);
    }
    char pattern[] = "/tmp/kuv_bench_transition_XXXXXX";
    if (mkdtemp(pattern)) folder = pattern;
    std::vector<uint32_t> mask(static_cast<size_t>(kW) * kH);
    for (size_t k = 0; k < mask.size(); ++k) mask[k] = 0xFF000000u | static_cast<uint32_t>((k % kW) * 255 / kW);
    std::string png;
    kuv::PngEncode(kuv::PixelView{mask.data(), kW, kH, kW}, true, &png);
    std::ofstream(folder + "/Mask00.png", std::ios::binary).write(png.data(), static_cast<std::streamsize>(png.size()));
    KuvSystemPathSet(folder.c_str());
  }
  ~Platform() {
    for (KuvHandle s : sprites) KuvSpriteRelease(list, s);
    KuvRenderSetActive(0);
    KuvRenderUninit(list);
    KuvUninit();
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
  // One frame drawn and presented, waited for on the GPU.
  void Frame() {
    KuvUpdateTime();
    kuv::RenderFrame();
    if (!gpu) return;
    KuvRenderLockEnter();
    if (kuv::GlBind(static_cast<kuv::GlDevice*>(KuvGetCore()))) glFinish();
    KuvRenderLockLeave();
  }
};

double FrameMs(Platform& p) {
  const auto t0 = std::chrono::steady_clock::now();
  p.Frame();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The scene alone and with the transition, frame by frame in turns (a
// screen transition is started once and its first frame left out; in the
// frames of the scene alone its running word is off); the ratio of their
// mean frame times.
void BM_TransitionFrame(benchmark::State& state) {
  const bool gpu = state.range(0) != 0;
  const Mode mode = static_cast<Mode>(state.range(1));
  Platform p(gpu);
  if (!p.list) {
    state.SkipWithError("no platform on this device");
    return;
  }
  kuv::TransitionState& t = kuv::Core()->transition;
  KuvHandle handle = KuvSpriteCreateTransitionHandle();
  if (mode != kSpriteFade) KuvEffectEx(mode == kScreenFade ? 1 : 10, 100000000, 0, 0);
  p.Frame();
  double alone = 0, with = 0;
  int rounds = 0;
  bool ran = true;
  for (auto _ : state) {
    if (mode == kSpriteFade) {
      alone += FrameMs(p);
      state.PauseTiming();
      KuvHandle outgoing = KuvSpriteCreate(p.list, 600, 700, 990);
      KuvSpritePaint(outgoing, nullptr, 0xFF4080C0);
      KuvSpriteSetPos(outgoing, 230, 20, 0);
      KuvSpriteViewCtrl(outgoing, 1);
      KuvSpriteSetTransition(p.list, p.sprites[2], outgoing, 1, KuvtimeGetTime(), 100000000, handle);
      state.ResumeTiming();
      with += FrameMs(p);
      ran = ran && KuvSpriteGetTransitionState(handle) == 1;
      KuvSpriteCancelTransition(handle);  // releases the outgoing sprite
    } else {
      t.running.store(0);
      alone += FrameMs(p);
      t.running.store(1);
      with += FrameMs(p);
      ran = ran && t.callback != nullptr;
    }
    ++rounds;
  }
  if (!ran) state.SkipWithError("the transition did not run");
  KuvSpriteReleaseTransitionHandle(handle);
  state.counters["scene_ms"] = alone / rounds;
  state.counters["with_ms"] = with / rounds;
  state.counters["ratio_to_scene"] = with / alone;
}

void Args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"gpu", "mode"});
  for (int gpu : {0, 1})
    for (int mode : {kScreenFade, kMaskWipe, kSpriteFade}) b->Args({gpu, mode});
  b->Unit(benchmark::kMillisecond)->Iterations(30);
}
BENCHMARK(BM_TransitionFrame)->Apply(Args);

}  // namespace

BENCHMARK_MAIN();
