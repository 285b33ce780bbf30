#include "program/engine/run/engine_hooks.h"

#include "program/engine/run/scheduler_words.h"

namespace {

void NoLock() {}
void NoWork(GameContext*) {}
uint32_t NoLabel(GameContext*) { return 0; }
void NoLock(GameContext*, uint32_t) {}
int LatchOn(GameContext*) { return AdvClickLatch().on != 0; }
int LatchAuto(GameContext*) { return AdvClickLatch().autoAdvance[0] && AdvClickLatch().autoAdvance[1]; }
void LatchClear(GameContext*, bool autoBytesToo) {
  ClickLatch& l = AdvClickLatch();
  l.on = 0;
  l.bits = 0;
  l.reporting = 1;
  if (autoBytesToo) l.autoAdvance[0] = l.autoAdvance[1] = 0;
}
int No(GameContext*) { return 0; }
uint32_t NoFlags(GameContext*) { return 0; }
void NoFlagsSet(GameContext*, uint32_t) {}
void NoWaitSet(GameContext*, uint32_t, int32_t) {}
// No render family yet: a list that is no list, so that the game runs on.
KuvHandle NoRenderInit() { return kNoRenderList; }
void NoRenderList(KuvHandle) {}
int NoEffect() { return 0; }
int EffectsOn() { return 1; }

constexpr EngineHooks kNoHooks = {
    .renderLockEnter = NoLock,
    .renderLockLeave = NoLock,
    .displayQueueRun = NoWork,
    .snapshotCapture = NoWork,
    .snapshotRestore = NoWork,
    .historyJumpLabel = NoLabel,
    .historySkipCover = NoWork,
    .buttonInputLock = NoLock,
    .clickThroughIs = No,
    .clickLatchIs = LatchOn,
    .clickLatchAutoIs = LatchAuto,
    .clickLatchClear = LatchClear,
    .textFlags = NoFlags,
    .textFlagsSet = NoFlagsSet,
    .textWaitBegin = NoWork,
    .textWaitSet = NoWaitSet,
    .textSkipWaitIs = No,
    .voiceWaitIs = No,
    .bgvPlayingIs = No,
    .actionUninitAll = NoWork,
    .renderInit = NoRenderInit,
    .renderSetActive = NoRenderList,
    .renderUninit = NoRenderList,
    .effectIs = NoEffect,
    .effectEnableIs = EffectsOn,
    .graphicDataLoad = NoWork,
    .graphicDataRelease = NoWork,
    .bgvChannelsInit = NoWork,
    .soundUpdate = NoWork,
    .graphicClearFrameChannels = NoWork,
    .actionUpdate = NoWork,
    .animUpdate = NoWork,
    .graphicUpdate = NoWork,
    .followersUpdate = NoWork,
    .graphicApplyAll = NoWork,
    .screenEffectsUpdate = No,
    .actionSyncIs = No,
    .buttonUpdate = No,
    .systemButtonUpdate = No,
    .textWaitUpdate = NoWork,
    .textRelease = NoWork,
    .buttonReleaseAll = NoWork,
    .seReleaseAll = NoWork,
    .bgmRelease = NoWork,
    .voiceRelease = NoWork,
    .actionRelease = NoWork,
    .graphicReset = NoWork,
    .animReleaseAll = NoWork,
    .selectRelease = NoWork,
    .playerNameClose = NoWork,
    .historySnapshotWrite = NoWork,
    .allMosaicIs = No,
};

EngineHooks g_hooks = kNoHooks;

}  // namespace

EngineHooks& AdvEngineHooks() { return g_hooks; }

void AdvEngineHooksReset() { g_hooks = kNoHooks; }
