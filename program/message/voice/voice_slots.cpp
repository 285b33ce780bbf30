/*
 * Loads, starts, waits for and releases the sounds in the voice slots of SoundState. A voice takes
 * one of two paths: AdvVoicePlay loads and starts it in one call, or AdvVoiceRead only loads it
 * and AdvVoicePlayLoaded starts it later. Both try the name as a set file first and fall back to a
 * single sound. AdvVoiceUpdate releases what has finished, but leaves the slots alone while the
 * pending flag is up. The start and end hooks run script code through the voice-call entry that
 * matches the window's voice name.
 */
#include "program/message/voice/voice_slots.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "host/clock.h"
#include "host/file.h"
#include "program/engine/run/main_task.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/run/worker.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/vm/vm.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/sound/bgm.h"
#include "program/message/sound/sound_loader.h"
#include "program/message/voice/bgv.h"
#include "program/message/voice/voice_char.h"
#include "program/message/window/text_window_access.h"

namespace {

constexpr int kSetSize = 8;
constexpr int kSystemSlot = 8;
constexpr uint32_t kReleaseWaitMs = 5000;

// Raised before the job is handed to the work thread; the release store pairs with the acquire
// load, so a thread that sees the new value also sees what was written before it.
std::atomic<bool> g_pending{false};
// A voice-call hook runs the script from inside a command; one at a time.
bool g_hookRunning = false;

struct VoiceSet {
  char names[kSetSize][32];
  bool present[kSetSize];
};

// a-z upper-cased; the byte after a Shift-JIS lead byte passes unchanged.
void UpperCase(char* name) {
  for (size_t i = 0; name[i]; ++i) {
    const uint8_t c = uint8_t(name[i]);
    if (c >= 0x80) {
      // Without this stop a high byte at the very end would make the index step past the
      // terminator.
      if (!name[i + 1]) break;
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      name[i] = char(c - 'a' + 'A');
    }
  }
}

// The voice set file of a name: false when it does not open. Records of 32
// bytes, at most 8, until the bytes read reach the file's size; a short
// record leaves its slot empty.
bool VoiceSetRead(const char* name, VoiceSet* set) {
  *set = VoiceSet{};
  char path[48];
  std::snprintf(path, sizeof path, "%s.mix", name);
  FileWindow window{};
  KuvFile h = Kuv().KuvFileCreate(path, &window);
  if (h == KUV_INVALID_FILE) return false;
  // The window gives the set's place inside the opened file, so reading begins at its start and is
  // limited by its size; a size of 96 yields three records.
  if (host::SetFilePointer(h, int64_t(window.start), host::kFileBegin) >= 0) {
    uint32_t total = 0;
    for (int i = 0; i < kSetSize && total < window.size; ++i) {
      char record[32] = {};
      uint32_t got = 0, want = 32;
      while (got < want) {
        uint32_t n = 0;
        if (!host::ReadFile(h, record + got, want - got, &n) || n == 0) break;
        got += n;
      }
      total += got;
      if (got < 32) break;  // the end of the file: nothing after it
      record[31] = '\0';
      std::memcpy(set->names[i], record, 32);
      UpperCase(set->names[i]);
      set->present[i] = true;
    }
  }
  host::CloseHandle(h);
  // True means that the file opened, not that it held members; the callers then treat the name as
  // a set and do not try it as a single voice.
  return true;
}

bool VoiceCheckIs(const GameContext* ctx) { return AdvGameStateOf(ctx)->voiceCheck != 0; }

void LoadFailTrace(const GameContext* ctx, const char* name) {
  if (VoiceCheckIs(ctx)) Kuv().KuvDebugPrintf(0, "", "voice file read : %s", name);
}

void Start(SoundHandle h, uint32_t flags, int32_t fade) {
  if (flags & kVoiceFade)
    Kuv().KuvSoundPlayFade(h, int(flags & kVoiceLoop), fade);
  else
    Kuv().KuvSoundPlay(h, int(flags & kVoiceLoop));
}

void SlotRelease(VoiceSlot& v) {
  if (v.handle) Kuv().KuvSoundRelease(v.handle);
  v = VoiceSlot{};
}

void Copy(char (&dst)[32], const char* src) { std::snprintf(dst, sizeof dst, "%s", src); }

void BgmLower(GameContext* ctx, uint32_t flags) {
  if (!(flags & kVoiceNoBgmLower)) AdvBgmAutoVolumeApply(ctx, true);
}

// The members of a set into slots 0-7. On the work thread (prepared) the
// loader reads no game state and an object's pan waits for the frame step.
void SetLoad(GameContext* ctx, const VoiceSet& set, uint32_t flags, bool prepared) {
  SoundState& s = ctx->sound;
  for (int i = 0; i < kSetSize; ++i) {
    if (!set.present[i]) continue;
    const char* name = set.names[i];
    VoiceSlot& v = s.voiceSlots[i];
    // Only slots with a member are emptied here; the others keep their sound, so slots 0-7 must be
    // released before a set is loaded.
    SlotRelease(v);
    v.handle = prepared ? AdvSoundFileLoad(name, 1, 0.0f, nullptr) : AdvSoundLoad(ctx, name, 1, 0.0f, nullptr);
    if (!v.handle)
      LoadFailTrace(ctx, name);
    else
      AdvVoiceSettingsApply(ctx, v.handle, name, flags, &v.autoPan, !prepared);
    if (!prepared) Copy(v.name, name);
    if (flags & kVoiceWait) s.voiceWaitMask |= 1u << i;
  }
}

// One voice into slot: false when it did not load.
bool SingleLoad(GameContext* ctx, int32_t slot, const char* name, uint32_t flags, bool prepared) {
  SoundState& s = ctx->sound;
  VoiceSlot& v = s.voiceSlots[slot];
  SlotRelease(v);
  const int type = slot == kSystemSlot ? 7 : 1;
  v.handle = prepared ? AdvSoundFileLoad(name, type, 0.0f, nullptr) : AdvSoundLoad(ctx, name, type, 0.0f, nullptr);
  if (!v.handle) {
    LoadFailTrace(ctx, name);
    return false;
  }
  if (!prepared) Copy(v.name, name);
  AdvVoiceSettingsApply(ctx, v.handle, name, flags, &v.autoPan, !prepared);
  if (slot != kSystemSlot) BgmLower(ctx, flags);
  AdvBgvAutoPause(ctx, name);
  if (flags & kVoiceWait) s.voiceWaitMask |= 1u << slot;
  return true;
}

// The current position goes on the return list first, so that the hook script can come back to it;
// when the push or the jump fails the hook does not run.
void HookRun(GameContext* ctx, uint32_t point) {
  if (!AdvDataEntryPush(ctx, kListReturn, ctx->cursor.pc, kEntryHook)) return;
  if (!AdvScriptJump(ctx, point)) return;
  g_hookRunning = true;
  AdvScriptRun(ctx);
  g_hookRunning = false;
}

bool HookNested(const char* which) {
  if (!g_hookRunning) return false;
  Kuv().KuvDebugPrintf(0, "", "voice_call : %s skipped inside a hook", which);
  return true;
}

}  // namespace

