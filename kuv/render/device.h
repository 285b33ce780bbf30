// The render device interface: one set of operations as a table of
// function pointers, chosen once at start-up, and the aspect rectangle that
// every device computes the same way.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kuv/include/kuv.h"
#include "kuv/core/subsystems.h"

struct SDL_Window;

namespace kuv {

// What a device is created from.
struct DeviceCreateParams {
  SDL_Window* window = nullptr;  // may be null (no presenting)
  int clientWidth = 0, clientHeight = 0;
  int virtualWidth = 0, virtualHeight = 0;
  uint32_t modeWord = 0;  // bit 0 high-quality scaling, bit 1 vertical blank, bit 2 flags bit 4
  int filter = 0;
  int secondFilter = 0;
  int aspect = 1;
};

// What a device shows where: the part of its record that positions follow.
struct DeviceGeometry {
  int windowed = 1, aspectMode = 0;
  int virtualWidth = 0, virtualHeight = 0;
  int32_t monitorRect[4] = {}, aspectRect[4] = {};
};

// Copies the geometry fields of a device record of either kind.
template <typename Device>
void DeviceGeometryOf(const Device& d, DeviceGeometry* out) {
  out->windowed = d.windowed;
  out->aspectMode = d.aspectMode;
  out->virtualWidth = d.virtualWidth;
  out->virtualHeight = d.virtualHeight;
  for (int i = 0; i < 4; ++i) {
    out->monitorRect[i] = d.monitorRect[i];
    out->aspectRect[i] = d.aspectRect[i];
  }
}

// The creation parameters every device record keeps, windowed at first.
template <typename Device>
void DeviceTakeParams(Device& d, const DeviceCreateParams& p) {
  d.window = p.window;
  d.clientWidth = p.clientWidth;
  d.clientHeight = p.clientHeight;
  d.virtualWidth = p.virtualWidth;
  d.virtualHeight = p.virtualHeight;
  d.modeWord = p.modeWord;
  d.aspectMode = p.aspect;
  d.windowed = 1;
}

struct RenderDeviceOps {
  void* (*create)(const DeviceCreateParams& params);
  void (*release)(void* device);
  // The surface table of `count` entries; 1 or 0.
  int (*surfaceTableCreate)(void* device, int count);
  void (*surfaceTableRelease)(void* device);
  // A zero-filled surface or a decoded image; null when the table is full,
  // memory runs short or the bytes do not decode. The surface record is
  // counted memory that the caller frees with KuvMemoryFree.
  SpriteSurface* (*createSurface)(void* device, int width, int height);
  SpriteSurface* (*loadSurface)(void* device, const char* name, const uint8_t* bytes, size_t count);
  // Drops one use of the slot; its pixels go with the last.
  void (*releaseSurface)(void* device, void* slot);
  // The surface's 32-bit pixels with the row length in pixels and the height.
  uint32_t* (*lockSurface)(void* device, SpriteSurface* surface, int* pitch, int* height);
  void (*unlockSurface)(void* device, SpriteSurface* surface);
  // The same pixels for reading only: nothing is marked as changed.
  const uint32_t* (*peekSurface)(void* device, SpriteSurface* surface, int* pitch, int* height);
  void (*drawSprite)(void* device, const SpriteDrawParams& params);
  // Clears to the clear colour; 0 when nothing may be drawn this frame.
  int (*beginFrame)(void* device);
  // Presents; 0, or 1 when presenting failed.
  int (*endFrame)(void* device);
  // Recomputes the aspect rectangle; 0 for an unknown mode.
  int (*setAspectRect)(void* device, int mode);
  // After a focus loss in full screen: 0 when drawing may resume, else 1.
  int (*restore)(void* device);
  // The presented virtual screen into the top left of out (rows width
  // pixels apart), every alpha 255; 0 (out untouched) when width or height
  // is below the virtual size.
  int (*readBack)(void* device, uint32_t* out, int width, int height);
  // The width x height area centred in the temporary target, alpha as it
  // is, clipped to the target (the rest of out left); null on a device
  // without one. 0 when width or height is below the virtual size.
  int (*readBackTemp)(void* device, uint32_t* out, int width, int height);
  // Gives the surface a new zero-filled store of width x height (its
  // requested size); 1, or 0 with the old store kept.
  int (*remakeSurface)(void* device, SpriteSurface* surface, int width, int height);
  // Window-mode parts: whether the restore step is due, the window/full
  // screen switch (1, or 0 when it failed), the client size, the aspect
  // rectangle in client or monitor pixels, the power-of-two flag.
  int (*needsRestore)(void* device);
  int (*switchMode)(void* device, int fullScreen, const int32_t monitorRect[4]);
  void (*resize)(void* device, int width, int height);
  void (*aspectRect)(void* device, int32_t out[4]);
  void (*setPow)(void* device, int flag);
  // The target render list, on a device with a temporary target (null
  // entries elsewhere): begin (0 when nothing can be drawn), the per-node
  // states, end. While it is active hidden sprites are drawn too.
  int (*targetBegin)(void* device);
  void (*targetStates)(void* device);
  void (*targetEnd)(void* device);
  int (*targetActive)(void* device);
  // Free texture memory in bytes (0 where textures are plain memory).
  uint64_t (*textureMemory)(void* device);
  void (*geometry)(void* device, DeviceGeometry* out);
  // The camera (position, look-at point, up vector), on a device that has
  // one (null entries elsewhere); 1, or 0 without a device.
  int (*getCamera)(void* device, float from[3], float at[3], float up[3]);
  int (*setCamera)(void* device, const float from[3], const float at[3], const float up[3]);
  // The texture limits (memory comes from textureMemory); null for a device
  // without textures (all 0).
  void (*caps)(void* device, KuvDeviceCaps* out);
  // The cross-fade of two sprites: outgoing (already placed over the
  // incoming sprite by the caller) fading out while incoming fades in, each
  // with the alpha in the top byte of its colour; progress runs 0..1.
  void (*drawCrossFade)(void* device, const SpriteDrawParams& incoming, const SpriteDrawParams& outgoing,
                        float progress);
};

// The aspect rectangle {left, top, right, bottom} of the virtual screen
// vw x vh in a window of cw x ch or on a monitor of mw x mh. False (and
// rect untouched) for an unknown mode in full screen.
bool AspectRectCompute(bool windowed, int cw, int ch, int vw, int vh, int mode, int mw, int mh, int32_t rect[4]);

// Sets rect and *mode to a new mode's aspect rectangle with the monitor rect
// {left, top, right, bottom}; false (nothing changed) for an unknown mode.
bool AspectRectUpdate(bool windowed, int cw, int ch, int vw, int vh, const int32_t monitor[4], int mode, int* aspectMode,
                      int32_t rect[4]);

// A surface record (counted memory) for a device's slot; null when memory
// runs out.
SpriteSurface* NewSpriteSurface(int width, int height, void* slot);

// The device made at start-up and its operations (null before and after).
void* CurrentDevice();
const RenderDeviceOps* CurrentDeviceOps();

// The frame render's device steps.
int DeviceBeginFrame();
void DeviceEndFrame();
// Whether hidden sprites are drawn now (while the temporary target is active).
bool DeviceDrawsHidden();
// The available texture memory in bytes.
uint64_t DeviceTextureMemory();
// Free texture memory in MiB for the debug window's row; -1 without a
// device that has texture memory.
int DeviceTextureMemoryMb();
// The current device's camera; false without a device that has one.
bool DeviceGetCamera(float from[3], float at[3], float up[3]);
bool DeviceSetCamera(const float from[3], const float at[3], const float up[3]);
// The current device's read-backs (readBack, readBackTemp) inside the
// render lock; 0 without a device or an entry.
int DeviceReadBack(uint32_t* out, int width, int height);
int DeviceReadBackTemp(uint32_t* out, int width, int height);
// The current device's geometry; false without a device.
bool CurrentDeviceGeometry(DeviceGeometry* out);

// The subsystem entries of the render family.
void InstallRenderSubsystems(Subsystems& s);

}  // namespace kuv
