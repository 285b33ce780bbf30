// SystemCore: the platform's one global state record, and the few globals
// beside it. Other families add their blocks here as they are built.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kuv/include/kuv.h"
#include "host/thread.h"

namespace kuv {

constexpr uint32_t kScratchPoolSize = 134217729;  // 128 MiB + 1
constexpr uint32_t kClearColour = 0xFF000000;

// Passed by the work thread before each job. Linux cannot suspend a thread,
// so the mode-change handshake closes this gate instead: a job that runs
// finishes, and no further job starts until the gate opens again. Closes
// and opens nest like suspend and resume.
class WorkGate {
 public:
  void Close();
  void Open();
  bool IsClosed() const;
  void Pass();

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  int closed_ = 0;
};

// The input block: key and event words that the frame's drain writes and
// the input update derives, mouse, pad and touch state. Written on the game
// thread, cleared from the UI thread too (deactivation), so every word is atomic.
struct InputWords {
  std::atomic<uint32_t> now{0}, before{0}, pushed{0}, held{0}, released{0};
  std::atomic<uint32_t> event{0};  // window events of this frame
  std::atomic<uint32_t> repeat{0};
  std::atomic<uint32_t> repeatCandidate{0};
  std::atomic<uint32_t> repeatStart{0};
  std::atomic<int32_t> wheel{0};  // signed 16 bits: 1 towards the user, -1 away
  // Mouse in virtual-screen pixels (-1 = outside) and its movement.
  std::atomic<int32_t> mouseX{-1}, mouseY{-1}, moveX{0}, moveY{0};
  std::atomic<int32_t> buttonMode{0};
  // Pad words (the extended word stays 0).
  std::atomic<uint32_t> padNow{0}, padBefore{0}, padPushed{0}, padHeld{0}, padReleased{0}, padExtended{0};
  // Touch: mode, input enabled, position in screen pixels, flags (bit 0 first
  // contact down, bit 1 second, bit 2 a position was read, bit 3 a secondary
  // press waiting, read as Esc).
  std::atomic<int32_t> touchMode{0};
  std::atomic<int32_t> touchEnabled{0};
  std::atomic<int32_t> touchX{0}, touchY{0};
  std::atomic<uint32_t> touchFlags{0};
  std::atomic<int32_t> gesture{0};  // the first word of the 48-byte gesture block
  // Client origin: signed 16-bit x and y of the last move message.
  std::atomic<int32_t> originX{0}, originY{0};
  std::atomic<uint32_t> keyCancel{0}, eventCancel{0};
};

struct ThreadBlock {
  host::Thread game, work;
  host::Event gameStart{true, false}, workStart{true, false};
  host::MessageQueue gameQueue, workQueue;
  std::atomic<uint32_t> gameId{0}, workId{0};
  // Set when the end asks the thread to stop; releases a send it waits in.
  std::atomic<bool> gameStop{false}, workStop{false};
  std::atomic<bool> gameExists{false}, workExists{false};
  WorkGate workGate;
  // A thread that did not stop in time runs on unowned; the core that it may
  // still touch is then never freed.
  bool abandoned = false;
};

struct TaskSlot;
struct TransitionState;
// The per-frame callback of a screen transition kind: 1 when it is done.
using TransitionFunc = int (*)(TransitionState& t);

// The running screen transition. Zero at start except that transitions are
// enabled; kind -1 and colour 0xFFFFFFFF after each end.
struct TransitionState {
  int started = 0;  // the callback ran its first-frame set-up
  std::atomic<int> running{0};
  std::atomic<int> enabled{1};
  int parameter = 0;  // non-zero: input may cut it short
  KuvHandle waitTask = 0;
  TransitionFunc callback = nullptr;
  uint32_t* switchFlag = nullptr;  // the mosaic's flag, counted memory
  std::atomic<uint32_t> time{0};   // ms; set from the UI thread on a mode change
  uint32_t start = 0;
  int kind = -1;
  uint32_t colour = 0xFFFFFFFF;
  int rectX = 0, rectY = 0;
  int width = 0, height = 0;  // the capture's size
  SpriteSurface* softwareCapture = nullptr;
  SpriteSurface* d3dCapture = nullptr;
  // The mask wipe's mask, scaled to the capture's size when it loads.
  std::vector<uint32_t> mask;
  // The mosaic's copy of the capture.
  std::vector<uint32_t> saved;
};

struct SystemCore {
  // Render device records (the render family fills them).
  void* d3dDevice = nullptr;
  void* dibDevice = nullptr;

