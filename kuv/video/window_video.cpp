/*
 * Plays one movie at a time over the game window; the movie, its restart position and its skip
 * state are globals guarded by g_mutex. KuvVideoPlay builds a player and starts it, and
 * VideoUpdate then draws the due picture and watches for a skip, a read error or the end. It acts
 * on none of these itself: PostEvent queues a code and wakes the window, and VideoEvents later
 * takes the code and stops the movie or rebuilds it once. InstallVideoSubsystems hooks these
 * functions into the subsystem table.
 */
#include "kuv/video/window_video.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "host/clock.h"
#include "host/file.h"
#include "kuv/core/debug/debugger.h"
#include "kuv/core/input/input_state.h"
#include "kuv/core/messages.h"
#include "kuv/core/system_core.h"
#include "kuv/core/window/window.h"
#include "kuv/render/device.h"
#include "kuv/sound/channel/sound_core.h"
#include "kuv/sound/channel/volume_law.h"
#include "kuv/video/player.h"

namespace kuv {

namespace {

constexpr uint32_t kSkipMaskAny = 0x1800007;  // Esc, Space, Enter, primary and secondary button
constexpr uint32_t kSkipMaskEsc = 0x1000001;  // Esc, secondary button
// Enter is also a bit of kSkipMaskAny, so without a separate test Alt+Enter would skip the movie.
constexpr uint32_t kKeyEnter = 1u << 2, kKeyAlt = 1u << 5;
// With 100 ms before each try but the first, a restart sleeps for at most one second.
constexpr int kRestartTries = 11;

struct WindowVideo {
  std::unique_ptr<video::Player> player;
  int64_t currentMs = 0, stopMs = 0;  // kept for a restart (non-zero values only)
  uint16_t kind = 0;                  // 1 MPEG, 2 WMV
  uint16_t skipMode = 0;
  char path[260] = {};
  bool paused = false;
  bool endPosted = false;
  bool errorPosted = false;
  bool restarted = false;  // one restart after an error per play
  video::VideoFrame frame;
  // Present's darkened copy. The picture in frame stays unfaded, since a later update may draw it
  // again with another alpha.
  std::vector<uint32_t> faded;
};

// The UI thread's event handling and the game thread's update share the
// record; the lock is recursive because a stop runs inside the handling.
std::recursive_mutex g_mutex;
WindowVideo g_video;
// Codes waiting for VideoEvents, oldest first, guarded by g_mutex. The posted window message does
// not carry the code.
std::deque<int32_t> g_events;
int g_volumeType = 0;
VideoSkipState g_skip, g_savedSkip;

void Trace(const char* line) {
  DebuggerWrite(line);
  KuvErrorLogPrintf("%s", line);
}

// Takes the sound lock by itself, so volume must be worked out beforehand. Without a sound core
// the answer is silence.
int32_t VideoAttenuation(int volume) {
  sound::SoundCore* s = sound::Sound();
  if (!s) return sound::kSilence;
  std::lock_guard<std::recursive_mutex> lock(s->lock);
  return sound::AttenuationOf(volume, s->primary);
}

bool ExtensionIs(const char* name, const char* ext) {
  const char* dot = std::strrchr(name, '.');
  return dot && strcasecmp(dot + 1, ext) == 0;
}

// Opens the movie the record names; null after its trace lines.
std::unique_ptr<video::Player> Build(const WindowVideo& v) {
  std::string error;
  std::unique_ptr<video::Player> p;
  // An MPEG goes through the file layer, which yields the window of the file that holds it; a WMV
  // is opened straight from the host, and its window is the whole file.
  if (v.kind == 1) {
    DebuggerWrite("*KuvVideoLoadMpeg\n");
    FileWindow window{};
    KuvFile file = KuvFileCreate(v.path, &window);
    if (file == KUV_INVALID_FILE) {
      Trace("Video Mpeg : CreateFile \n");
      return nullptr;
    }
    p = video::Player::OpenFile(file, window, true, &error);
  } else {
    host::FileHandle file = host::CreateFile(v.path, host::kGenericRead, host::kFileShareRead, host::kOpenExisting, 0);
    const int64_t size = file == host::kInvalidFile ? -1 : host::GetFileSize(file);
    // A size of -1 stands for a failed open. The window's fields are 32 bits wide, so a larger
    // file is refused rather than cut short.
    if (size < 0 || size > UINT32_MAX) {
      if (file != host::kInvalidFile) host::CloseHandle(file);
      Trace("Video WMV : Load \n");
      return nullptr;
    }
    const FileWindow window{0, static_cast<uint32_t>(size), static_cast<uint32_t>(size)};
    p = video::Player::OpenFile(file, window, true, &error);
  }
  if (!p) {
    Trace("Video : Load \n");
    return nullptr;
  }
  // Set before the caller starts the player, so the first sound already has the right volume.
  p->SetAttenuation(VideoAttenuation(VideoVolume()));
  return p;
}

// Called with g_mutex held. The code is queued before the message goes out, so the handler finds
// it; a message that arrives after the queue was emptied does no harm.
void PostEvent(int32_t code) {
  g_events.push_back(code);
  PostToWindow(KUV_MSG_STOP);
}

// The due picture into the window, faded over black by alpha (0..255).
void Present(WindowVideo& v, int alpha) {
  // The result is not needed: with no new picture due, the one already held is drawn again.
  v.player->TakeDueFrame(&v.frame);
  if (v.frame.pixels.empty()) return;
  const RenderDeviceOps* ops = CurrentDeviceOps();
  if (!ops || !ops->presentPicture) return;
  const uint32_t* pixels = v.frame.pixels.data();
  if (alpha < 255) {
    v.faded.resize(v.frame.pixels.size());
    const uint32_t a = static_cast<uint32_t>(std::max(alpha, 0));
    for (size_t i = 0; i < v.faded.size(); ++i) {
      const uint32_t p = v.frame.pixels[i];
      uint32_t out = 0xFF000000u;
      // Scales each colour byte by a / 255, rounding down: 200 with a = 127 gives 25400 / 255 =
      // 99. Alpha stays 255.
      for (int k = 0; k < 24; k += 8) out |= (((p >> k) & 0xFFu) * a / 255) << k;
      v.faded[i] = out;
    }
    pixels = v.faded.data();
  }
  // The lock is optional and covers just the device call; the fade is computed before it is taken.
  host::RecursiveLock* lock = TheSubsystems().activeRenderLock();
  if (lock) lock->Enter();
  ops->presentPicture(CurrentDevice(), pixels, v.player->Width(), v.player->Height());
  if (lock) lock->Leave();
}

}  // namespace

int VideoVolume() {
  sound::SoundCore* s = sound::Sound();
  if (!s) return 0;
  int m3, m0;
  {
    std::lock_guard<std::recursive_mutex> lock(s->lock);
    m3 = s->master[3];
    m0 = s->master[0];
  }
  int v = 0;
  // With master[3] = 8000 and master[0] = 5000, types 0 to 3 give 8000, 5000, 4000 and 3000. The
  // difference can be negative, which the clamp below turns into 0.
  switch (g_volumeType) {
    case 0:
      v = m3;
      break;
    case 1:
      v = m0;
      break;
    case 2:
      v = m3 * m0 / 10000;
      break;
    default:
      v = m3 - m0;
      break;
  }
  return std::clamp(v, 0, 10000);
}

void VideoUpdate() {
  SystemCore* core = Core();
  if (!core) return;
  std::unique_lock<std::recursive_mutex> lock(g_mutex);
  WindowVideo& v = g_video;
  if (!v.player) return;
  const int64_t at = v.player->ClockMs();
  // A clock of zero is not stored, so a player that has not moved yet cannot wipe the position a
  // restart needs.
  if (at) v.currentMs = at;
  const uint32_t now = KuvtimeGetTime();
  int alpha = 255;
  bool abort = false;
  if (g_skip.state == 2) {
    // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps.
    const uint32_t t = now - g_skip.fadeStart;
    if (t < g_skip.fadeTime) {
      // p is the percentage left. At 250 of 1000 ms it is 75, so a volume of 8000 becomes 6000 and
      // alpha becomes 191. A fade time of 0 never gets here, so there is no division by zero.
      const int p = 100 - static_cast<int>(static_cast<float>(t) / static_cast<float>(g_skip.fadeTime) * 100.0f);
      v.player->SetAttenuation(VideoAttenuation(VideoVolume() * p / 100));
      alpha = p * 255 / 100;
    } else {
      KuvInputClear();
      abort = true;
    }
  } else if (g_skip.state == 1) {
    // The window-mode key is never a skip: both keys down, whichever came first.
    const uint32_t down = core->input.now.load();
    const bool modeKey = (down & kKeyAlt) && (down & kKeyEnter);
    const uint32_t mask = v.skipMode ? kSkipMaskAny : kSkipMaskEsc;
    if (!modeKey && (core->input.pushed.load() & mask)) {
      // With effects enabled the movie fades out over the following updates; otherwise it aborts
      // in this one.
      if (KuvEffectEnableIs()) {
        g_skip.state = 2;
        g_skip.fadeStart = now;
      } else {
        g_skip.state = 3;
        KuvInputClear();
        abort = true;
      }
    }
  }
  Present(v, alpha);
  if (abort) {
    // State 3 matches neither branch above, so the abort is posted once even if more updates run
    // before the UI thread handles it.
    g_skip.state = 3;
    PostEvent(kEcUserAbort);
    // Released before the sleep so that VideoEvents can take the lock on the UI thread and stop
    // the movie meanwhile.
    lock.unlock();
    host::SleepMs(100);
    return;
  }
  // Tested before the end because a movie whose reading failed also ends, and only the error event
  // leads to a restart.
  if (!v.errorPosted && v.player->Failed()) {
    v.errorPosted = true;
    PostEvent(kEcErrorAbort);
    return;
  }
  if (!v.endPosted && v.player->Ended()) {
    v.endPosted = true;
    PostEvent(kEcComplete);
  }
}

// Drops the player but keeps path, kind and positions, which VideoRestart needs. Calling it with
// no movie is harmless: the cursor message is sent only if there was one. movieFlag is 1 when a
// restart follows at once, 0 when the play is over.
void VideoStop(int movieFlag) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  const bool had = g_video.player != nullptr;
  g_video.player.reset();  // the decoder is stopped and joined
  g_video.frame = video::VideoFrame{};
  g_video.faded.clear();
  g_video.paused = false;
  if (had) PostToWindow(KUV_MSG_SHOW_CURSOR, 1);
  if (SystemCore* core = Core()) core->movie.store(movieFlag);
}