// Compares just the first prefixLength characters: with 3, a name beginning VO_ is dropped. A
// present pack or a length of 0 or less drops nothing.
bool AdvVoicePackDropped(const char* name) {
  const VoiceGlobals& g = AdvVoiceGlobals();
  return !g.packed && g.prefixLength > 0 && std::strncmp(name, "VO_ZORVANTEKI", size_t(g.prefixLength)) == 0;
}

int AdvVoicePlay(GameContext* ctx, int32_t slot, const char* name, uint32_t flags, int32_t fade, bool skipTest) {
  SoundState& s = ctx->sound;
  // The old wait is dropped before the name is tested, so even an empty name ends it.
  s.voiceWaitMask = 0;
  if (!name[0]) return 0;
  if (skipTest && (AdvSkipIs(ctx) & kVoiceSkipBits)) {
    if (AdvVoicePackDropped(name)) return 0;
    AdvVoiceFileCheck(ctx, name, 1);
    return 1;
  }
  VoiceSet set;
  // A set replaces all of slots 0-7 whatever slot was asked for, while a single voice replaces
  // only its own slot.
  if (VoiceSetRead(name, &set)) {
    AdvVoiceCallEnd(ctx);
    AdvVoiceSlotsRelease(ctx);
    AdvBgvAutoPause(ctx, nullptr);
    SetLoad(ctx, set, flags, false);
    BgmLower(ctx, flags);
    AdvVoicePlayLoaded(ctx, flags, fade);
    return 2;
  }
  if (!SingleLoad(ctx, slot, name, flags, false)) return 0;
  Start(s.voiceSlots[slot].handle, flags, fade);
  return 2;
}

