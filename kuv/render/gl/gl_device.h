// The GPU render device over OpenGL 3.3 core. The virtual screen is drawn
// into a square render-target texture, sprite by sprite as textured quads;
// the end of the frame composes that texture into the window over the
// aspect rectangle and swaps.
//
// One GL context serves every thread: it is current on the thread that
// holds the render lock. A thread binds it at its first GL call inside the
// lock and unbinds it when it gives up its outermost hold (the lock's
// release hook). Surfaces keep their pixels in a CPU store, top row first;
// a GL texture is a cache of it, uploaded when the store is dirty.
//
// Every render target is drawn with a y-flip, so row 0 of each texture and
// target is the top row of its picture; only the compose flips back.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "kuv/render/device.h"
#include "kuv/render/pixel/matrix.h"

typedef void* SDL_GLContext;

namespace kuv {

constexpr size_t kTextureNameBytes = 32;

// An entry of the texture table.
struct TextureSlot {
  std::vector<uint32_t> store;  // texWidth x texHeight, BGRA, top row first: the master copy
  int texWidth = 0, texHeight = 0;
  int reqWidth = 0, reqHeight = 0;
  int useCount = 0;
  char name[kTextureNameBytes] = {};
  uint32_t texture = 0;  // the GL name, made at the first draw
  std::atomic<bool> dirty{false};
};

struct GlTarget {
  uint32_t fbo = 0, texture = 0;
  int width = 0, height = 0;
};

struct GlDevice {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::atomic<uint32_t> boundThread{0};  // the thread the context is current on, 0 for none
  GlTarget render;                        // the virtual screen, centred in it
  GlTarget temp;                          // the target render list's
  GlTarget effect[2];                     // intermediate images of fx effects
  float composeQuad[4][4] = {};           // x, y in window pixels; u, v
  Matrix4 projection{}, view{};
  Vec3 eye{0, 0, -5}, at{0, 0, 0}, up{0, 1, 0};
  float fov = 0, aspect = 0, nearZ = 0, farZ = 0;
  int clientWidth = 0, clientHeight = 0;
  int virtualWidth = 0, virtualHeight = 0;
  int lost = 0, windowed = 1;
  uint32_t modeWord = 0;
  int aspectMode = 1, filter = 0, secondFilter = 0, windowedFilter = 0;
  int32_t aspectRect[4] = {}, monitorRect[4] = {}, windowRect[4] = {};
  int pow = 0;
  std::atomic<int> tempActive{0};
  // Sizes changed on the UI thread; the next begin frame rebuilds the targets.
  std::atomic<bool> rebuild{false};
  int maxTexture = 0;

  // The texture table; its mutex guards the slots' taking and releasing and
  // the queue of GL names to delete on the GL thread.
  std::unique_ptr<TextureSlot[]> slots;
  int capacity = 0;
  std::atomic<int> live{0};
  std::mutex tableMutex;
  std::vector<uint32_t> deadTextures;
  std::atomic<int> glTextures{0};  // GL texture names alive for slots

