/*
 * Implements the render device's operation table on OpenGL. Drawing goes into an off-screen square
 * render target: BeginFrame binds the context, rebuilds what is out of date and clears the target,
 * and EndFrame draws that target's texture into the window, paints the dialogs over it and swaps.
 * Changes of size or mode only store values and raise a rebuild flag, so they need no GL context;
 * the next BeginFrame does the GL work. The context is current on one thread at a time, claimed by
 * GlBind and given up by GlUnbind, which also runs when the render lock is released.
 */
#include "kuv/render/gl/gl_device.h"
#include "kuv/render/gl/gl_fx.h"

#include <SDL.h>
#include "kuv/render/gl/gl_api.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "host/clock.h"
#include "host/msgbox.h"
#include "host/sjis.h"
#include "host/thread.h"
#include "kuv/core/debug/debugger.h"
#include "kuv/core/system_core.h"
#include "kuv/core/test_seams.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/dialog/overlay.h"
#include "kuv/render/pixel/cpu.h"
#include "kuv/render/render_list.h"

namespace kuv {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// The device whose context the render lock's release hook unbinds.
std::atomic<GlDevice*> g_device{nullptr};

// Free texture memory as the driver reports it (KiB), -1 when it does not.
std::atomic<int64_t> g_driverFreeKb{-1};
// Which extension reports free texture memory. Create picks it once from the context's extensions,
// and QueryFreeMemory does nothing for kNone.
enum class MemoryQuery { kNone, kNvx, kAti };
MemoryQuery g_memoryQuery = MemoryQuery::kNone;

GlDevice* Dev(void* device) { return static_cast<GlDevice*>(device); }

void InitBox(const char* text) {
  host::ShowMessageBox(host::Utf8ToSjis(text), host::Utf8ToSjis("初期化エラー"), host::kMbOk | host::kMbIconWarning);
}

// Gives up the context along with the render lock, so that the next thread to take the lock can
// claim it with GlBind. GlUnbind ignores a thread that does not hold it.
void OnRenderLockRelease() {
  if (GlDevice* d = g_device.load()) GlUnbind(d);
}

// The smallest power of two not below v: 800 gives 1024, 1024 stays, and zero or less gives 1. The
// loop stops at 1 << 30, as a further shift would overflow an int.
int NextPow2(int v) {
  int p = 1;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

// A failed step's line with the GL error.
void DebuggerHex(const char* format) {
  // The format must hold exactly one unsigned conversion. Reading the error also clears it, so a
  // later check does not see it again.
  char line[96];
  std::snprintf(line, sizeof line, format, static_cast<unsigned>(glGetError()));
  DebuggerWrite(line);
}

// Resetting the struct zeroes the names, so a second call does nothing. It needs the context bound
// if either name is set.
void DeleteTarget(GlTarget& t) {
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.texture) glDeleteTextures(1, &t.texture);
  t = GlTarget{};
}

// Makes a square texture with a framebuffer around it, replacing what t held. On failure the names
// stay in t, so the next MakeTarget or DeleteTarget frees them.
bool MakeTarget(GlTarget& t, int side) {
  DeleteTarget(t);
  glGenTextures(1, &t.texture);
  glBindTexture(GL_TEXTURE_2D, t.texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // BGRA with the reversed packed type means a pixel is one 32-bit word, 0xAARRGGBB. The null
  // pointer allocates storage without filling it, so the contents are undefined until something is
  // drawn or cleared.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
  // The error check catches a failed allocation, but also an error left pending by an earlier
  // call. When the framebuffer is incomplete the error is not read here and is left for
  // DebuggerHex to print.
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  t.width = t.height = side;
  return ok;
}

// Render target, temporary target and the two effect targets for the
// current sizes; a failure writes its step and gives false.
bool MakeTargets(GlDevice* d) {
  const int side = GlRenderTargetSide(d->virtualWidth, d->virtualHeight, d->pow != 0);
  // A side above the driver's limit fails before MakeTarget runs, so the previous target is not
  // deleted in that case.
  if (side > d->maxTexture || !MakeTarget(d->render, side)) {
    DebuggerHex("CreateRenderTarget : %X");
    return false;
  }
  const int temp = GlTempTargetSide(d->virtualWidth, d->virtualHeight);
  if (temp > d->maxTexture || !MakeTarget(d->temp, temp)) {
    DebuggerHex("CreateTempRenderTarget : %X");
    return false;
  }
  for (GlTarget& e : d->effect)
    if (!MakeTarget(e, side)) {
      DebuggerHex("CreateEffectTarget : %X");
      return false;
    }
  return true;
}

// Keeps the bicubic program only while filter 3 is selected. If it cannot be made the program
// stays 0, and Compose then uses the plain program with nearest sampling.
void LoadBicubic(GlDevice* d) {
  if (d->bicubicProgram) glDeleteProgram(d->bicubicProgram);
  d->bicubicProgram = 0;
  if (d->filter != 3) return;
  if (!FailureInjected(test::FailPoint::BicubicEffect)) d->bicubicProgram = GlBicubicProgram();
  if (!d->bicubicProgram) {
    DebuggerWrite("Load Library Error : FX.dll \n");
    return;
  }
  d->bicubicTexSize = glGetUniformLocation(d->bicubicProgram, "TexSize");
  d->bicubicTexDiffU = glGetUniformLocation(d->bicubicProgram, "TexDiffU");
}

void ComputeAspect(GlDevice* d) {
  // monitorRect holds left, top, right and bottom, so the differences are the monitor's width and
  // height.
  AspectRectCompute(d->windowed != 0, d->clientWidth, d->clientHeight, d->virtualWidth, d->virtualHeight,
                    d->aspectMode, d->monitorRect[2] - d->monitorRect[0], d->monitorRect[3] - d->monitorRect[1],
                    d->aspectRect);
}

// The windowed filter: point when the window shows the virtual screen 1:1,
// linear when a filter above point was asked for, else as it was.
void SelectPresentation(GlDevice* d) {
  // The 1:1 case is tested first, so a window of exactly the virtual size gets point sampling even
  // when filter 2 or 3 was asked for.
  if (d->clientWidth == d->virtualWidth && d->clientHeight == d->virtualHeight)
    d->windowedFilter = 1;
  else if (d->filter > 1)
    d->windowedFilter = 2;
}

// Stores position and size, not two corners as monitorRect does. Without a window all four are 0.
void ReadWindowRect(GlDevice* d) {
  int x = 0, y = 0, w = 0, h = 0;
  if (d->window) {
    SDL_GetWindowPosition(d->window, &x, &y);
    SDL_GetWindowSize(d->window, &w, &h);
  }
  d->windowRect[0] = x;
  d->windowRect[1] = y;
  d->windowRect[2] = w;
  d->windowRect[3] = h;
}

// The sizes are stored here; the next begin frame (on the GL thread)
// rebuilds what depends on them.
int Reset(GlDevice* d) {
  // Makes no GL call, so the calling thread need not hold the context.
  DebuggerWrite("Reset -> start : Kuv3DDeviceReset\n");
  d->rebuild.store(true);
  DebuggerWrite("Reset -> end : Kuv3DDeviceReset\n");
  d->lost = 0;
  ComputeAspect(d);
  // GlComposeQuad divides by the target's sides, so 1 stands in while there is no target. Rebuild
  // computes the quad again once the new sides are known.
  GlComposeQuad(d->composeQuad, d->aspectRect, d->render.width ? d->render.width : 1,
                d->render.height ? d->render.height : 1, d->virtualWidth, d->virtualHeight);
  // The only result; SwitchMode reads 4 as success.
  return 4;
}

void Rebuild(GlDevice* d) {
  // The flag is cleared before the work starts, so a request that arrives during the rebuild stays
  // set for the next frame.
  if (!d->rebuild.exchange(false)) return;
  // Targets that cannot be made now are tried again at the next frame.
  d->lost = MakeTargets(d) ? 0 : 1;
  if (d->lost) d->rebuild.store(true);
  LoadBicubic(d);
  if (!d->lost) FxShaderCreate(d);  // the mesh follows the target's size
  ComputeAspect(d);
  GlComposeQuad(d->composeQuad, d->aspectRect, d->render.width, d->render.height, d->virtualWidth, d->virtualHeight);
}

void QueryFreeMemory() {
  // Four values, because the ATI query writes four; only the first is used. It starts at -1, so a
  // driver that writes nothing counts as giving no figure.
  GLint kb[4] = {-1, 0, 0, 0};
  if (g_memoryQuery == MemoryQuery::kNvx)
    glGetIntegerv(0x9049, kb);  // GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX
  else if (g_memoryQuery == MemoryQuery::kAti)
    glGetIntegerv(0x87FC, kb);  // TEXTURE_FREE_MEMORY_ATI
  else
    return;
  g_driverFreeKb.store(kb[0]);
}

// Builds a complete device or returns null, leaving nothing behind on failure. The context is
// current on this thread throughout and is given up just before a successful return.
void* Create(const DeviceCreateParams& params) {
  if (params.virtualWidth <= 0 || params.virtualHeight <= 0) return nullptr;
  auto* d = new (std::nothrow) GlDevice;
  if (!d) {
    InitBox("Memory Allocation Error");
    return nullptr;
  }
  ProcessorDetect();
  DeviceTakeParams(*d, params);
  d->filter = params.filter;
  d->secondFilter = params.secondFilter;
  ReadWindowRect(d);
  ComputeAspect(d);
  SelectPresentation(d);

  if (d->window && !FailureInjected(test::FailPoint::GlContext)) d->context = SDL_GL_CreateContext(d->window);
  // The version counts 3.3 as 33. It is asked only once a context exists, since it describes the
  // current one.
  if (!d->context || kuv::gl::Version() < 33) {
    InitBox("IDirect3DDevice9のインターフェイスの取得に失敗。");
    if (d->context) SDL_GL_DeleteContext(d->context);
    // g_device and the release hook are not set yet and no GL objects exist, so deleting the
    // context and the struct is enough here.
    delete d;
    return nullptr;
  }
  // SDL makes a new context current on the creating thread, so the owner is recorded directly
  // instead of through GlBind.
  d->boundThread.store(host::CurrentThreadId());
  // Bit 1 of modeWord turns on waiting for vertical sync.
  SDL_GL_SetSwapInterval((d->modeWord & 2u) ? 1 : 0);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &d->maxTexture);
  g_memoryQuery = kuv::gl::HasExtension("GL_NVX_gpu_memory_info") ? MemoryQuery::kNvx
                  : kuv::gl::HasExtension("GL_ATI_meminfo")        ? MemoryQuery::kAti
                                                                    : MemoryQuery::kNone;
  QueryFreeMemory();

  // The camera: from (0, 0, -5) towards the origin; the device's own
  // perspective numbers are kept beside it.
  d->fov = kPi / 4;
  d->aspect = 1.0f;
  d->nearZ = 0.1f;
  d->farZ = 100.0f;
  // With these numbers ys is about 2.414 and zs about 1.001. A point at z = 0.1 gets depth 0 and
  // one at z = 100 gets depth 1 after the division by w, which the 1 in the third row sets to z.
  const float ys = 1.0f / std::tan(d->fov / 2), zs = d->farZ / (d->farZ - d->nearZ);
  d->projection = Matrix4{{{ys / d->aspect, 0, 0, 0}, {0, ys, 0, 0}, {0, 0, zs, 1}, {0, 0, -d->nearZ * zs, 0}}};
  MatrixSetCamera(d, d->eye, d->at, d->up);

  d->spriteProgram = GlSpriteProgram();
  d->composeProgram = GlComposeProgram();
  bool ok = d->spriteProgram && d->composeProgram;
  if (ok) {
    d->spriteWvp = glGetUniformLocation(d->spriteProgram, "uWvp");
    d->spriteMode11 = glGetUniformLocation(d->spriteProgram, "uMode11");
    // Sprite quads: position, colour bytes, uv (24 bytes a vertex); the
    // compose quad: position, uv.
    glGenVertexArrays(1, &d->vao);
    glGenBuffers(1, &d->vbo);
    glBindVertexArray(d->vao);
    // Each pointer call below records the buffer bound at that moment in the current vertex array,
    // so both binds must come first.
    glBindBuffer(GL_ARRAY_BUFFER, d->vbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    // The colour bytes start after three floats, at 12, and are normalised from 0..255 to 0..1;
    // the uv follows at 16.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(16));
    glGenVertexArrays(1, &d->composeVao);
    glGenBuffers(1, &d->composeVbo);
    glBindVertexArray(d->composeVao);
    glBindBuffer(GL_ARRAY_BUFFER, d->composeVbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    glBindVertexArray(0);
    // A failure here shows no message box, only the debugger line from MakeTargets.
    ok = MakeTargets(d);
  } else {
    InitBox("デバイスの状態設定に失敗。");
  }
  if (ok) {
    LoadBicubic(d);
    FxShaderCreate(d);
    GlComposeQuad(d->composeQuad, d->aspectRect, d->render.width, d->render.height, d->virtualWidth,
                  d->virtualHeight);
    // The targets have no depth buffer, so drawing order alone decides what covers what; culling
    // is off, so mirrored quads are still drawn.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, d->render.fbo);
    glViewport(0, 0, d->render.width, d->render.height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  // Stored before the failure check, because Release takes the pointer out again.
  g_device.store(d);
  if (!ok) {
    // Release copes with a half-built device: it skips names that are 0, and the context is still
    // bound on this thread.
    GlDeviceOps().release(d);
    return nullptr;
  }
  SetRenderLockReleaseHook(OnRenderLockRelease);
  // The window's own clear fill would take the window surface of a GL window.
  display::SetDevicePresents(true);
  // Left bound, the context would stay this thread's and GlBind would fail on any other.
  GlUnbind(d);
  return d;
}

void Release(void* device) {
  GlDevice* d = Dev(device);
  if (!d) return;
  // Removed first, so that a later release of the render lock does not reach a device that is
  // being destroyed.
  SetRenderLockReleaseHook(nullptr);
  // An abandoned thread that still holds the context keeps it: nothing is
  // deleted through a context current elsewhere.
  if (GlBind(d)) {
    GlDeleteQueued(d);
    if (d->slots)
      for (int i = 0; i < d->capacity; ++i)
        if (d->slots[i].texture) glDeleteTextures(1, &d->slots[i].texture);
    DeleteTarget(d->render);
    DeleteTarget(d->temp);
    for (GlTarget& e : d->effect) DeleteTarget(e);
    if (d->spriteProgram) glDeleteProgram(d->spriteProgram);
    if (d->composeProgram) glDeleteProgram(d->composeProgram);
    if (d->bicubicProgram) glDeleteProgram(d->bicubicProgram);
    if (d->crossFadeProgram) glDeleteProgram(d->crossFadeProgram);
    FxShaderRelease(d);
    if (d->vbo) glDeleteBuffers(1, &d->vbo);
    if (d->vao) glDeleteVertexArrays(1, &d->vao);
    if (d->composeVbo) glDeleteBuffers(1, &d->composeVbo);
    if (d->composeVao) glDeleteVertexArrays(1, &d->composeVao);
    GlUnbind(d);
    // Comes after the deletes above, which need the context current, and after the unbind.
    SDL_GL_DeleteContext(d->context);
  }
  // Cleared only if it still names this device, so another device stored since then is left in
  // place.
  GlDevice* expected = d;
  g_device.compare_exchange_strong(expected, nullptr);
  delete d->fx;  // left by a context held elsewhere
  delete d;
}

// Returns 1 when the target is ready to draw into and 0 when the frame has to be skipped.
int BeginFrame(void* device) {
  GlDevice* d = Dev(device);
  // A context held by a thread that was given up on cannot be bound: the
  // frame is skipped rather than drawn with no context.
  if (!GlBind(d)) return 0;
  GlDeleteQueued(d);
  // Must come before render.fbo is tested or bound, since it may replace the targets.
  Rebuild(d);
  if (d->lost || !d->render.fbo) return 0;
  QueryFreeMemory();
  SystemCore* core = Core();
  const uint32_t clear = core ? core->clearColour : kClearColour;
  glBindFramebuffer(GL_FRAMEBUFFER, d->render.fbo);
  glViewport(0, 0, d->render.width, d->render.height);
  // The clear colour is 0xAARRGGBB: 0xFF336699 gives red 0x33 / 255 = 0.2, green 0.4, blue 0.6 and
  // alpha 1.
  glClearColor(static_cast<float>((clear >> 16) & 0xFF) / 255.0f, static_cast<float>((clear >> 8) & 0xFF) / 255.0f,
               static_cast<float>(clear & 0xFF) / 255.0f, static_cast<float>(clear >> 24) / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glActiveTexture(GL_TEXTURE0);
  GlBlendStates(1);
  return 1;
}

// Draws the render target's texture into the window's framebuffer. The quad is kept in window
// units, so it is scaled to the drawable's pixels and then turned into clip coordinates.
void Compose(GlDevice* d) {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(d->window, &ww, &wh);
  SDL_GL_GetDrawableSize(d->window, &dw, &dh);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, dw, dh);
  glDisable(GL_BLEND);
  GLint filter = GL_NEAREST;
  GLuint program = d->composeProgram;
  if (d->windowed) {
    if (d->windowedFilter == 2) filter = GL_LINEAR;
  } else {
    // In full screen the aspect rectangle may leave bars, and this clear keeps them black.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    switch (d->filter) {
      case 0:
      case 1: break;
      case 2: filter = GL_LINEAR; break;
      case 3:
        if (d->bicubicProgram) program = d->bicubicProgram;
        break;
      // Any other filter value draws nothing, so the screen stays black.
      default: program = 0; break;
    }
  }
  if (program && ww > 0 && wh > 0) {
    // Window pixels (HiDPI: scaled to the drawable) into clip units, top down.
    const float sx = static_cast<float>(dw) / static_cast<float>(ww), sy = static_cast<float>(dh) / static_cast<float>(wh);
    float v[4][4];
    for (int i = 0; i < 4; ++i) {
      // With an 800-wide window on a 1600-wide drawable sx is 2, so x = 400 gives 400 * 2 / 1600 *
      // 2 - 1 = 0, the centre. The y line is flipped because window rows count down and clip space
      // counts up: y = 0 gives 1, the top.
      v[i][0] = d->composeQuad[i][0] * sx / static_cast<float>(dw) * 2.0f - 1.0f;
      v[i][1] = 1.0f - d->composeQuad[i][1] * sy / static_cast<float>(dh) * 2.0f;
      v[i][2] = d->composeQuad[i][2];
      v[i][3] = d->composeQuad[i][3];
    }
    glUseProgram(program);
    if (program == d->bicubicProgram) {
      const float rw = static_cast<float>(d->render.width), rh = static_cast<float>(d->render.height);
      glUniform4f(d->bicubicTexSize, rw, rh, 0, 0);
      glUniform4f(d->bicubicTexDiffU, 2.0f / rw, 0, 0, 0);
      filter = GL_NEAREST;
    }
    glBindTexture(GL_TEXTURE_2D, d->render.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glBindVertexArray(d->composeVao);
    glBindBuffer(GL_ARRAY_BUFFER, d->composeVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    // Filters belong to the texture, so nearest, as MakeTarget set it, is put back for later
    // passes that read this target.
    glBindTexture(GL_TEXTURE_2D, d->render.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
}

// Returns 0 whether or not the frame was shown, so the result says nothing about success. The
// context is left bound here; the render lock's hook gives it up.
int EndFrame(void* device) {
  GlDevice* d = Dev(device);
  if (!GlBind(d)) return 0;
  if (d->window) {
    Compose(d);
    // The game's dialogs over the frame.
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(d->window, &ww, &wh);
    SDL_GL_GetDrawableSize(d->window, &dw, &dh);
    dialog::OverlayPaintGl(ww, wh, dw, dh);
    SDL_GL_SwapWindow(d->window);
  }
  return 0;
}

int SetAspectRect(void* device, int mode) {
  GlDevice* d = Dev(device);
  // The live client size is taken first, so the rectangle fits the window as it is now and not as
  // it was at the last Resize.
  if (SystemCore* core = Core()) {
    d->clientWidth = core->live.width;
    d->clientHeight = core->live.height;
  }
  // On a false result the compose quad is left as it was.
  if (!AspectRectUpdate(d->windowed != 0, d->clientWidth, d->clientHeight, d->virtualWidth, d->virtualHeight,
                        d->monitorRect, mode, &d->aspectMode, d->aspectRect))
    return 0;
  GlComposeQuad(d->composeQuad, d->aspectRect, d->render.width, d->render.height, d->virtualWidth, d->virtualHeight);
  return 1;
}

// GL loses no device: the context stays usable whatever the window does.
int Restore(void*) {
  DebuggerWrite("Reset -> start : Kuv3DDeviceRestore\n");
  DebuggerWrite("Reset -> not lost\n");
  DebuggerWrite("Reset -> end : Kuv3DDeviceRestore\n");
  return 0;
}

int NeedsRestore(void*) { return 0; }

// Only a switch to full screen refreshes the monitor and window rectangles; a null monitorRect
// keeps the stored one. The windowed flag is set first because Reset computes the aspect rectangle
// from it.
int SwitchMode(void* device, int fullScreen, const int32_t monitorRect[4]) {
  GlDevice* d = Dev(device);
  d->windowed = fullScreen ? 0 : 1;
  if (fullScreen) {
    if (monitorRect) std::memcpy(d->monitorRect, monitorRect, sizeof d->monitorRect);
    ReadWindowRect(d);
  }
  SelectPresentation(d);
  return Reset(d) == 4 ? 1 : 0;
}

// The targets follow the virtual size, not the client size, but the rebuild that Reset requests
// remakes them anyway.
void Resize(void* device, int width, int height) {
  GlDevice* d = Dev(device);
  d->clientWidth = width;
  d->clientHeight = height;
  SelectPresentation(d);
  Reset(d);
}

void AspectRect(void* device, int32_t out[4]) {
  // Recomputes with the current mode before copying, so the caller gets a rectangle for the live
  // window size. This also updates the compose quad.
  SetAspectRect(device, Dev(device)->aspectMode);
  std::memcpy(out, Dev(device)->aspectRect, sizeof Dev(device)->aspectRect);
}

void SetPow(void* device, int flag) {
  GlDevice* d = Dev(device);
  d->pow = flag;
  // The new side takes effect at the next BeginFrame, where the targets and the compose quad are
  // remade together.
  d->rebuild.store(true);
}

void Geometry(void* device, DeviceGeometry* out) { DeviceGeometryOf(*Dev(device), out); }

int GetCamera(void* device, float from[3], float at[3], float up[3]) {
  const GlDevice* d = Dev(device);
  if (!d) return 0;
  const Vec3* v[3] = {&d->eye, &d->at, &d->up};
  float* out[3] = {from, at, up};
  for (int i = 0; i < 3; ++i) {
    out[i][0] = v[i]->x;
    out[i][1] = v[i]->y;
    out[i][2] = v[i]->z;
  }
  return 1;
}

int SetCamera(void* device, const float from[3], const float at[3], const float up[3]) {
  return MatrixSetCamera(Dev(device), {from[0], from[1], from[2]}, {at[0], at[1], at[2]}, {up[0], up[1], up[2]});
}

int TargetActive(void* device) { return Dev(device)->tempActive.load(); }

// The driver's figure when it gives one, else the system's available memory.
uint64_t TextureMemory(void*) {
  const int64_t kb = g_driverFreeKb.load();
  // KiB to bytes. A negative figure means the driver gave none, and /proc/meminfo is read instead;
  // if that fails too the result is 0.
  if (kb >= 0) return static_cast<uint64_t>(kb) << 10;
  uint64_t available = 0;
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[128];
    unsigned long long v = 0;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "MemAvailable: %llu kB", &v) == 1) {
        available = static_cast<uint64_t>(v) << 10;
        break;
      }
    std::fclose(f);
  }
  return available;
}

// Any texture size up to the driver's limit; no power-of-two rule.
void Caps(void* device, KuvDeviceCaps* out) {
  out->maxTextureWidth = out->maxTextureHeight = Dev(device)->maxTexture;
  out->pow2Only = 0;
}

// Designated initialisers must follow the order in which the struct declares its members, so a new
// entry goes in at its declared place.
const RenderDeviceOps kOps = {
    .create = Create,
    .release = Release,
    .surfaceTableCreate = GlTableCreate,
    .surfaceTableRelease = GlTableRelease,
    .createSurface = GlCreateSurface,
    .loadSurface = GlLoadSurface,
    .releaseSurface = GlReleaseSurface,
    .lockSurface = GlLockSurface,
    .unlockSurface = GlUnlockSurface,
    .peekSurface = GlPeekSurface,
    .drawSprite = GlDrawSprite,
    .beginFrame = BeginFrame,
    .endFrame = EndFrame,
    .setAspectRect = SetAspectRect,
    .restore = Restore,
    .readBack = GlReadBack,
    .readBackTemp = GlReadBackTemp,
    .remakeSurface = GlRemakeSurface,
    .needsRestore = NeedsRestore,
    .switchMode = SwitchMode,
    .resize = Resize,
    .aspectRect = AspectRect,
    .setPow = SetPow,
    .targetBegin = GlTargetBegin,
    .targetStates = GlTargetStates,
    .targetEnd = GlTargetEnd,
    .targetActive = TargetActive,
    .textureMemory = TextureMemory,
    .geometry = Geometry,
    .getCamera = GetCamera,
    .setCamera = SetCamera,
    .caps = Caps,
    .drawCrossFade = GlDrawCrossFade,
    .presentPicture = GlPresentPictureOp,
};

}  // namespace

const RenderDeviceOps& GlDeviceOps() { return kOps; }

// Claims the context for the calling thread, or returns true at once if it already has it. It does
// not wait: while another thread is the owner it returns false, and the caller must make no GL
// call. An owner of 0 means the context is free.
bool GlBind(GlDevice* d) {
  const uint32_t me = host::CurrentThreadId();
  uint32_t expected = 0;
  if (d->boundThread.load() == me) return true;
  if (!d->boundThread.compare_exchange_strong(expected, me)) return false;
  if (SDL_GL_MakeCurrent(d->window, d->context) != 0) {
    // The claim is undone, or the context would look taken with no thread able to use it.
    d->boundThread.store(0);
    return false;
  }
  return true;
}

void GlUnbind(GlDevice* d) {
  if (d->boundThread.load() != host::CurrentThreadId()) return;
  // The context has to leave this thread before the owner is cleared; in the other order another
  // thread could claim it while it is still current here.
  SDL_GL_MakeCurrent(d->window, nullptr);
  d->boundThread.store(0);
}

// The side of a square that holds the virtual screen: 800 x 600 gives 800, or 1024 with pow.
int GlRenderTargetSide(int vw, int vh, bool pow) {
  if (pow) {
    vw = NextPow2(vw);
    vh = NextPow2(vh);
  }
  return std::max(vw, vh);
}

// The table is matched on the larger side and goes above the next power of two for some sizes:
// 1024 gives 2048, and 1920 gives 2560. A side not listed is rounded up, so 640 gives 1024.
int GlTempTargetSide(int vw, int vh) {
  const int side = std::max(vw, vh);
  static constexpr int kTable[][2] = {{800, 1024},  {1024, 2048}, {1280, 2048}, {1440, 2048},
                                      {1680, 2048}, {1920, 2560}, {2048, 2560}, {2560, 3840}};
  for (const auto& e : kTable)
    if (e[0] == side) return e[1];
  return NextPow2(side);
}

// Pairs the corners of the output rectangle r with the uv of the virtual screen centred in the
// target. For 800 x 600 in an 800 x 800 target u runs from 0 to 1 and v from 100 / 800 = 0.125 to
// 0.875. The corners go round from the top left, as the triangle fan in Compose needs.
void GlComposeQuad(float q[4][4], const int32_t r[4], int rw, int rh, int vw, int vh) {
  const float u0 = static_cast<float>((rw - vw) >> 1) / static_cast<float>(rw);
  const float u1 = u0 + static_cast<float>(vw) / static_cast<float>(rw);
  const float v0 = static_cast<float>((rh - vh) >> 1) / static_cast<float>(rh);
  const float v1 = v0 + static_cast<float>(vh) / static_cast<float>(rh);
  const float l = static_cast<float>(r[0]), t = static_cast<float>(r[1]);
  const float ri = static_cast<float>(r[2]), b = static_cast<float>(r[3]);
  const float v[4][4] = {{l, t, u0, v0}, {ri, t, u1, v0}, {ri, b, u1, v1}, {l, b, u0, v1}};
  std::memcpy(q, v, sizeof v);
}

// Stores the three vectors for GetCamera and rebuilds the view matrix from them; the projection is
// untouched. Returns 0 for a null device.
int MatrixSetCamera(GlDevice* d, const Vec3& eye, const Vec3& at, const Vec3& up) {
  if (!d) return 0;
  d->eye = eye;
  d->at = at;
  d->up = up;
  MatrixLookAtLH(&d->view, eye, at, up);
  return 1;
}

}  // namespace kuv
