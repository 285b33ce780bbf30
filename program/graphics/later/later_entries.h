// Calls of the graphics module into modules and platform families that come
// later (.ani players, layer fx, movie sprites). Each entry starts as a
// no-op that answers 0; the module that arrives sets it. The sprite
// transition entries call the platform's exports.
#pragma once
#include <cstdint>

#include "kuv/include/kuv.h"

struct GraphicObject;
struct LayerRecord;

struct GraphicLaterEntries {
  // .ani players: load a program for an object (its player number becomes
  // the object's), start a loaded one, unload one (slots 1-128).
  int (*animLoad)(const char* name, GraphicObject* object);
  void (*animStart)(int32_t player);
  void (*animUnload)(int32_t player);
  // Layer fx: release a layer's fx record.
  void (*fxRelease)(LayerRecord* layer);
  // Movie sprites.
  KuvHandle (*movieLoad)(KuvHandle list, const char* name, int priority);
  KuvHandle (*movieInfoCreate)(const char* name, int width, int height, int priority);
  void (*moviePlay)(KuvHandle sprite, int loop);
  // Sprite transitions: state (0 none, 1 running, 2 finished), cancel,
  // release of the handle.
  int (*transitionState)(KuvHandle handle);
  int (*transitionCancel)(KuvHandle handle);
  void (*transitionHandleRelease)(KuvHandle handle);
  // .ani players (1-128): in use, the status word, the keep flag, and the
  // release of a player.
  int (*animInUse)(int32_t player);
  int32_t (*animStatus)(int32_t player);
  void (*animKeepSet)(int32_t player, int32_t keep);
  void (*animRelease)(int32_t player);
};

// The entries in use; never null.
GraphicLaterEntries& AdvGraphicLater();
// Every entry back to its no-op.
void AdvGraphicLaterReset();
