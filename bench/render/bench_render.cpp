// Frame time of a typical 1280 x 720 scene (an opaque background, four
// 600 x 700 characters and a 1200 x 250 message window with alpha): on the
// software device with its present into an offscreen window of the same
// size or of 1920 x 1080 (nearest or half-tone), beside the streaming bound
// of the same work measured alternately in the same iterations (12 bytes a
// drawn pixel: source and target read, target written; 4 a cleared pixel;
// the present's frame read and window written), and on the GPU device
// (GL over whatever driver the offscreen video driver finds: Mesa's
// llvmpipe here) beside the software device measured in the same run, with
// the cost of uploading one dirty full-screen texture a frame apart; and the
// read-back of the presented screen on each device beside a memcpy.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include "kuv/render/gl/gl_api.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/run_collector.h"
#include "kuv/render/device.h"
#include "kuv/render/dib/dib_device.h"
#include "kuv/render/gl/gl_device.h"

namespace {

constexpr int kW = 1280, kH = 720;

struct Blit {
  int w, h, x, y;
};
const Blit kScene[] = {{1280, 720, 0, 0},  {600, 700, 0, 20},   {600, 700, 230, 20},
                       {600, 700, 460, 20}, {600, 700, 680, 20}, {1200, 250, 40, 460}};

struct Scene {
  const kuv::RenderDeviceOps& ops;
  void* device = nullptr;
  std::vector<SpriteSurface*> surfaces;
  explicit Scene(const kuv::RenderDeviceOps& o = kuv::DibDeviceOps(), SDL_Window* window = nullptr, int clientW = kW,
                 int clientH = kH)
      : ops(o) {
    kuv::DeviceCreateParams p;
    p.window = window;
    p.virtualWidth = kW;
    p.virtualHeight = kH;
    p.clientWidth = clientW;
    p.clientHeight = clientH;
    device = ops.create(p);
    if (!device) return;
    ops.surfaceTableCreate(device, 16);
    for (size_t i = 0; i < std::size(kScene); ++i) {
      SpriteSurface* s = ops.createSurface(device, kScene[i].w, kScene[i].h);
      int pitch = 0, rows = 0;
      uint32_t* px = ops.lockSurface(device, s, &pitch, &rows);
      for (int k = 0; k < pitch * rows; ++k) {
        // Opaque background; characters with transparent margins and soft
        // edges; a half-transparent window.
        uint32_t a = i == 0 ? 255u : i == 5 ? 160u : static_cast<uint32_t>((k % pitch) * 7 % 256);
        px[k] = (a << 24) | (static_cast<uint32_t>(k * 2654435761u) & 0xFFFFFFu);
      }
      surfaces.push_back(s);
    }
  }
  ~Scene() {
    if (!device) return;
    for (SpriteSurface* s : surfaces) {
      ops.releaseSurface(device, s->slot);
      KuvMemoryFree(s);
    }
    ops.surfaceTableRelease(device);
    ops.release(device);
  }
  void Frame() {
    ops.beginFrame(device);
    for (size_t i = 0; i < surfaces.size(); ++i) {
      SpriteDrawParams p{};
      p.surface = surfaces[i];
      p.x = static_cast<float>(kScene[i].x);
      p.y = static_cast<float>(kScene[i].y);
      p.scaleX = p.scaleY = 1.0f;
      p.srcRight = kScene[i].w;
      p.srcBottom = kScene[i].h;
      p.colour = 0xFFFFFFFF;
      p.renderMode = 1;
      ops.drawSprite(device, p);
    }
  }
};

// The streaming bound of the same frame: the clear written, every blit's
// rows read from the source and the target and written back, and the
// present's frame read and window rows written, at full vector width.
struct StreamBound {
  int outW, outH;
  std::vector<uint32_t> frame = std::vector<uint32_t>(static_cast<size_t>(kW) * kH);
  std::vector<uint32_t> out;
  std::vector<std::vector<uint32_t>> src;
  StreamBound(int w, int h) : outW(w), outH(h), out(static_cast<size_t>(w) * h) {
    for (const Blit& b : kScene) src.emplace_back(static_cast<size_t>(b.w) * b.h, 0x80FFFFFFu);
  }
  static void Fill(uint32_t* d, size_t n, uint32_t v) {
    const __m128i x = _mm_set1_epi32(static_cast<int>(v));
    for (size_t i = 0; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), x);
  }
  static void Merge(uint32_t* d, const uint32_t* s, int n) {  // read both, write one
    for (int i = 0; i + 4 <= n; i += 4) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(a, b));
    }
  }
  void Frame() {
    Fill(frame.data(), frame.size(), 0xFF000000u);
    for (size_t i = 0; i < std::size(kScene); ++i) {
      const Blit& b = kScene[i];
      for (int y = 0; y < b.h; ++y)
        Merge(&frame[static_cast<size_t>(b.y + y) * kW + b.x], &src[i][static_cast<size_t>(y) * b.w], b.w);
    }
    // Each window row from one frame row, each frame row read once.
    for (int y = 0; y < outH; ++y) {
      const uint32_t* row = &frame[static_cast<size_t>(y * kH / outH) * kW];
      uint32_t* o = &out[static_cast<size_t>(y) * outW];
      const bool fresh = y == 0 || (y * kH / outH) != ((y - 1) * kH / outH);
      if (fresh)
        std::memcpy(o, row, static_cast<size_t>(std::min(outW, kW)) * 4);
      else
        Fill(o, static_cast<size_t>(std::min(outW, kW)), 0);
      if (outW > kW) Fill(o + kW, static_cast<size_t>(outW - kW), 0);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
};

template <typename F>
double MsPerCall(F&& f, int reps) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / reps;
}

