// The window video: a whole movie played over the game window, outside the
// sprite system. While it plays the frame render is skipped and the video
// update of every frame draws the due picture into the window through the
// device's present-picture operation; the player can skip it. Its events
// (end, user abort, error) come to the window as KUV_MSG_STOP and are
// handled by the window procedure's video entry on the UI thread.
#pragma once
#include <cstdint>
#include <string>

#include "kuv/core/subsystems.h"

namespace kuv {

// Event codes of the video, as its event names give them.
enum VideoEvent : int32_t { kEcComplete = 0x01, kEcUserAbort = 0x02, kEcErrorAbort = 0x03 };

struct VideoSkipState {
  int32_t state = 0;  // 0 none, 1 playing, 2 fading out, 3 aborting
  uint32_t fadeStart = 0;
  uint32_t fadeTime = 1000;
};

// The internal operations.
void VideoUpdate();
void VideoStop(int movieFlag);
int VideoRestart();
void VideoEvents();
void VideoPause();
void VideoResume();
// The debugger line naming an event code ("EC_COMPLETE: \n"), empty for an
// unknown code; VideoEventName writes it.
std::string VideoEventLine(int32_t code);
void VideoEventName(int32_t code);
// The window video's volume (0..10000) by the video volume type.
int VideoVolume();

// The skip state and the playing movie, null when none (tests).
VideoSkipState VideoSkip();
namespace video {
class Player;
}
video::Player* VideoPlayer();

// The subsystem entries of the window video.
void InstallVideoSubsystems(Subsystems& s);

}  // namespace kuv
