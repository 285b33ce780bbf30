#include "program/engine/run/main_task.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "program/engine/run/engine_hooks.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/state/entry_file.h"
#include "host/file.h"
#include "program/kuvapi/kuv_api.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_load.h"
#include "program/engine/vm/script_thread.h"
#include "program/engine/system/game_end.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/system/system_files.h"
#include "program/engine/vm/vm.h"

namespace {

constexpr const char* kVoicePackPrefix = "VO_ZORVANTEKI";
constexpr uint32_t kInputEventWindowMode = 1u << 3;
constexpr uint32_t kEndOpcode = 0x00010015;

VoiceGlobals g_voice{};

GameState* StateOf(void* data) { return static_cast<GameState*>(data); }

int InitFailed(const char* trace) {
  Kuv().KuvDebugPrintf(0, "", "%s", trace);
  AdvGameFail(GameFailure::kNotStarted, trace);
  return kMainInitFailed;
}

bool SaveStateInit(GameContext* ctx) {
  KuvApi& kuv = Kuv();
  SaveState& save = ctx->save;
  const StartupSettings& s = AdvStartupSettings();
  save.thumbWidth = s.screenWidth / 10;
  save.thumbHeight = s.screenHeight / 10;
  save.thumbBytes = save.thumbWidth * save.thumbHeight * 4;
  save.buffer1 = static_cast<uint8_t*>(kuv.KuvMemoryAlloc(kSaveBufferBytes, 1));
  save.buffer2 = static_cast<uint8_t*>(kuv.KuvMemoryAlloc(kSaveBufferBytes, 1));
  save.thumbPixels = static_cast<uint8_t*>(kuv.KuvMemoryAlloc(save.thumbBytes, 1));
  return save.buffer1 && save.buffer2 && save.thumbPixels;
}

bool VoicePackOpens() {
  for (const char* ext : {".ogg", ".wav"}) {
    std::string name = std::string(kVoicePackPrefix) + "0001" + ext;
    FileWindow window{};
    KuvFile h = Kuv().KuvFileCreate(name.c_str(), &window);
    if (h != KUV_INVALID_FILE) {
      host::CloseHandle(h);
      return true;
    }
  }
  return false;
}

void FreeBlock(uint8_t*& p) {
  Kuv().KuvMemoryFree(p);
  p = nullptr;
}

}  // namespace

VoiceGlobals& AdvVoiceGlobals() { return g_voice; }

int AdvStartCallback() {
  void* data = nullptr;
  KuvHandle task = Kuv().KuvTaskCreate(AdvStartTaskInit, AdvStartTaskRelease, int(sizeof(GameState)), &data, 1, 0,
                                       "StartFunc");
  if (!data) return 0;
  Kuv().KuvTaskSetTaskData(task);
  return 1;
}

void AdvStartTaskInit(void* data) {
  GameState* gs = StateOf(data);
  if (!AdvSystemFileLoad(gs)) {
    Kuv().KuvEnd();
    return;
  }
  AdvEntryFileRead(gs);
  gs->startValue = int32_t(AdvStartupSettings().startValue);
  AdvMainInit(&gs->ctx);
  // The first instruction runs in the next frame.
  Kuv().KuvTaskChangeNext(AdvStartTaskUpdate);
}

int AdvMainInit(GameContext* ctx) {
  KuvApi& kuv = Kuv();
  EngineHooks& hooks = AdvEngineHooks();
  if (!AdvScriptLoad(ctx)) {
    kuv.KuvEnd();  // the load has traced which file failed
    return kMainInitFailed;
  }
  if (!SaveStateInit(ctx)) return InitFailed("saveload initialize error");
  AdvScriptReset(ctx);
  hooks.graphic.dataLoad(ctx);

  KuvHandle list = kuv.KuvRenderInit();
  if (!list) return InitFailed("render init error");
  kuv.KuvRenderSetActive(list);
  ctx->renderList = list;

  ctx->taggedList = kuv.KuvListCreate();
  if (!ctx->taggedList) return InitFailed("list create error");
  ctx->fileHandleList = kuv.KuvListCreate();
  if (!ctx->fileHandleList) return InitFailed("saveload initialize error");

  g_voice.packed = VoicePackOpens() ? 1 : 0;
  g_voice.prefixLength = int32_t(std::strlen(kVoicePackPrefix));
  hooks.sound.bgvChannelsInit(ctx);

  // What the debug windows show (debug mode only).
  ScriptVars& v = ctx->vars;
  v.debugUserMemory = v.userMemory;
  v.debugTempMemory = v.tempMemory;
  v.debugSystemMemory = v.systemMemory;
  v.debugFrameBase = &v.frameBase;
  v.debugFrameTop = &v.frameTop;

  g_voice.direct3D = kuv.Kuv3DIs();
  return 0;
}