int VideoRestart() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  WindowVideo& v = g_video;
  // Retries while the file cannot be opened. g_mutex is held throughout, so updates wait as well.
  for (int i = 0; i < kRestartTries && !v.player; ++i) {
    if (i) host::SleepMs(100);
    v.player = Build(v);
  }
  if (!v.player) return 0;
  // A refused seek is only logged; the player then stands at its end, and a later update reports
  // completion.
  if (v.currentMs || v.stopMs) {
    if (!v.player->Seek(v.currentMs, v.stopMs)) {
      char line[64];
      std::snprintf(line, sizeof line, "Error : SetPositions hr = %08x", 0x80004005u);
      DebuggerWrite(line);
    }
  }
  // Cleared so the new player can report its own end or error. The restarted flag is left alone,
  // as it limits the play to one rebuild.
  v.endPosted = v.errorPosted = false;
  v.player->Run();
  if (SystemCore* core = Core()) core->movie.store(1);
  return 1;
}

void VideoPause() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  // A second pause does nothing, and VideoResume likewise acts only on a movie paused here.
  if (!g_video.player || g_video.paused) return;
  g_video.player->Stop();
  g_video.paused = true;
}

void VideoResume() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  if (!g_video.player || !g_video.paused) return;
  g_video.paused = false;
  g_video.player->Run();
}

