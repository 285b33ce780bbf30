#include "program/message/voice/voice_link.h"

#include <cstdio>
#include <cstring>

#include "program/engine/run/scheduler_words.h"
#include "program/engine/run/worker.h"
#include "program/engine/state/script_vars.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/history/history_store.h"
#include "program/message/voice/bgv.h"
#include "program/message/voice/voice_char.h"
#include "program/message/voice/voice_slots.h"
#include "program/message/window/text_window_access.h"

namespace {

constexpr uint32_t kPageVoiced = 0x2;

char g_loadedName[32];
char g_lastName[32];
VoiceLoadContext g_context{};

// Step 2 of the link: no voice; with voice cut on, the voices stop.
void NoVoice(GameContext* ctx) {
  if (!ctx->sound.voiceCut) return;
  AdvVoiceCallEnd(ctx);
  AdvVoiceSlotsRelease(ctx);
  AdvBgvAutoPause(ctx, nullptr);
}

// The page counts as voiced: the window, the backlog line and the trace.
void Voiced(GameContext* ctx, const char* name) {
  AdvHistoryAppend(ctx, name, kHistoryVoice);
  Kuv().KuvDebugPrintf(10, "", "text : voice %s", name);
  AdvTextWindow(ctx).pageFlags |= kPageVoiced;
}

// The character entry that decides the page: a used entry of 0-63, else the
// default entry when it is used.
const VoiceCharEntry* Character(const GameContext* ctx, const char* name) {
  if (const VoiceCharEntry* e = AdvVoiceCharFind(ctx, name)) return e;
  const VoiceCharEntry& d = ctx->sound.charTable[kVoiceCharCount];
  return d.used ? &d : nullptr;
}

}  // namespace

void AdvTextVoiceLink(GameContext* ctx, uint32_t voiceOperand) {
  AdvTextVoiceSet(ctx, "");
  char name[32] = {};
  if (voiceOperand != kNoVoiceOperand) AdvGetFileName(ctx, name, voiceOperand, 1);
  if (voiceOperand == kNoVoiceOperand || AdvVoicePackDropped(name)) {
    NoVoice(ctx);
    return;
  }
  const VoiceCharEntry* e = Character(ctx, name);
  if (e && e->enabled && e->volume > 0) {
    AdvVoiceCallEnd(ctx);
    AdvVoiceSlotsRelease(ctx);
    AdvBgvAutoPause(ctx, nullptr);
    if (AdvVoicePlay(ctx, 0, name, 0, 0, true) == 0) {
      NoVoice(ctx);
      return;
    }
    AdvTextVoiceSet(ctx, name);
    AdvVoiceCallStart(ctx);
    Voiced(ctx, name);
    return;
  }
  AdvTextVoiceSet(ctx, name);
  Voiced(ctx, name);
}

int AdvVoicePreload(GameContext* ctx, uint32_t voiceOperand) {
  std::memset(g_loadedName, 0, sizeof g_loadedName);
  std::memset(g_lastName, 0, sizeof g_lastName);
  AdvTextVoiceSet(ctx, "");
  if (voiceOperand == kNoVoiceOperand) {
    NoVoice(ctx);
    return 1;
  }
  AdvGetFileName(ctx, g_loadedName, voiceOperand, 1);
  if (AdvVoicePackDropped(g_loadedName)) {
    NoVoice(ctx);
    return 1;
  }
  AdvVoiceCallEnd(ctx);
  AdvVoiceSlotsRelease(ctx);
  AdvBgvAutoPause(ctx, nullptr);
  ctx->sound.voiceWaitMask = 0;
  if (!g_loadedName[0]) {
    NoVoice(ctx);
    return 1;
  }
  if (AdvSkipIs(ctx) & kVoiceSkipBits) {
    AdvVoiceFileCheck(ctx, g_loadedName, 1);
    std::memcpy(g_lastName, g_loadedName, sizeof g_lastName);
    return 1;
  }
  g_context = VoiceLoadContext{ctx, 0, g_loadedName, 0, 0, 1};
  VoiceLoadWorker& worker = AdvVoiceLoadWorker();
  worker.Reset();
  worker.SetContext(&g_context);
  AdvVoiceLoadPendingSet(true);
  // Without a work thread to take it the job runs here; the page still
  // starts in the next frame.
  if (!Kuv().KuvAttachWorkProcess(VoiceLoadWorkerEntry, &worker)) VoiceLoadWorkerEntry(&worker);
  return 0;
}

void VoiceLoadWorkerEntry(void* worker) { AdvWorkerEntry(worker); }

const char* AdvVoiceLoadedName() { return g_loadedName; }
const char* AdvVoiceLastName() { return g_lastName; }
VoiceLoadContext& AdvVoiceLoadContext() { return g_context; }
