// Loading, copying and releasing sounds.
#include <strings.h>

#include <cstring>

#include "kuv/core/debug/debugger.h"
#include "kuv/sound/channel/post.h"
#include "kuv/sound/decode/open.h"

namespace kuv::sound {

namespace {

// A slot is taken in three ways: it holds a sound, it is set aside by a reservation, or a load has
// claimed it and is still opening its file.
bool Free(const SoundChannel& c) { return !c.loaded && !c.reserved && !c.claimed; }

// Claims the first free channel of the bank; -1 (and the log line) when full.
int Claim(SoundCore& s, int kind) {
  // The caller holds the sound lock, so that testing and claiming are one step and two loads
  // cannot get the same slot.
  for (int i = 0; i < kBankSizes[kind]; ++i) {
    if (Free(s.banks[kind][i])) {
      s.banks[kind][i].claimed = true;
      return i;
    }
  }
  KuvErrorLogPrintf("[%d] channel all use", kBankSizes[kind]);
  return -1;
}

// Goes by what follows the last dot, in either case: "a.b.OGG" is Ogg, and a name without a dot is
// opened as WAV.
bool IsOggName(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot && strcasecmp(dot + 1, "ogg") == 0;
}

// Puts an opened record into its claimed slot; a stream bank keeps the
// thread's buffer and the slot's reservation.
void Commit(SoundChannel& slot, SoundChannel&& opened, int kind) {
  // The move below replaces the whole record, so what belongs to the slot and not to the sound has
  // to be carried over first.
  if (Streamed(kind)) {
    opened.buffer = slot.buffer;
    opened.bufferBytes = slot.bufferBytes;
    opened.reserved = slot.reserved;
    opened.lastPlayCursor = slot.lastPlayCursor;
  }
  opened.claimed = false;
  slot = std::move(opened);
}

// A fresh record for a load of this type into a claimed slot.
SoundChannel Fresh(int type, int volume) {
  SoundChannel f;
  f.type = type;
  f.command = kCmdNone;
  f.volume = volume;
  return f;
}

// Claims a free channel of the bank under the sound lock; -1 when full.
int ClaimLocked(SoundCore& s, int kind) {
  // The lock ends on return and the file is opened without it; until Finish the claimed flag alone
  // keeps other loads off the slot.
  SoundLock lock(s.lock);
  return Claim(s, kind);
}

// Puts what the open made into the claimed slot, or frees the slot when
// the open failed; the handle or 0.
SoundHandle Finish(SoundCore& s, int kind, int index, int opened, SoundChannel&& f) {
  SoundLock lock(s.lock);
  SoundChannel& slot = s.banks[kind][index];
  if (!opened) {
    // Only the claim is undone. The record was never committed, so a stream slot still has its
    // buffer and its reservation.
    slot.claimed = false;
    return 0;
  }
  Commit(slot, std::move(f), kind);
  // Works on the slot, since f has been moved from by now.
  if (!Streamed(kind)) ApplyVolume(s, slot);
  return MakeHandle(kind, index);
}

// Claims a slot under the lock, opens the file into a local record without holding it, then
// commits under the lock again, so a half-filled record does not show up in the bank.
SoundHandle Load(const char* name, int type, const SoundLoopRecord* loop, int kind, float gain) {
  SoundCore* s = Sound();
  if (!s || !name) return 0;
  const int index = ClaimLocked(*s, kind);
  if (index < 0) return 0;
  SoundChannel f = Fresh(type, 10000);
  f.gain = gain;
  const int ok = IsOggName(name) ? SoundOggOpen(*s, f, name, loop) : SoundWavOpen(*s, f, name, loop);
  // KuvSoundLoad passes a gain of 0, which like 1 leaves the sound as opened. The gain is applied
  // while the record is still local.
  if (ok && !Streamed(kind) && gain > 0.0f && gain != 1.0f) ApplyGain(*s, f, gain);
  return Finish(*s, kind, index, ok, std::move(f));
}

}  // namespace

}  // namespace kuv::sound

using namespace kuv::sound;

// The type picks the bank through LoadKind: type 3 goes to stream bank 2, type 2 to bank 7, type 0
// to bank 3.
extern "C" SoundHandle KuvSoundLoad(const char* name, int type, const SoundLoopRecord* loop) {
  return Load(name, type, loop, LoadKind(type), 0.0f);
}

extern "C" SoundHandle KuvSoundLoadEx(const char* name, int type, const SoundLoopRecord* loop, float gain) {
  if (type != 4) return 0;
  return Load(name, type, loop, 4, gain);
}

// Voice streams live in bank 1 and carry type 0, so the master volume at index 0 is the one that
// MasterOf gives for them.
extern "C" SoundHandle KuvSoundLoadVerEpeg(const char* name) {
  SoundCore* s = Sound();
  if (!s || !name) return 0;
  const int index = ClaimLocked(*s, 1);
  if (index < 0) return 0;
  SoundChannel f = Fresh(0, 10000);
  const int ok = SoundVoiceStreamOpen(*s, f, name);
  return Finish(*s, 1, index, ok, std::move(f));
}

