// Sound channels and their banks: the record of one loaded sound, the seven
// fixed banks, handles, the sound lock and the volumes. The exports, the
// decoders' opens and fills and the sound thread all work on this state.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "kuv/include/kuv.h"
#include "kuv/sound/decode/source.h"
#include "kuv/sound/mixer/mixer.h"

namespace kuv::sound {

// Command words to the sound thread.
enum Command : int {
  kCmdNone = 0,
  kCmdPlay = 2,
  kCmdStop = 3,
  kCmdRelease = 4,
  kCmdIdle = 5,
  kCmdFadePlay = 6,
  kCmdFadeStop = 7,
  kCmdPause = 9,
  kCmdResume = 10,
};

enum FadeState : int { kFadeNone = 0, kFadeIn = 1, kFadeOut = 2 };

constexpr uint32_t kStreamBytes = 352800;  // two seconds of the stream format
constexpr uint32_t kHalfBytes = 176400;
constexpr int kKinds = 7;
constexpr int kBankSizes[kKinds + 1] = {0, 2, 2, 16, 16, 64, 16, 8};
constexpr uint32_t kWaitPolls = 99999;  // ms a posting call waits at most

struct SoundChannel {
  VoiceId buffer = 0;                   // static buffer, or the stream buffer of kinds 1 and 2
  std::unique_ptr<SoundSource> source;  // null when closed
  int playing = 0;
  int reserved = 0;
  int loop = 0;
  int loaded = 0;
  int isOgg = 0;
  int endReached = 0;
  int paused = 0;
  uint32_t start = 0;
  uint32_t loopStart = 0;
  uint32_t end = 0;
  uint32_t readPosition = 0;
  uint32_t bufferBytes = 0;
  int command = 0;
  int type = 0;
  int fadeState = 0;
  uint32_t fadeStart = 0;
  uint32_t fadeTime = 0;
  int volume = 0;
  int effectiveVolume = 0;
  char name[32] = {};
  uint32_t playedPosition = 0;
  uint32_t lastPlayCursor = 0;
  float gain = 0.0f;
  uint32_t dataOffset = 0;
  // Taken by a load that is still opening its file outside the lock.
  bool claimed = false;
};

struct SoundCore {
  Mixer mixer;
  std::recursive_mutex lock;  // the sound lock: every channel
  SoundChannel banks[kKinds + 1][64];
  // The thread's four stream buffers: music 0 and 1, then kind-1 0 and 1.
  VoiceId streams[4] = {};
  int lastEvent = 0;  // SoundLastEvent
  int primary = 10000;
  int master[8] = {10000, 10000, 10000, 10000, 0, 0, 0, 0};
  bool globalFocus = false;  // start-up flags bit 0
  std::atomic<bool> ready{false};
  std::atomic<bool> threadRunning{false};
  std::atomic<bool> stopThread{false};
  std::atomic<uint64_t> syncTicket{0};
  // Steps of the thread, for the callers that wait for a command.
  std::mutex stepMutex;
  std::condition_variable stepCv;
  uint64_t steps = 0;       // under stepMutex
  uint64_t doneTicket = 0;  // the sync ticket seen by the last finished step
};

// The state between sound start-up and end, else null.
SoundCore* Sound();
void SetSound(SoundCore* core);

// The kind and index of a handle, or false when it names no channel.
bool SplitHandle(SoundHandle h, int* kind, int* index);
inline SoundHandle MakeHandle(int kind, int index) {
  return static_cast<SoundHandle>(index) | static_cast<SoundHandle>(kind) << 28;
}
// The channel of a handle, or null.
SoundChannel* ChannelOf(SoundCore& s, SoundHandle h);
inline bool Streamed(int kind) { return kind == 1 || kind == 2; }

// Banks by load type as KuvSoundLoad fills them, and as KuvSoundCopy and
// the inspection calls choose them.
int LoadKind(int type);
int CountKind(int type);  // KuvSoundGetChannelCount, KuvSoundSetVolume; KuvSoundReleaseEx but for 7

// The master volume of a load type; types outside 0-7 play at full.
int MasterOf(const SoundCore& s, int type);
// The channel's attenuation by the volume law, sent to its buffer.
void ApplyVolume(SoundCore& s, SoundChannel& c);
// The attenuation of an effective volume e at the primary volume.
void ApplyEffective(SoundCore& s, SoundChannel& c, int effective);

// Copies a name into the channel's field, cut to 31 bytes at a Shift-JIS
// character boundary.
void CopyName(SoundChannel& c, const char* name);

}  // namespace kuv::sound