void VideoEvents() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  while (!g_events.empty()) {
    const int32_t code = g_events.front();
    g_events.pop_front();
    VideoEventName(code);
    if (code == kEcComplete || code == kEcUserAbort) {
      VideoStop(0);
      // Codes still queued belong to the movie just stopped and must not reach the next one.
      g_events.clear();
      return;
    }
    if (code == kEcErrorAbort) {
      // Rebuilt at the kept position; a second error in the same play ends it.
      const bool again = g_video.restarted;
      // On the first error the flag stays 1, because the movie is about to be rebuilt.
      VideoStop(again ? 0 : 1);
      if (again) return;
      g_video.restarted = true;
      if (!VideoRestart()) VideoStop(0);
    }
  }
}

std::string VideoEventLine(int32_t code) {
  static const struct {
    int32_t code;
    const char* name;
  } kNames[] = {
      {0x01, "EC_COMPLETE"},
      {0x02, "EC_USERABORT"},
      {0x03, "EC_ERRORABORT"},
      {0x04, "EC_TIME"},
      {0x06, "EC_REPAINT"},
      {0x07, "EC_STREAM_ERROR_STOPPED"},
      {0x08, "EC_STREAM_ERROR_STILLPLAYING"},
      {0x09, "EC_ERROR_STILLPLAYING"},
      {0x0A, "EC_PALETTE_CHANGED"},
      {0x0B, "EC_VIDEO_SIZE_CHANGED"},
      {0x0C, "EC_QUALITY_CHANGE"},
      {0x0D, "EC_SHUTTING_DOWN"},
      {0x0E, "EC_CLOCK_CHANGED"},
      {0x0F, "EC_PAUSED"},
      {0x10, "EC_OPENING_FILE"},
      {0x11, "EC_BUFFERING_DATA"},
      {0x12, "EC_FULLSCREEN_LOST"},
      {0x13, "EC_ACTIVATE"},
      {0x14, "EC_NEED_RESTART"},
      {0x15, "EC_WINDOW_DESTROYED"},
      {0x16, "EC_DISPLAY_CHANGED"},
      {0x17, "EC_STARVATION"},
      {0x18, "EC_OLE_EVENT"},
      {0x19, "EC_NOTIFY_WINDOW"},
      {0x1A, "EC_STREAM_CONTROL_STOPPED"},
      {0x1B, "EC_STREAM_CONTROL_STARTED"},
      {0x1C, "EC_END_OF_SEGMENT"},
      {0x1D, "EC_SEGMENT_STARTED"},
      {0x1E, "EC_LENGTH_CHANGED"},
      {0x1F, "EC_DEVICE_LOST"},
      {0x21, "EC_STEP_COMPLETE"},
      {0x30, "EC_TIMECODE_AVAILABLE"},
      {0x31, "EC_EXTDEVICE_MODE_CHANGE"},
      {0x32, "EC_STATE_CHANGE"},
      {0x50, "EC_GRAPH_CHANGED"},
      {0x51, "EC_CLOCK_UNSET"},
      {0x53, "EC_VMR_RENDERDEVICE_SET"},
      {0x54, "EC_VMR_SURFACE_FLIPPED"},
      {0x55, "EC_VMR_RECONNECTION_FAILED"},
      {0x300, "EC_BUILT"},
      {0x301, "EC_UNBUILT"},
  };
  for (const auto& n : kNames)
    if (n.code == code) return std::string(n.name) + ": \n";
  return {};
}

