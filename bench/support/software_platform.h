// The platform library started headless on the software device, with its
// exports installed as the game's platform table; list is 0 when the start
// failed.
#pragma once
#include <stdlib.h>

#include "kuv/include/kuv.h"
#include "program/kuvapi/kuv_api.h"

struct SoftwarePlatform {
  KuvHandle list = 0;
  KuvApi table{};
  SoftwarePlatform() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    StartupParams p;
    KuvDefaultCreate(&p);
    p.flags &= ~8u;  // the software device
    p.startCallback = [] { return 1; };
    if (KuvInit(&p) != 1) return;
    list = KuvRenderInit();
    KuvRenderSetActive(list);
#define KUV_FN(ret, name, params, args) table.name = &::name;
#define KUV_FN_VARARGS(ret, name, params) table.name = &::name;
#include "kuv/include/kuv_exports.h"
#undef KUV_FN
#undef KUV_FN_VARARGS
    KuvApiInstall(&table);
  }
  ~SoftwarePlatform() {
    KuvApiInstall(nullptr);
    KuvRenderSetActive(0);
    KuvRenderUninit(list);
    KuvUninit();
  }
};
