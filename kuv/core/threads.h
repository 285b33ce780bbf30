// The work and game threads, the frame and its pacing, and the end.
#pragma once
#include <cstdint>

namespace kuv {

// Milliseconds the game thread sleeps in a frame: what is left of 1000/fps
// since the end of the previous frame's sleep in pacing mode 2, else 1 ms.
// fps -1 means no waiting; fps 0 (a caller error) is taken as -1.
uint32_t PacingSleepMs(uint32_t now, uint32_t lastSleepEnd, int32_t fps, int32_t pacingMode);

// Posts to the game thread's queue; false when the game thread is not there.
bool PostToGameThread(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

// The end sequence of the window (UI thread): debug windows, cursor, the
// thread stop, the window destroyed.
void EndSequence();
// Stops the work thread and then the game thread (UI thread).
void StopThreads();

// True while the work gate of the mode-change handshake is closed.
bool WorkGateClosed();

// KUV_TEST_FRAME_MS=n: the frame stamp advances exactly n ms a frame (test
// runs of the real game); 0 when not set.
uint32_t SteppedFrameMs();

// Per life cycle state of this file, reset by KuvInit.
void ResetThreadState();

}  // namespace kuv