  KuvHandle window = 0;
  std::atomic<int> running{0};
  std::atomic<int> active{0};
  std::atomic<int> movie{0};
  std::atomic<int> minimised{0};

  uint32_t clearColour = kClearColour;
  std::atomic<int> measuredFps{0};
  uint32_t timerPeriod = 1;
  std::string programFolder;  // Shift-JIS, no trailing separator

  ThreadBlock threads;

  // Counted memory (blocks of KuvMemoryAlloc) and the scratch area size.
  std::atomic<int32_t> allocCount{0};
  uint32_t scratchSize = kScratchPoolSize;

  // Random table.
  int32_t* randomTable = nullptr;
  int32_t randomCount = 0;
  int32_t randomIndex = 0;

  InputWords input;

  // The live copy of StartupParams. The words that other threads change or
  // read while the game runs are kept apart as atomics and merged on read.
  StartupParams live{};
  std::atomic<int32_t> fps{60};
  std::atomic<int32_t> fullScreen{0};
  std::atomic<int32_t> aspect{1};

  // Task pool.
  TaskSlot* rootTask = nullptr;
  TaskSlot* taskPool = nullptr;
  std::atomic<uint32_t> currentTask{0};     // handle
  std::atomic<uint32_t> registeredTask{0};  // handle for KuvTaskGetTaskData(0)
  int32_t taskPoolSize = 512;
  int32_t nextFreeTask = 0;
  std::atomic<int32_t> liveTasks{0};
  // Set when KuvEnd returned on the game thread: no further task runs.
  std::atomic<bool> walkAborted{false};

  // Window geometry.
  int32_t startClientWidth = 0;
  int32_t aspectRect[4] = {0, 0, 0, 0};
  int32_t windowRect[4] = {0, 0, 0, 0};
  std::atomic<int> modeChangeEnabled{0};
  std::atomic<int> sizing{0};
  std::atomic<int> closing{0};
  // The client rect to return to from full screen, and the monitor used there.
  int32_t savedRect[4] = {0, 0, 0, 0};
  int32_t monitorRect[4] = {0, 0, 0, 0};
  int32_t monitorNumber = 0;

  // Mouse cursor: auto-hide flag and period (ms; the window's timer 10000).
  std::atomic<int> cursorAutoHide{0};
  std::atomic<uint32_t> cursorAutoHideMs{0};

  // Frame time stamp.
  std::atomic<uint32_t> frameTime{0};

  TransitionState transition;

  // The last start-up step that completed (SystemInit's steps 1-14, then
  // 15 once KuvInit registered touch), so tear-down undoes only those.
  int initStep = 0;
};

// The core, or null outside KuvInit .. KuvUninit.
SystemCore* Core();
void SetCore(SystemCore* core);

// Globals beside the core.
extern std::atomic<int> g_systemEnd;           // IsSystemEnd
extern std::atomic<int> g_disableModeChange;   // KuvDisableChangeWindowMode
extern std::atomic<uint32_t> g_modeChangeTime; // time of the last window-mode change
extern std::atomic<uint32_t> g_workThreadId;   // KuvIsWorkThreadId

// Device settings derived from a start-up record.
struct DeviceSettings;
DeviceSettings DeviceSettingsFrom(const StartupParams& p);

// The start-up initialisation, run by the window's creation message; 1 on
// success, 0 after its message box.
int SystemInit(KuvHandle window, StartupParams* p);
// Frees everything SystemInit built, in tear-down order (after the final
// task walk when there was one).
void SystemTearDown(SystemCore& core);

}  // namespace kuv