// Fills the channel that the caller names instead of searching for a free one; bank 1 is refused.
extern "C" int KuvSoundOggCreate(const char* name, SoundHandle channel, const SoundLoopRecord* loop) {
  SoundCore* s = Sound();
  int kind, index;
  if (!s || !name || !SplitHandle(channel, &kind, &index) || kind == 1) return 0;
  SoundChannel f;
  {
    SoundLock lock(s->lock);
    SoundChannel& slot = s->banks[kind][index];
    // The reservation is not tested, so a channel handed out by KuvSoundLoadSetReserved can be
    // filled here.
    if (slot.loaded || slot.claimed) return 0;
    slot.claimed = true;
    // Fresh drops the slot's settings, so type and volume are read from it first: a volume of 7000
    // is kept, 0 becomes 10000. Bank 2 gets type 3 whatever the slot held.
    f = Fresh(kind == 2 ? 3 : slot.type, slot.volume ? slot.volume : 10000);
  }
  const int ok = SoundOggOpen(*s, f, name, loop);
  return Finish(*s, kind, index, ok, std::move(f)) ? 1 : 0;
}

// The handle returned names a channel that is still empty; the reservation makes Free fail, so
// ordinary loads pass over it.
extern "C" SoundHandle KuvSoundLoadSetReserved(int, int type) {
  SoundCore* s = Sound();
  if (!s || type != 3) return 0;
  SoundLock lock(s->lock);
  for (int i = 0; i < 2; ++i) {
    SoundChannel& c = s->banks[2][i];
    if (Free(c)) {
      c.reserved = 1;
      return MakeHandle(2, i);
    }
  }
  KuvErrorLogPrintf("[%d] channel all use", 2);
  return 0;
}

extern "C" int KuvSoundSetReserved(int type, SoundHandle handle, int value) {
  SoundCore* s = Sound();
  int kind, index;
  if (!s || type != 3 || !SplitHandle(handle, &kind, &index) || kind != 2) return 0;
  SoundLock lock(s->lock);
  s->banks[2][index].reserved = value;
  return 1;
}

extern "C" int KuvSoundRelease(SoundHandle handle) {
  SoundCore* s = Sound();
  int kind, index;
  if (!s || !SplitHandle(handle, &kind, &index)) return 0;
  SoundChannel& c = s->banks[kind][index];
  {
    SoundLock lock(s->lock);
    // Comes before the loaded test, so releasing a reserved but empty channel still gives up the
    // reservation, although the result is 0.
    if (kind == 2) c.reserved = 0;
    if (!c.loaded) return 0;
    s->lastEvent = 0;
    c.fadeState = kFadeNone;
    c.command = kCmdRelease;
  }
  // Outside the lock, so that the sound thread can get at the channel. The result is 1 even if the
  // wait runs out.
  WaitReleased(*s, c);
  return 1;
}

extern "C" int KuvSoundReleaseEx(int type) {
  SoundCore* s = Sound();
  if (!s) return 0;
  // CountKind would turn 7 into bank 3, so it is caught before.
  const int kind = type == 7 ? 1 : CountKind(type);  // 7 is the voice streams here
  // The lock is taken anew for each channel and not held around the loop: it is recursive, so an
  // outer hold would last through the wait inside KuvSoundRelease.
  for (int i = 0; i < kBankSizes[kind]; ++i) {
    bool loaded;
    {
      SoundLock lock(s->lock);
      loaded = s->banks[kind][i].loaded != 0;
    }
    if (loaded) KuvSoundRelease(MakeHandle(kind, i));
  }
  // The loop passes over empty channels, so their reservations are cleared here.
  if (kind == 2) {
    SoundLock lock(s->lock);
    s->banks[2][0].reserved = s->banks[2][1].reserved = 0;
  }
  return 1;
}

// Stays under the lock from the loaded test to the end, so the source cannot be changed by another
// holder of the lock while it is copied. The source is loaded, so Claim cannot return its own
// slot.
extern "C" SoundHandle KuvSoundCopy(SoundHandle handle, int type) {
  SoundCore* s = Sound();
  int kind, index;
  // A duplicate of or in place of a stream buffer would take the thread's buffer.
  if (!s || !SplitHandle(handle, &kind, &index) || Streamed(kind) || type == 0 || type == 3) return 0;
  const int target = LoadKind(type);
  SoundLock lock(s->lock);
  const SoundChannel& from = s->banks[kind][index];
  if (!from.loaded) return 0;
  const int slot = Claim(*s, target);
  if (slot < 0) return 0;
  SoundChannel& to = s->banks[target][slot];
  const VoiceId copy = s->mixer.Duplicate(from.buffer);
  if (!copy) {
    kuv::DebuggerWrite("error : SoundCopy");
    to.claimed = false;
    return 0;
  }
  // This also clears the claim; the loaded flag set below takes over holding the slot before the
  // lock is left.
  to = SoundChannel{};
  to.buffer = copy;
  to.loaded = from.loaded;
  to.loop = from.loop;
  to.isOgg = from.isOgg;
  to.start = from.start;
  to.loopStart = from.loopStart;
  to.end = from.end;
  to.bufferBytes = from.bufferBytes;
  // The type argument chose only the bank. The copy keeps the source's type and so follows the
  // same master volume.
  to.type = from.type;
  to.volume = from.volume;
  to.effectiveVolume = from.effectiveVolume;
  std::memcpy(to.name, from.name, sizeof to.name);
  to.gain = from.gain;
  to.dataOffset = from.dataOffset;
  ApplyVolume(*s, to);
  return MakeHandle(target, slot);
}
