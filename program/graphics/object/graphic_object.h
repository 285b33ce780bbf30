// Graphic objects: the game's handles on platform sprites. Each keeps its
// transform as a base value plus offset channels that different writers fill
// independently (actions, .ani programs, shakes, velocities); once per frame
// every live object's channels are summed and pushed to its sprite.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kuv/include/kuv.h"
#include "program/engine/state/game_state.h"
#include "program/graphics/data/graphic_data_format.h"

// Colour offsets, in A, R, G, B order.
struct ColourOffset {
  int16_t a, r, g, b;
};

// What a velocity or an .ani program adds: the seven parts of a transform.
struct TransformChannel {
  int32_t pos[3];
  int32_t rot[3];
  int32_t rect[4];
  float scale[2];
  ColourOffset colour;
  float fpos[3];
  float frot[3];
};
static_assert(sizeof(TransformChannel) == 80);

// The channels that the frame step zeroes and their writers fill again.
struct FrameChannels {
  int32_t actionPos[3];
  int32_t stepPos[3];
  int32_t shake[2];
  int32_t actionRot[3];
  int32_t stepRot[3];
  int32_t actionRect[4];
  float actionScale[2];
  float stepScale[2];
  ColourOffset actionColour;
  ColourOffset stepColour;
  float actionFpos[3];
  float stepFpos[3];
  float actionFrot[3];
  float stepFrot[3];
};

// The part that layer snapshots store as it is (152 bytes).
struct GraphicSaved {
  int32_t pos[3];
  int32_t keptPos[3];
  int32_t rot[3];
  int32_t keptRot[3];
  int32_t rectOn;
  KuvRect rect;
  float scale[2];
  float keptScale[2];
  uint8_t colour[4];  // B, G, R, A
  ColourOffset keptColour;
  int32_t aspectType;
  float fpos[3];
  float keptFpos[3];
  float frot[3];
  float keptFrot[3];
  int32_t reserved;
};
static_assert(sizeof(GraphicSaved) == 152 && offsetof(GraphicSaved, rect) == 52);
static_assert(offsetof(GraphicSaved, colour) == 84 && offsetof(GraphicSaved, aspectType) == 96);

struct GraphicObject {
  KuvHandle hSprite;
  uint32_t lFileNo;   // File.dat record, or kFileNameHeld with the name in szFileName
  int32_t dwAnimeNo;  // .ani player 1-128, 0 = none
  int32_t index;      // own pool index
  GraphicSaved s;
  FrameChannels frame;
  TransformChannel velocity;
  TransformChannel ani;
  GraphicInfo info;
  GraphicObject* prev;
  GraphicObject* next;
  char szFileName[32];
};

constexpr uint32_t kFileNameHeld = 0x10000000u;

// Pool: system objects 0-15, layer objects 16-143, then 128 per button group.
// It holds every index that the ids name (16 groups of 128).
constexpr int kPoolSystem = 16;
constexpr int kPoolLayers = 128;
constexpr int kButtonGroups = 16;
constexpr int kButtonObjects = 128;
constexpr int kPoolSize = kPoolSystem + kPoolLayers + kButtonGroups * kButtonObjects;
static_assert(kPoolSize == 2192);
constexpr int kSectionSystem = 0, kSectionLayer = 1, kSectionGrouped = 2;

// The module's state back to its start: an empty pool and live list, the
// rotation mode from the device. ctx gives the system record (aspect switch).
void AdvGraphicModuleInit(GameContext* ctx, bool floatRotation);
// The context the module works for (null before the init).
GameContext* AdvGraphicContext();

// Zeroes and links the object base[section] + n; null (nothing written) for
// a section or n out of range.
GraphicObject* AdvGraphicAlloc(int section, int n);
// Pool index of an object id; -1 with the trace "fail original image no :
// 0x%08X" for an invalid one.
int AdvGraphicIndex(uint32_t id);
GraphicObject* AdvGraphicGetObject(int index);
// Id of a button group's object, -1 out of range.
int32_t AdvGraphicButtonId(int group, int n);
// Unloads the object's .ani player (1-128; a number above traces "*** ERROR
// AdvAnimUnload %d (1-128)") and forgets its number.
void AdvAnimUnload(GraphicObject* object);
// Deferred release (sprite released at the next run) and immediate release.
void AdvGraphicClear(GraphicObject* object);
void AdvGraphicRelease(GraphicObject* object);
// A count that changes whenever the pool slot is allocated or released, so
// that work started for one object can tell that its slot was reused.
uint32_t AdvGraphicGeneration(int index);
// The live list's first object (newest) and the one after it.
GraphicObject* AdvGraphicFirst();
inline GraphicObject* AdvGraphicNext(GraphicObject* o) { return o->next; }

// Per-frame: zero the action, step and shake channels of every live object.
void AdvGraphicClearFrameChannels();
void AdvGraphicApply(GraphicObject* object);
void AdvGraphicApplyAll();
void AdvGraphicFollowParent(GraphicObject* child, GraphicObject* parent);
void AdvGraphicVelocityFold();

// Sums.
uint8_t AdvGraphicColourB(const GraphicObject* o);
uint8_t AdvGraphicColourG(const GraphicObject* o);
uint8_t AdvGraphicColourR(const GraphicObject* o);
uint8_t AdvGraphicColourA(const GraphicObject* o);
uint32_t AdvGraphicColour(const GraphicObject* o);  // packed ARGB
int32_t AdvGraphicPosX(const GraphicObject* o);
int32_t AdvGraphicPosY(const GraphicObject* o);
int32_t AdvGraphicPosZ(const GraphicObject* o);
float AdvGraphicFPosX(const GraphicObject* o);
float AdvGraphicFPosY(const GraphicObject* o);
float AdvGraphicFPosZ(const GraphicObject* o);
int32_t AdvGraphicRotX(const GraphicObject* o);
int32_t AdvGraphicRotY(const GraphicObject* o);
int32_t AdvGraphicRotZ(const GraphicObject* o);
float AdvGraphicFRotX(const GraphicObject* o);
float AdvGraphicFRotY(const GraphicObject* o);
float AdvGraphicFRotZ(const GraphicObject* o);
float AdvGraphicScaleX(const GraphicObject* o);
float AdvGraphicScaleY(const GraphicObject* o);
void AdvGraphicRect(const GraphicObject* o, KuvRect* out);
// The position without shake, by object or by pool index (0, 0 for -1).
void AdvGraphicPosNoShake(const GraphicObject* o, int32_t* x, int32_t* y);
void AdvGraphicPosNoShakeF(const GraphicObject* o, float* x, float* y);
void AdvGraphicPosNoShakeAt(int index, int32_t* x, int32_t* y);
void AdvGraphicPosNoShakeFAt(int index, float* x, float* y);
