/*
 * Counts lock holds per thread, raising the depth after entering and lowering it before leaving.
 */
#include "program/engine/run/render_lock.h"

#include "program/kuvapi/kuv_api.h"

namespace {
thread_local int t_depth = 0;
}

void AdvRenderLockEnter() {
  Kuv().KuvRenderLockEnter();
  ++t_depth;
}

void AdvRenderLockLeave() {
  if (t_depth > 0) --t_depth;
  Kuv().KuvRenderLockLeave();
}

int AdvRenderLockDepth() { return t_depth; }