void VideoEventName(int32_t code) {
  const std::string line = VideoEventLine(code);
  if (!line.empty()) DebuggerWrite(line);
}

// The lock covers only reading the pointer; the player it names is destroyed by the next
// VideoStop.
video::Player* VideoPlayer() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  return g_video.player.get();
}

VideoSkipState VideoSkip() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  return g_skip;
}

namespace {
void (*g_soundUninit)() = nullptr;
}  // namespace

// Must run after the sound has set its soundUninit, and once: a second run would save the wrapper
// as the old entry, and it would then call itself without end. The wrapper destroys the window's
// movie, halts the remaining players and only then ends the sound.
void InstallVideoSubsystems(Subsystems& s) {
  s.videoUpdate = VideoUpdate;
  s.videoPause = VideoPause;
  s.videoResume = VideoResume;
  s.videoEvents = VideoEvents;
  // Every movie lets go of the mixer before the sound ends.
  g_soundUninit = s.soundUninit;
  s.soundUninit = [] {
    VideoStop(0);
    video::PlayersHalt();
    if (g_soundUninit) g_soundUninit();
  };
}

}  // namespace kuv

using kuv::g_mutex;
using kuv::g_video;

extern "C" int KuvVideoPlay(const char* name, int skipMode) {
  kuv::SystemCore* core = kuv::Core();
  if (!core || !name) return 0;
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  // The old movie goes first, so it is gone even when the new name is refused below.
  if (g_video.player) kuv::VideoStop(0);
  g_video.currentMs = g_video.stopMs = 0;
  g_video.skipMode = static_cast<uint16_t>(skipMode);
  g_video.endPosted = g_video.errorPosted = g_video.restarted = false;
  if (core->live.wmvFromFile && kuv::ExtensionIs(name, "wmv")) {
    g_video.kind = 2;
    // The host opens this file directly and needs a full path; the MPEG branch keeps the name as
    // given for the file layer.
    if (!KuvFileGetFullPath(g_video.path, sizeof g_video.path, name)) return 0;
  } else if (kuv::ExtensionIs(name, "mpg")) {
    g_video.kind = 1;
    std::snprintf(g_video.path, sizeof g_video.path, "%s", name);
  } else {
    return 0;
  }
  g_video.player = kuv::Build(g_video);
  if (!g_video.player) return 0;
  // Arms the skip keys, which VideoUpdate tests only in state 1. A failed build leaves the old
  // skip state untouched.
  kuv::g_skip.state = 1;
  kuv::g_skip.fadeTime = 1000;
  g_video.player->Run();
  core->movie.store(1);
  kuv::PostToWindow(kuv::KUV_MSG_REQ_MODE, 0, 6);
  if (kuv::CursorInClient(*core)) kuv::PostToWindow(kuv::KUV_MSG_SHOW_CURSOR, 0);
  return 1;
}

extern "C" int KuvSetVideoVolumeType(int type) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  const int old = kuv::g_volumeType;
  // The mask keeps the type within 0..3. The result is the bits that changed, not the old type:
  // going from 1 to 2 returns 3, and 0 means no change.
  kuv::g_volumeType = type & 3;
  return old ^ kuv::g_volumeType;
}

extern "C" void KuvVideoSaveState(void) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  kuv::g_savedSkip = kuv::g_skip;
}

// Puts back the skip state alone; the player is not touched. Before any save this is state 0, in
// which no skip key is tested.
extern "C" void KuvVideoRestoreState(void) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  kuv::g_skip = kuv::g_savedSkip;
}