  // Programs and buffers.
  uint32_t spriteProgram = 0, composeProgram = 0, bicubicProgram = 0;
  uint32_t vao = 0, vbo = 0, composeVao = 0, composeVbo = 0;
  int spriteWvp = -1, spriteMode11 = -1;
  int bicubicTexSize = -1, bicubicTexDiffU = -1;
  // The cross-fade's combine, made at its first use.
  uint32_t crossFadeProgram = 0;
  int crossFadeDiffuse = -1, crossFadeStages = -1;
  // The fx effects' programs and mesh (gl_fx.cpp).
  struct FxShaderSet* fx = nullptr;
};

const RenderDeviceOps& GlDeviceOps();

// Binds the context on this thread (a no-op when it is current here);
// false when another thread holds it.
bool GlBind(GlDevice* d);
// Unbinds it when it is current on this thread.
void GlUnbind(GlDevice* d);

// The texture table (gl_textures.cpp).
TextureSlot* GlSlotTake(GlDevice* d, const char* name);
int GlSlotRelease(GlDevice* d, TextureSlot* slot);
int GlMakeTexture(GlDevice* d, TextureSlot* slot, int width, int height);
SpriteSurface* GlCreateSurface(void* device, int width, int height);
SpriteSurface* GlLoadSurface(void* device, const char* name, const uint8_t* bytes, size_t count);
void GlReleaseSurface(void* device, void* slot);
uint32_t* GlLockSurface(void* device, SpriteSurface* surface, int* pitch, int* height);
void GlUnlockSurface(void* device, SpriteSurface* surface);
const uint32_t* GlPeekSurface(void* device, SpriteSurface* surface, int* pitch, int* height);
int GlTableCreate(void* device, int count);
void GlTableRelease(void* device);
// Uploads a dirty store (making the GL texture first); GL thread.
uint32_t GlSlotTexture(GlDevice* d, TextureSlot* slot);
// Deletes the GL names queued by releases; GL thread.
void GlDeleteQueued(GlDevice* d);

// Read-back (gl_read_back.cpp): the presented virtual screen, and the
// width x height area centred in the temporary target, into out (rows
// width pixels apart); 1, or 0 when the buffer is smaller than the virtual
// screen or reading fails.
int GlReadBack(void* device, uint32_t* out, int width, int height);
int GlReadBackTemp(void* device, uint32_t* out, int width, int height);
// A new store of width x height for the surface's slot; 1 or 0.
int GlRemakeSurface(void* device, SpriteSurface* surface, int width, int height);

// Sprite drawing (gl_sprite.cpp).
// The fx family's draw of a sprite with a drawing object: it draws the quad
// (24-byte vertices of position, colour, uv) with the texture and the
// matrix and returns true, or false to have the sprite drawn plain.
using GlFxDraw = bool (*)(GlDevice* d, const SpriteDrawParams& p, const void* quad, uint32_t texture,
                          const Matrix4& wvp);
void GlSetFxDraw(GlFxDraw draw);
void GlDrawSprite(void* device, const SpriteDrawParams& p);
// The same into a given target (bound by the caller), blended by the
// sprite's render mode or as a plain copy (source one, destination zero).
enum class GlSpriteBlend { kMode, kCopy };
void GlDrawSpriteOn(GlDevice* d, const SpriteDrawParams& p, const GlTarget& target, GlSpriteBlend blend);
// The cross-fade of two sprites through the effect targets (gl_cross_fade.cpp).
void GlDrawCrossFade(void* device, const SpriteDrawParams& incoming, const SpriteDrawParams& outgoing,
                     float progress);
int GlDrawSurface(GlDevice* d, SpriteSurface* surface, const float pos[3], const int32_t rect[4], const float scale[2],
                  const float rotation[3], uint32_t colour);
void GlBlendStates(int renderMode);
void GlTargetStates(void* device);
int GlTargetBegin(void* device);
void GlTargetEnd(void* device);
// The target a sprite is drawn into now.
const GlTarget& GlCurrentTarget(const GlDevice* d);

// Shaders (gl_shaders.cpp): 0 on a compile or link failure.
uint32_t GlSpriteProgram();
uint32_t GlComposeProgram();
uint32_t GlBicubicProgram();
// The cross-fade's combine of effect targets 0 and 1 (uT0, uT1, uDiffuse,
// uStages).
uint32_t GlCrossFadeProgram();
// A program of two sources (uTex on unit 0), and the sprite quad's vertex
// source (uWvp, the y-flip, colour bytes to vColour, vUv).
uint32_t GlLinkProgram(const char* vs, const char* fs);
const char* GlSpriteVertexSource();

// The render-target side for a virtual size, and the temporary target's.
int GlRenderTargetSide(int vw, int vh, bool pow);
int GlTempTargetSide(int vw, int vh);
// The compose quad over the aspect rect (window pixels) with the virtual
// screen's texture coordinates in the render target.
void GlComposeQuad(float quad[4][4], const int32_t rect[4], int rw, int rh, int vw, int vh);

// The window video's picture (gl_picture.cpp): a textured quad into the
// default framebuffer over the aspect rectangle in full screen, else the
// client area, black around it; swapped when swap is set (tests read the
// back buffer before the swap). 1 when it was drawn.
int GlPresentPicture(GlDevice* d, const uint32_t* pixels, int width, int height, bool swap);
int GlPresentPictureOp(void* device, const uint32_t* pixels, int width, int height);

// The camera: keeps the vectors and makes the view a left-handed look-at
// matrix, which every sprite drawn after it goes through; 0 for a null device.
int MatrixSetCamera(GlDevice* d, const Vec3& eye, const Vec3& at, const Vec3& up);

}  // namespace kuv
