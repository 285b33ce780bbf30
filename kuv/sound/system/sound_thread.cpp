/*
 * Runs the sound thread: it waits up to 10 ms for a mixer event, handles the queued events, then
 * steps every channel. A step advances the played position, the fade and then the command, so a
 * fade that has just ended lets its pending command run in the same step. Events and steps run
 * under the sound lock; the finished ticket is published afterwards under stepMutex, where
 * SoundThreadSync waits for it.
 */
#include "kuv/sound/system/sound_thread.h"

#include <cstring>

#include "kuv/sound/channel/volume_law.h"
#include "kuv/sound/decode/fill.h"

namespace kuv::sound {

namespace {

constexpr uint32_t kStepMs = 10;
constexpr PcmFormat kStreamFormat{kOutputRate, 2, 16};
// Channels are stepped in this bank order, and released at the end in the other.
constexpr int kStepOrder[kKinds] = {1, 2, 7, 3, 4, 5, 6};
constexpr int kReleaseOrder[kKinds] = {4, 5, 6, 2, 7, 3, 1};

uint32_t FrameTime() { return KuvtimeGetTime(); }

bool Pending(int command) {
  return command == kCmdPlay || command == kCmdStop || command == kCmdRelease || command == kCmdFadePlay ||
         command == kCmdFadeStop || command == kCmdPause || command == kCmdResume;
}

void Silence(SoundCore& s, SoundChannel& c) {
  Region r;
  if (!s.mixer.Lock(c.buffer, 0, 0, &r)) return;
  std::memset(r.first, 0, r.firstBytes);
  s.mixer.Unlock(c.buffer);
}

void PlayBuffer(SoundCore& s, SoundChannel& c, int kind) { s.mixer.Play(c.buffer, c.loop || Streamed(kind)); }

// Kinds 1 and 2 seek and prime before the voice starts, so that the buffer holds the new data when
// the cursor moves. Kind 2 starts at c.start and resets the played position, kind 1 goes on from
// readPosition, and the others just restart their buffer at 0.
void Play(SoundCore& s, SoundChannel& c, int kind) {
  if (Streamed(kind) && !c.source) {
    c.command = kCmdIdle;  // closed meanwhile: nothing to play
    return;
  }
  s.mixer.SetPosition(c.buffer, 0);
  if (kind == 2) {
    c.source->StreamSeek(c.start);
    c.readPosition = c.start;
    c.endReached = 0;
    SoundPrime(s, c);
    c.playedPosition = c.start;
    c.lastPlayCursor = 0;
  } else if (kind == 1) {
    c.source->StreamSeek(c.readPosition);
    c.endReached = 0;
    SoundPrime(s, c);
  }
  PlayBuffer(s, c, kind);
  c.command = kCmdIdle;
  c.playing = 1;
  c.endReached = 0;
  s.lastEvent = kCmdPlay;
}

// Kind 2 drops its source and must be given one again before it can play, while kind 1 keeps it
// and goes back to loopStart for the next Play.
void Stop(SoundCore& s, SoundChannel& c, int kind) {
  s.mixer.Stop(c.buffer);
  if (kind == 2) {
    Silence(s, c);
    s.mixer.SetPosition(c.buffer, 0);
    c.source.reset();
    c.loaded = 0;
    c.reserved = 0;
  } else if (kind == 1) {
    c.readPosition = c.loopStart;
  }
  c.playing = 0;
  c.command = kCmdIdle;
  if (s.lastEvent == 0) s.lastEvent = kCmdStop;
}

// The stream buffers outlive a release, so only the channel's state is cleared; any other channel
// gives its voice back and is reset whole.
void Release(SoundCore& s, SoundChannel& c, int kind) {
  s.mixer.Stop(c.buffer);
  if (Streamed(kind)) Silence(s, c);
  c.source.reset();
  if (!Streamed(kind)) {
    s.mixer.Release(c.buffer);
    c = SoundChannel{};
  } else {
    c.playing = 0;
    c.command = kCmdNone;
    c.loaded = 0;
    c.reserved = 0;
  }
  s.lastEvent = kCmdRelease;
}

void StepPlayedPosition(SoundCore& s, SoundChannel& c) {
  const int64_t at = s.mixer.Position(c.buffer);
  if (at < 0) return;
  const uint32_t cursor = static_cast<uint32_t>(at);
  // With a buffer of 1000 bytes, a move from 900 to 100 counts as 1000 - 900 + 100 = 200. This
  // holds only while steps come more often than the cursor goes round the buffer.
  const uint32_t delta =
      cursor >= c.lastPlayCursor ? cursor - c.lastPlayCursor : c.bufferBytes - c.lastPlayCursor + cursor;
  c.playedPosition += delta;
  if (c.playedPosition >= c.end) {
    // With end 1000 and loopStart 400, position 1100 becomes 500. An empty loop range is kept out,
    // as subtracting 0 would never end.
    if (c.loop && c.end > c.loopStart) {
      while (c.playedPosition >= c.end) c.playedPosition -= c.end - c.loopStart;
    } else {
      c.playedPosition = c.end;
    }
  }
  c.lastPlayCursor = cursor;
}

// A fade time of 1000 with 250 elapsed gives a quarter of the effective volume fading in and three
// quarters fading out. A time of 0 ends at once and is never divided by.
void StepFade(SoundCore& s, SoundChannel& c, uint32_t now) {
  if (c.fadeState != kFadeIn && c.fadeState != kFadeOut) return;
  const uint32_t t = now - c.fadeStart;
  const int e = EffectiveVolume(MasterOf(s, c.type), c.volume);
  const float done = c.fadeTime ? static_cast<float>(t) / static_cast<float>(c.fadeTime) : 1.0f;
  if (c.fadeState == kFadeIn) {
    if (t >= c.fadeTime) {
      ApplyVolume(s, c);
      c.fadeState = kFadeNone;
    } else {
      ApplyEffective(s, c, static_cast<int>(done * static_cast<float>(e)));
    }
  } else if (t >= c.fadeTime) {
    c.fadeState = kFadeNone;  // the pending stop or pause runs now
  } else {
    ApplyEffective(s, c, static_cast<int>((1.0f - done) * static_cast<float>(e)));
  }
}

void StepCommand(SoundCore& s, SoundChannel& c, int kind, uint32_t now) {
  // A resume plays at once, also while its fade-in runs.
  if (c.fadeState != kFadeNone && c.command != kCmdResume) return;
  switch (c.command) {
    case kCmdFadePlay:
      if (s.lastEvent == kCmdPlay) break;
      c.fadeState = kFadeIn;
      c.fadeStart = now;
      // Silenced before Play, or the first frames would sound at the old volume until the next
      // fade step.
      s.mixer.SetVolume(c.buffer, kSilence);
      Play(s, c, kind);
      break;
    case kCmdPlay:
      Play(s, c, kind);
      break;
    case kCmdStop:
      Stop(s, c, kind);
      break;
    case kCmdFadeStop:
      if (s.lastEvent == kCmdFadeStop) break;
      c.fadeState = kFadeOut;
      // The fade now in progress holds this stop back until StepFade clears it.
      c.command = kCmdStop;
      c.fadeStart = now;
      s.lastEvent = kCmdFadeStop;
      if (c.fadeTime == 0) {
        c.fadeState = kFadeNone;
        Stop(s, c, kind);
      }
      break;
    case kCmdRelease:
      Release(s, c, kind);
      break;
    case kCmdPause:
      s.mixer.Stop(c.buffer);
      c.command = kCmdIdle;
      s.lastEvent = kCmdPause;
      break;
    case kCmdResume:
      PlayBuffer(s, c, kind);
      // Without a fade-in, back at the volume the law gives (a fade-out
      // before the pause left it low).
      if (c.fadeState == kFadeNone) ApplyVolume(s, c);
      c.command = kCmdIdle;
      s.lastEvent = kCmdResume;
      break;
    default:
      break;
  }
}

// Stream buffer i (music 0, 1, then kind-1 0, 1) and its channel.
SoundChannel& StreamChannel(SoundCore& s, uint32_t i) { return i < 2 ? s.banks[2][i] : s.banks[1][i - 2]; }

void HandleEvent(SoundCore& s, const MixEvent& e) {
  // The cookie is checked before it indexes streams, and the voice id then rejects events of a
  // voice that is not that stream.
  if (e.kind == MixEvent::kWake || e.cookie > 3 || e.voice != s.streams[e.cookie]) return;
  SoundChannel& c = StreamChannel(s, e.cookie);
  if (e.kind == MixEvent::kStop) {
    // A stopped music buffer is idle again, unless it is paused or a
    // newer command waits.
    if (e.cookie < 2 && !c.paused && !Pending(c.command)) c.command = kCmdIdle;
    return;
  }
  // The cursor at the start frees the second half; at the middle the first.
  SoundFillHalf(s, c, e.index == 0 ? 1 : 0, true);
}

bool CreateStreams(SoundCore& s) {
  static constexpr uint32_t kNotes[3] = {0, kHalfBytes, kStopOffset};
  for (uint32_t i = 0; i < 4; ++i) {
    s.streams[i] = s.mixer.Create(kStreamFormat, kStreamBytes, s.globalFocus);
    if (!s.streams[i] || !s.mixer.SetNotifications(s.streams[i], kNotes, 3, i)) return false;
  }
  for (int i = 0; i < 3; ++i) s.master[i] = 10000;
  s.master[3] = 10000;
  for (uint32_t i = 0; i < 4; ++i) {
    SoundChannel& c = StreamChannel(s, i);
    c.buffer = s.streams[i];
    c.bufferBytes = kStreamBytes;
    c.volume = 10000;
    c.command = kCmdIdle;
  }
  return true;
}

}  // namespace

void SoundStepChannels(SoundCore& s) {
  const uint32_t now = FrameTime();
  for (int kind : kStepOrder) {
    for (int i = 0; i < kBankSizes[kind]; ++i) {
      SoundChannel& c = s.banks[kind][i];
      if (kind == 2 && c.loaded && c.playing) StepPlayedPosition(s, c);
      StepFade(s, c, now);
      StepCommand(s, c, kind, now);
    }
  }
}

void SoundThreadProc(SoundCore& s, host::Event& started, bool failStart) {
  if (failStart || !CreateStreams(s)) {
    started.Set();
    return;
  }
  s.threadRunning.store(true);
  // Set before the event, since the waiter reads ready as soon as it wakes.
  s.ready.store(true);
  started.Set();
  while (!s.stopThread.load()) {
    MixEvent e;
    const bool got = s.mixer.WaitEvent(&e, kStepMs);
    // Read before the step begins; read later, it could include a request that this step did not
    // fully serve.
    const uint64_t ticket = s.syncTicket.load();
    {
      std::lock_guard<std::recursive_mutex> lock(s.lock);
      if (got) {
        HandleEvent(s, e);
        while (s.mixer.WaitEvent(&e, 0)) HandleEvent(s, e);
      }
      SoundStepChannels(s);
    }
    {
      std::lock_guard<std::mutex> lock(s.stepMutex);
      ++s.steps;
      s.doneTicket = ticket;
    }
    s.stepCv.notify_all();
  }
  {
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    // Loaded channels go first, because releasing a stream channel still stops and clears its
    // voice.
    for (int kind : kReleaseOrder)
      for (int i = 0; i < kBankSizes[kind]; ++i)
        if (s.banks[kind][i].loaded) Release(s, s.banks[kind][i], kind);
    for (VoiceId& v : s.streams) {
      s.mixer.Release(v);
      v = 0;
    }
  }
  s.threadRunning.store(false);
  s.stepCv.notify_all();
}

}  // namespace kuv::sound
