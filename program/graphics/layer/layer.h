// The 128 layers: each holds at most one graphic object and what belongs to
// the layer rather than to its image (a transition, a shake, child links,
// recorded pixel operations, texts). The records live in the game state; the
// text lists live here, one per layer.
#pragma once
#include <cstdint>
#include <vector>

#include "program/engine/state/game_state.h"

struct GraphicObject;

constexpr int kLayerTextSize = 260;
constexpr int kLayerParentCount = 64;  // only layers 0-63 drive linked children

struct LayerTextEntry {
  int32_t kind;  // 1
  int32_t fontType;
  int32_t fontEffect;
  int32_t fontSize;
  int32_t colour;
  int32_t secondColour;
  int32_t x;
  int32_t y;
  char text[kLayerTextSize + 1];
};

// Module state back to its start: every text list empty.
void AdvLayerModuleInit();

// The layer's object (null for an empty layer) and its attachment.
GraphicObject* AdvLayerObject(const LayerRecord* layer);
void AdvLayerAttach(LayerRecord* layer, GraphicObject* object);
// The layer's text list.
std::vector<LayerTextEntry>& AdvLayerTexts(LayerRecord* layer);

// The per-frame update: shakes, finished transitions, linked children.
void AdvGraphicUpdate(GameContext* ctx);
// Clear with the sprite released at the next run; 1.
int AdvLayerClear(LayerRecord* layer);
// Clear with the sprite released now.
void AdvLayerRelease(LayerRecord* layer);
// Stops the layer's transition now; 0 when the platform refuses.
int AdvLayerTransitionCancel(LayerRecord* layer);
// Finishes a started transition now, whatever its state.
void SpriteTransitionCancel(LayerRecord* layer);
// Finishes the transitions of the layers that layer's render-list slots add.
void AdvRenderSourcesFinish(GameContext* ctx, int layer);
// Empties every operation slot; pure links stay.
void AdvLayerChildOpsClear(LayerRecord* layer);
// Releases every layer, face slots to 0xFF bytes, text lists empty.
void AdvGraphicReset(GameContext* ctx);
// Shows or hides the face images.
void AdvFaceViewCtrl(GameContext* ctx, int show);

// Queries.
bool AdvLayerIsLinkedChild(GameContext* ctx, const GraphicObject* object);
bool AdvLayerIsFace(GameContext* ctx, int layer);
int AdvLayerNumber(GameContext* ctx, const LayerRecord* layer);  // -1: not a layer record

// Grid positions of an image (W, H the virtual screen; 20 steps, or 8 with
// the " -GRPOS" word).
void AdvLayerGridPos(KuvHandle sprite, int xStep, int yType, int32_t* x, int32_t* y);
void AdvLayerGridPosF(KuvHandle sprite, int xStep, int yType, float* x, float* y);
// The same on a given screen and grid, with the image's size.
void AdvLayerGridPosOn(int screenW, int screenH, bool eightSteps, int w, int h, int xStep, int yType, int32_t* x,
                       int32_t* y);

// Layer texts: drawn into the layer's sprite with their font settings, the
// platform's own settings kept; emptied.
void AdvLayerTextRedraw(LayerRecord* layer);
void AdvLayerTextClear(LayerRecord* layer);