// May run beside the main thread and starts nothing. Before it is posted AdvVoicePreload has
// emptied slots 0-7 and raised the pending flag, so AdvVoiceUpdate keeps away from the slots being
// filled.
int32_t AdvVoiceRead(void* job) {
  const auto* j = static_cast<const VoiceLoadContext*>(job);
  if (!j || !j->ctx || !j->name) return 0;
  GameContext* ctx = j->ctx;
  ctx->sound.voiceWaitMask = 0;
  VoiceSet set;
  if (VoiceSetRead(j->name, &set)) {
    SetLoad(ctx, set, j->flags, true);
    BgmLower(ctx, j->flags);
    return 2;
  }
  // Slot 8 is kept and other numbers outside 0-7 fall back to 0, so 9 and -1 both load into slot
  // 0.
  const int32_t slot = j->slot == kSystemSlot ? kSystemSlot : (j->slot < 0 || j->slot > 7 ? 0 : j->slot);
  return SingleLoad(ctx, slot, j->name, j->flags, true) ? 2 : 0;
}

void AdvVoicePlayLoaded(GameContext* ctx, uint32_t flags, int32_t fade) {
  for (int i = 0; i < kSetSize; ++i)
    if (SoundHandle h = ctx->sound.voiceSlots[i].handle) Start(h, flags, fade);
}

int AdvVoiceSkipTest(GameContext* ctx, const char* name) {
  if (!(AdvSkipIs(ctx) & kVoiceSkipBits)) return 2;
  if (AdvVoicePackDropped(name)) return 0;
  AdvVoiceFileCheck(ctx, name, 1);
  return 1;
}

void AdvVoiceSlotsRelease(GameContext* ctx) {
  for (int i = 0; i < kSetSize; ++i) {
    VoiceSlot& v = ctx->sound.voiceSlots[i];
    if (v.handle) SlotRelease(v);
  }
}

void AdvVoiceStop(GameContext* ctx, int32_t slot) {
  AdvVoiceCallEnd(ctx);
  if (slot == -1)
    AdvVoiceSlotsRelease(ctx);
  else if (slot >= 0 && slot < kVoiceSlotCount && ctx->sound.voiceSlots[slot].handle)
    SlotRelease(ctx->sound.voiceSlots[slot]);
  if (slot != kSystemSlot) AdvBgvAutoPause(ctx, nullptr);
}

int AdvVoiceWaitUpdate(GameContext* ctx) {
  SoundState& s = ctx->sound;
  if (s.voiceWaitMask == 0) return 0;
  const uint32_t keys =
      AdvButtonHeaderGet(ctx).keyReleaseMode ? Kuv().KuvInputGetKeyPull() : Kuv().KuvInputGetKeyPush();
  const bool skipping = AdvSkipIs(ctx) != 0;
  for (int i = 0; i < kVoiceSlotCount; ++i) {
    const uint32_t bit = 1u << i;
    if (!(s.voiceWaitMask & bit)) continue;
    VoiceSlot& v = s.voiceSlots[i];
    if (Kuv().KuvSoundPlayIs(v.handle)) {
      // A key or a skip ends the wait at once but only fades the sound. The handle stays in its
      // slot until AdvVoiceUpdate finds it no longer playing and releases it.
      if (skipping || (keys & kAdvanceKeys)) {
        s.voiceWaitMask &= ~bit;
        Kuv().KuvSoundStopFade(v.handle, 1000);
      }
    } else {
      s.voiceWaitMask &= ~bit;
      SlotRelease(v);
    }
  }
  // Bits above the slots wait for nothing.
  s.voiceWaitMask &= (1u << kVoiceSlotCount) - 1;
  // A retry is asked for only while bits remain; the script stops in both cases, also when the
  // last bit has just gone.
  if (s.voiceWaitMask == 0)
    AdvSoundInputLockEnd(ctx);
  else
    AdvScriptRetry(ctx);
  ctx->cursor.stop = 1;
  return 1;
}

int AdvVoiceCallFind(GameContext* ctx) {
  char voice[32];
  Copy(voice, std::string(AdvTextVoiceOf(ctx)).c_str());
  if (!voice[0]) return -1;
  for (int i = 0; i < kVoiceCallCount; ++i) {
    const VoiceCallEntry& e = ctx->sound.voiceCalls[i];
    // The first match wins, so a longer prefix must stand before a shorter one that also fits.
    if (e.prefix[0] && AdvVoicePrefixIs(e.prefix, voice)) return i;
  }
  return -1;
}

void AdvVoiceCallStart(GameContext* ctx) {
  const int i = AdvVoiceCallFind(ctx);
  if (i < 0 || HookNested("start")) return;
  VoiceCallEntry& e = ctx->sound.voiceCalls[i];
  // An entry without a start point stays disarmed, and AdvVoiceCallEnd then skips its end point
  // too.
  e.armed = 0;
  if (e.startPoint == 0) return;
  e.armed = 1;
  HookRun(ctx, e.startPoint);
}