// An offscreen window whose surface is plain memory, for the present.
struct SurfaceWindow {
  SDL_Window* window = nullptr;
  SurfaceWindow(int w, int h) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("bench", 0, 0, w, h, SDL_WINDOW_HIDDEN);
  }
  ~SurfaceWindow() {
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

// The software frame with its present (argument 0: into 1280 x 720; 1 and
// 2: into 1920 x 1080, nearest or half-tone), the streaming bound's time
// measured alternately, and their ratio.
void BM_SoftwareDeviceFrame(benchmark::State& state) {
  const int outW = state.range(0) ? 1920 : kW, outH = state.range(0) ? 1080 : kH;
  SurfaceWindow win(outW, outH);
  if (!win.window) {
    state.SkipWithError("no window");
    return;
  }
  Scene scene(kuv::DibDeviceOps(), win.window, outW, outH);
  static_cast<kuv::DibDevice*>(scene.device)->modeWord = state.range(0) == 2 ? 1u : 0u;
  StreamBound bound(outW, outH);
  double frameMs = 0, boundMs = 0;
  int rounds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    boundMs += MsPerCall([&] { bound.Frame(); }, 1);
    state.ResumeTiming();
    frameMs += MsPerCall(
        [&] {
          scene.Frame();
          scene.ops.endFrame(scene.device);
        },
        1);
    benchmark::ClobberMemory();
    ++rounds;
  }
  state.counters["frame_ms"] = frameMs / rounds;
  state.counters["bound_ms"] = boundMs / rounds;
  state.counters["ratio_to_bound"] = frameMs / boundMs;
}
BENCHMARK(BM_SoftwareDeviceFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// An offscreen GL window for the GPU device.
struct GlWindow {
  SDL_Window* window = nullptr;
  GlWindow() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    window = SDL_CreateWindow("bench", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  }
  ~GlWindow() {
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

// The GPU frame: clear, the sprites, compose and swap, waited for.
void GpuFrame(Scene& scene, bool dirtyBackground) {
  if (dirtyBackground) scene.ops.unlockSurface(scene.device, scene.surfaces[0]);
  scene.Frame();
  scene.ops.endFrame(scene.device);
  glFinish();
}

// Frame time on the GPU device with and without one dirty full-screen
// texture a frame, and the software device's frame in the same run; the
// ratio is the GPU device's frame to the software device's.
void BM_GpuDeviceFrame(benchmark::State& state) {
  GlWindow gl;
  Scene gpu(kuv::GlDeviceOps(), gl.window);
  if (!gpu.device) {
    state.SkipWithError("no GL 3.3 context");
    return;
  }
  Scene soft;
  for (int i = 0; i < 5; ++i) GpuFrame(gpu, true);  // textures made and uploaded once
  double gpuMs = 0, dirtyMs = 0, softMs = 0;
  int rounds = 0;
  for (auto _ : state) {
    gpuMs += MsPerCall([&] { GpuFrame(gpu, false); }, 1);
    state.PauseTiming();
    dirtyMs += MsPerCall([&] { GpuFrame(gpu, true); }, 1);
    softMs += MsPerCall([&] { soft.Frame(); }, 1);
    benchmark::ClobberMemory();
    state.ResumeTiming();
    ++rounds;
  }
  state.counters["gpu_frame_ms"] = gpuMs / rounds;
  state.counters["software_frame_ms"] = softMs / rounds;
  state.counters["ratio_to_software"] = gpuMs / softMs;
  state.counters["upload_ms"] = (dirtyMs - gpuMs) / rounds;
}
BENCHMARK(BM_GpuDeviceFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1280 x 720 read-back of the presented screen on each device (argument
// 0 software, 1 GPU) after a frame, beside a memcpy of the same bytes
// measured in the same run.
void BM_ScreenReadBack(benchmark::State& state) {
  const bool gpu = state.range(0) != 0;
  GlWindow gl;
  Scene scene(gpu ? kuv::GlDeviceOps() : kuv::DibDeviceOps(), gpu ? gl.window : nullptr);
  if (!scene.device) {
    state.SkipWithError("no device");
    return;
  }
  if (gpu)
    GpuFrame(scene, true);
  else
    scene.Frame();
  std::vector<uint32_t> out(static_cast<size_t>(kW) * kH), src(out.size(), 0x80FFFFFFu);
  double readMs = 0, copyMs = 0;
  int rounds = 0;
  for (auto _ : state) {
    readMs += MsPerCall([&] { scene.ops.readBack(scene.device, out.data(), kW, kH); }, 1);
    state.PauseTiming();
    copyMs += MsPerCall(
        [&] {
          std::memcpy(out.data(), src.data(), out.size() * 4);
          benchmark::ClobberMemory();
        },
        1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(out.data());
    ++rounds;
  }
  state.counters["read_back_ms"] = readMs / rounds;
  state.counters["memcpy_ms"] = copyMs / rounds;
  state.counters["ratio_to_memcpy"] = readMs / copyMs;
}
BENCHMARK(BM_ScreenReadBack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  std::printf("ratios: software frame with present to the streaming bound: 1280x720 %.2f, 1920x1080 nearest %.2f, "
              "half-tone %.2f; GPU frame to software frame %.2f\n",
              counter("BM_SoftwareDeviceFrame/0", "ratio_to_bound"),
              counter("BM_SoftwareDeviceFrame/1", "ratio_to_bound"),
              counter("BM_SoftwareDeviceFrame/2", "ratio_to_bound"),
              counter("BM_GpuDeviceFrame/", "ratio_to_software"));
  return 0;
}
