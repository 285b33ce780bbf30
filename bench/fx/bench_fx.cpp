// Frame time of a typical 1280 x 720 scene (an opaque background, four
// 600 x 700 characters and a 1200 x 250 message window with alpha) with a
// running screen raster, and with a raster on one character, each beside
// the scene alone measured in turns in the same run, on the software device
// and on the GPU device (GL over the driver the offscreen video driver
// finds: Mesa's llvmpipe here).
#include <benchmark/benchmark.h>
#include "kuv/render/gl/gl_api.h"
#include <stdlib.h>

#include <chrono>
#include <vector>

#include "kuv/include/kuv.h"
#include "kuv/render/fx/fx.h"
#include "kuv/render/gl/gl_device.h"
#include "kuv/render/render_list.h"

namespace {

struct Blit {
  int w, h, x, y;
};
const Blit kScene[] = {{1280, 720, 0, 0},   {600, 700, 0, 20},   {600, 700, 230, 20},
                       {600, 700, 460, 20}, {600, 700, 680, 20}, {1200, 250, 40, 460}};

enum Mode { kScreenRaster = 1, kSpriteRaster = 2 };

struct Platform {
  KuvHandle list = 0;
  std::vector<KuvHandle> sprites;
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
  }
  ~Platform() {
    uint32_t screen = 0;
    KuvReleaseFxEffect(&screen, kuv::kFxScreenFlag);
    for (KuvHandle s : sprites) KuvSpriteRelease(list, s);
    KuvRenderSetActive(0);
    KuvRenderUninit(list);
    KuvUninit();
  }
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

// The effect runs throughout; in the frames of the scene alone the
// transitions switch is off, so the effect draws nothing (the sprite plain).
void BM_FxFrame(benchmark::State& state) {
  const bool gpu = state.range(0) != 0;
  const Mode mode = static_cast<Mode>(state.range(1));
  Platform p(gpu);
  if (!p.list) {
    state.SkipWithError("no platform on this device");
    return;
  }
  const kuv::FxRasterInput in{2000, 0.3f, 0.2f};
  uint32_t priority = 10;
  const int ok = mode == kScreenRaster ? KuvSetFxEffect(&priority, kuv::kFxScreenFlag | kuv::kFxRaster, 1, 0, &in)
                                       : KuvSpriteSetFxEffect(p.sprites[2], kuv::kFxRaster, 1, 0, &in);
  if (!ok) {
    state.SkipWithError("the effect did not start");
    return;
  }
  p.Frame();
  double alone = 0, with = 0;
  int rounds = 0;
  for (auto _ : state) {
    KuvEffectEnable(0);
    alone += FrameMs(p);
    KuvEffectEnable(1);
    with += FrameMs(p);
    ++rounds;
  }
  state.counters["scene_ms"] = alone / rounds;
  state.counters["with_ms"] = with / rounds;
  state.counters["ratio_to_scene"] = with / alone;
}

void Args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"gpu", "mode"});
  for (int gpu : {0, 1})
    for (int mode : {kScreenRaster, kSpriteRaster}) b->Args({gpu, mode});
  b->Unit(benchmark::kMillisecond)->Iterations(30);
}
BENCHMARK(BM_FxFrame)->Apply(Args);

}  // namespace

BENCHMARK_MAIN();