void AdvVoiceCallEnd(GameContext* ctx) {
  // While a voice still plays the entry stays armed, so a later call can run the end hook after
  // the sound has finished.
  if (AdvVoicePlayingIs(ctx)) return;
  const int i = AdvVoiceCallFind(ctx);
  if (i < 0) return;
  VoiceCallEntry& e = ctx->sound.voiceCalls[i];
  if (!e.armed || HookNested("end")) return;
  e.armed = 0;
  if (e.endPoint != 0) HookRun(ctx, e.endPoint);
}

int AdvVoicePlayingIs(GameContext* ctx) {
  for (int i = 0; i < kSetSize; ++i) {
    const SoundHandle h = ctx->sound.voiceSlots[i].handle;
    if (h && Kuv().KuvSoundPlayIs(h)) return 1;
  }
  return 0;
}

int AdvVoiceAudibleIs(GameContext* ctx) {
  const SoundState& s = ctx->sound;
  // Each volume is multiplied by its switch, so 80 with the switch at 0 counts as 0; widening to
  // 64 bits keeps a large product from overflowing.
  if (int64_t(s.masterVolume) * s.masterOn <= 0 || int64_t(s.voiceVolume) * s.voiceOn <= 0) return 0;
  for (int i = 0; i < kSetSize; ++i) {
    const SoundHandle h = s.voiceSlots[i].handle;
    if (h && Kuv().KuvSoundGetVolumeChannel(h) > 0) return 1;
  }
  return 0;
}

int AdvVoiceMutedIs(GameContext* ctx) { return AdvVoicePlayingIs(ctx) && !AdvVoiceAudibleIs(ctx) ? 1 : 0; }

int AdvVoiceWaitIs(GameContext* ctx) { return AdvVoicePlayingIs(ctx) && !AdvVoiceMutedIs(ctx) ? 1 : 0; }

void AdvVoiceFileCheck(GameContext* ctx, const char* name, int mode) {
  if (!VoiceCheckIs(ctx)) return;
  if (mode == 0) {
    Kuv().KuvDebugPrintf(0, "", "voice file read : %s", name);
  } else {
    VoiceSet set;
    VoiceSetRead(name, &set);
  }
}

void AdvVoiceRelease(GameContext* ctx) {
  if (g_pending.load(std::memory_order_acquire)) {
    // The work thread must not fill slots that are being released.
    const VoiceLoadWorker& worker = AdvVoiceLoadWorker();
    // Counts sleeps, not measured time; a sleep can last longer than 1 ms, so the real wait may
    // exceed 5000 ms.
    uint32_t waited = 0;
    while (!worker.GetDone() && waited < kReleaseWaitMs) {
      host::SleepMs(1);
      ++waited;
    }
    if (!worker.GetDone()) Kuv().KuvDebugPrintf(0, "", "voice load : no end after %u ms", kReleaseWaitMs);
    g_pending.store(false, std::memory_order_release);
  }
  SoundState& s = ctx->sound;
  AdvBgvReleaseAll(ctx);
  for (VoiceSlot& v : s.voiceSlots) SlotRelease(v);
  s.voiceWaitMask = 0;
  std::memset(s.autoPanTable, 0, sizeof s.autoPanTable);
}

// An empty prefix makes AdvVoiceCallFind pass over an entry, so zeroing the table turns the hooks
// off.
void AdvVoiceCallsClear(GameContext* ctx) { std::memset(ctx->sound.voiceCalls, 0, sizeof ctx->sound.voiceCalls); }

bool AdvVoiceLoadPendingIs() { return g_pending.load(std::memory_order_acquire); }
void AdvVoiceLoadPendingSet(bool pending) { g_pending.store(pending, std::memory_order_release); }

void AdvVoiceUpdate(GameContext* ctx) {
  // A prepared voice is loaded but not yet playing, so without this exit the loop would take it
  // for finished and release it.
  if (AdvVoiceLoadPendingIs()) return;
  SoundState& s = ctx->sound;
  bool playing = false;
  for (int i = 0; i < kVoiceSlotCount; ++i) {
    VoiceSlot& v = s.voiceSlots[i];
    if (!v.handle) continue;
    if (Kuv().KuvSoundPlayIs(v.handle)) {
      playing = true;
      if (s.autoPanOn && v.autoPan.mode == 2) AdvVoiceAutoPan(ctx, v.handle, &v.autoPan);
      continue;
    }
    Kuv().KuvSoundRelease(v.handle);
    // Only the handle is cleared; the name and pan settings stay in the record.
    v.handle = 0;
    if (i < kSetSize) AdvBgvAutoPause(ctx, nullptr);
  }
  // The system slot counts as playing here too, so the music volume returns only when all nine
  // slots are silent.
  if (!playing) AdvBgmAutoVolumeApply(ctx, false);
  AdvBgvUpdate(ctx);
}