void AdvStartTaskUpdate(void* data) { AdvMainUpdate(&StateOf(data)->ctx); }

void AdvMainUpdate(GameContext* ctx) {
  KuvApi& kuv = Kuv();
  EngineHooks& hooks = AdvEngineHooks();
  if (kuv.KuvInputGetKeyEx() & kInputEventWindowMode)
    AdvMessagePost(ctx, 0, AdvGameStateOf(ctx)->system.words[kSysWindowMode] == 0 ? 1 : 0);
  // A message handler takes the whole frame.
  if (AdvMessageDispatch(ctx)) return;
  if (kuv.IsMovie()) return;
  kuv.KuvFrameRateSet(AdvSkipIs(ctx) ? -1 : kGameFps);
  ctx->state.keyPushLog |= kuv.KuvInputGetKeyPush();
  hooks.graphic.clearFrameChannels(ctx);
  AdvScheduler(ctx);
  // A script at the end of its image, other than by its end instruction, has
  // stopped (on a fault, or by running off its end): nothing can go on.
  ScriptCursor& c = ctx->cursor;
  if (c.image && c.pc >= c.size && c.command != kEndOpcode) {
    char line[96];
    std::snprintf(line, sizeof line, "[%d]script stopped: end of the script reached", int32_t(c.pc));
    AdvGameFail(GameFailure::kStopped, line);
    return;
  }
  hooks.sound.update(ctx);
  hooks.action.update(ctx);
  hooks.anim.update(ctx);
  hooks.graphic.update(ctx);
  hooks.graphic.followersUpdate(ctx);
  hooks.graphic.applyAll(ctx);
}

void AdvStartTaskRelease(void* data) {
  GameState* gs = StateOf(data);
  GameContext* ctx = &gs->ctx;
  ScriptCursor& c = ctx->cursor;
  if (c.lastProcessLabel && c.image) {
    // The work thread and the game thread are gone: nothing is left to end a
    // background run or a pending asynchronous job, which would keep the
    // step loop from running.
    std::atomic_ref<uint32_t>(c.busy).store(0);
    AdvFrameHookSet(nullptr);
    ctx->state.sceneSkip = 0;
    ctx->state.historySkip = 0;
    AdvDataEntryPush(ctx, kListReturn, c.pc, kEntryHook);
    if (AdvScriptJump(ctx, c.lastProcessLabel)) AdvScriptRun(ctx);
  }
  AdvMainRelease(ctx);
  AdvSystemFileWrite(gs);
  AdvEntryFileWrite(gs);
  AdvSystemFileRelease(gs);
  AdvEntryFileRelease(gs);
}

void AdvMainRelease(GameContext* ctx) {
  KuvApi& kuv = Kuv();
  EngineHooks& hooks = AdvEngineHooks();
  hooks.text.release(ctx);
  hooks.buttons.releaseAll(ctx);
  AdvSoundChannelsRelease(ctx);
  hooks.action.release(ctx);
  hooks.graphic.reset(ctx);
  hooks.anim.releaseAll(ctx);
  hooks.select.release(ctx);
  AdvTaggedListFreeAll(ctx);
  hooks.playerName.close(ctx);

  SaveState& save = ctx->save;
  FreeBlock(save.thumbPixels);
  FreeBlock(save.buffer2);
  FreeBlock(save.buffer1);

  // The entries of open data files are single counted blocks.
  if (ctx->fileHandleList) {
    for (ListNode* first; (first = ctx->fileHandleList->next) != nullptr;) {
      kuv.KuvMemoryFree(reinterpret_cast<void*>(kuv.KuvListPopFirst(ctx->fileHandleList)));
      if (ctx->fileHandleList->next == first) break;  // a list that does not unlink
    }
    kuv.KuvListRelease(ctx->fileHandleList);
    ctx->fileHandleList = nullptr;
  }
  hooks.graphic.dataRelease(ctx);
  if (ctx->taggedList) {
    kuv.KuvListRelease(ctx->taggedList);
    ctx->taggedList = nullptr;
  }
  // The game thread has left the render lock by now: the list goes here, on
  // the UI thread, never inside the frame whose walk holds its lock.
  if (ctx->renderList) {
    kuv.KuvRenderUninit(ctx->renderList);
    ctx->renderList = 0;
  }
  AdvScriptImagesRelease(ctx);
}
