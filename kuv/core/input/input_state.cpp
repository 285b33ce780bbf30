// The input update of each frame, its getters, the pad over SDL's joystick
// API, touch and gestures.
#include "kuv/core/input/input_state.h"

#include <SDL.h>

#include <cstring>

#include "kuv/core/input/gesture.h"
#include "kuv/include/kuv.h"
#include "kuv/core/messages.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/core/subsystems.h"
#include "kuv/core/window/window.h"

namespace kuv {

namespace {

// Owns the open pad handle, or is null when none is attached. KuvDxInputInit stores it,
// PadReacquire swaps it and KuvJoyPadUninit takes it out and closes it.
std::atomic<SDL_Joystick*> g_pad{nullptr};
std::atomic<bool> g_joystickUp{false};  // SDL's joystick side, as the input object
// TouchInit reads this when it decides whether touch is bound, so a change has no effect until
// TouchInit runs again.
std::atomic<bool> g_forceTouch{false};
// Touch-point state words that nothing sets; KuvGestureCheck reads them.
const int32_t kTouchPointStates[5] = {0, 0, 0, 0, 0};

constexpr uint32_t kButtonBits = 0x03800000u;  // bits 23-25
constexpr uint32_t kOutsideMask = 0xBC7FFFFFu;  // clears 23-25 and 30
constexpr int kAxisLimit = 800;                 // of -1000..1000

// Resets the words to neutral for a frame in which input is not read; -1 is the mouse's "no
// position". The raw key words now and before are left alone, so a key held across the pause comes
// back as held. padNow does go to 0, so a pad button held across the pause comes back as a new
// push.
void ClearUpdateWords(InputWords& in) {
  in.padNow.store(0);
  in.padBefore.store(0);
  in.padPushed.store(0);
  in.padHeld.store(0);
  in.padReleased.store(0);
  in.mouseX.store(-1);
  in.mouseY.store(-1);
  in.moveX.store(0);
  in.moveY.store(0);
  in.wheel.store(0);
  in.pushed.store(0);
  in.held.store(0);
  in.released.store(0);
  in.repeat.store(0);
}

// Maps a cursor offset to the virtual screen: -1 when far outside.
int32_t Scale(float offset, float extent, int32_t virtualExtent) {
  // An empty extent has no scale and would divide by zero. Otherwise the result is proportional
  // and truncated toward zero: offset 320 in an extent of 640 on a virtual width of 1280 gives
  // 640.
  if (extent <= 0.0f) return -1;
  return static_cast<int32_t>(offset / extent * static_cast<float>(virtualExtent));
}

// Turns the cursor's screen point into virtual coordinates and derives the movement from the
// position the previous update, or KuvCursorSetPos, left in mouseX and mouseY. Those must be read
// before they are overwritten at the end.
void UpdateMouse(SystemCore& core) {
  InputWords& in = core.input;
  const int32_t vw = core.live.virtualWidth, vh = core.live.virtualHeight;
  int32_t prevX = in.mouseX.load(), prevY = in.mouseY.load();
  int32_t cx, cy;
  display::CursorPos(&cx, &cy);
  float dx = static_cast<float>(cx - in.originX.load());
  float dy = static_cast<float>(cy - in.originY.load());
  int32_t x, y;
  // In full screen the picture fills aspectRect (left, top, right, bottom), so its corner is taken
  // off first. With a left edge of 240, a right edge of 1680 and a virtual width of 1280, dx 960
  // becomes 720 / 1440 * 1280 = 640.
  if (core.fullScreen.load()) {
    const int32_t* a = core.aspectRect;
    x = Scale(dx - static_cast<float>(a[0]), static_cast<float>(a[2] - a[0]), vw);
    y = Scale(dy - static_cast<float>(a[1]), static_cast<float>(a[3] - a[1]), vh);
  } else {
    x = Scale(dx, static_cast<float>(LiveLoad(core.live.width)), vw);
    y = Scale(dy, static_cast<float>(LiveLoad(core.live.height)), vh);
  }
  // A point a little left of or above the picture keeps its negative value. With a virtual width
  // of 1280, -300 stays, while 1280 and -1281 both become -1.
  if (x >= vw || x < -vw) x = -1;
  if (y >= vh || y < -vh) y = -1;
  // -1 stands for no position, so the frame in which the cursor leaves reports no movement instead
  // of a jump.
  in.moveX.store(x == -1 ? 0 : x - prevX);
  in.moveY.store(y == -1 ? 0 : y - prevY);
  in.mouseX.store(x);
  in.mouseY.store(y);
}

// Builds the frame's key edges from two snapshots, the keys down now and those down at the last
// update: pushed is new bits, held is bits in both, released is bits that went away. A key's first
// frame is therefore in pushed and not in held.
void UpdateKeys(SystemCore& core) {
  InputWords& in = core.input;
  uint32_t now = display::KeyState();
  uint32_t touch = in.touchFlags.load();
  if (touch & 1) now |= 0x40800000u;
  if (touch & 8) {
    now |= 1u;  // a pen or touch secondary press reads as Esc
    // The press is one-shot: its flag is taken here, so the Esc bit shows as pushed in this update
    // and as released in the next unless the key itself is down. fetch_and leaves flags set
    // meanwhile by others intact.
    in.touchFlags.fetch_and(~8u);
  }
  // This must come before pushed is overwritten below. It lets a click that went down and up
  // between two updates, and so is missing from KeyState, still count as a press.
  now |= in.pushed.load() & kButtonBits;  // button presses the drain merged
  uint32_t before = in.now.load();
  in.before.store(before);
  in.now.store(now);
  uint32_t pushed = now & ~before;
  in.pushed.store(pushed);
  in.held.store(now & before);
  in.released.store(before & ~now);
  in.repeat.store(0);

  // Auto-repeat follows the latest push: a new push replaces the candidate and restarts the clock,
  // so an older key still held stops repeating. Pushed at 1000, a key has no repeat at 1500 and
  // has it from 1501 on, in each update until it is let go.
  uint32_t stamp = core.frameTime.load();
  if (pushed) {
    in.repeatStart.store(stamp);
    in.repeatCandidate.store(pushed);
  } else if (in.repeatCandidate.load() & now) {
    if (stamp - in.repeatStart.load() > 500u) in.repeat.store(in.repeatCandidate.load());
  } else {
    in.repeatCandidate.store(0);
  }
}

// Packs the pad into one word: directions in bits 0-3 (up, down, left, right) and the first 12
// buttons in bits 4-15, so button 0 is 0x10. The edge words are then derived as for the keys.
void PollPad(InputWords& in) {
  SDL_Joystick* pad = g_pad.load();
  if (!pad || !SDL_JoystickGetAttached(pad)) return;  // input lost: nothing read
  uint32_t word = 0;
  int buttons = SDL_JoystickNumButtons(pad);
  for (int i = 0; i < 12 && i < buttons; ++i)
    if (SDL_JoystickGetButton(pad, i)) word |= 1u << (4 + i);
  // Axes scaled to -1000..1000 as the pad is set up to report them.
  auto axis = [&](int n) {
    // A missing axis reads as centred. The product fits an int, and both ends of the range give
    // -1000 and 1000. A direction needs more than 800, which a raw value of 26247 (801) reaches
    // and 26246 (800) does not.
    return SDL_JoystickNumAxes(pad) > n ? static_cast<int>(SDL_JoystickGetAxis(pad, n)) * 1000 / 32767 : 0;
  };
  int x = axis(0), y = axis(1);
  if (x < -kAxisLimit) word |= 4;
  if (x > kAxisLimit) word |= 8;
  if (y < -kAxisLimit) word |= 1;
  if (y > kAxisLimit) word |= 2;
  uint32_t previous = in.padNow.load();
  in.padBefore.store(previous);
  in.padNow.store(word);
  in.padPushed.store(word & ~previous);
  in.padHeld.store(word & previous);
  in.padReleased.store(previous & ~word);
}

// Applies the masks set by KuvInputKeyCancel to the words of this frame. The raw now word is not
// masked, so lifting a mask while its key is down yields held, not a fresh push.
void ApplyCancelMasks(InputWords& in) {
  uint32_t keys = in.keyCancel.load(), events = in.eventCancel.load();
  if (keys) {
    in.held.fetch_and(~keys);
    in.pushed.fetch_and(~keys);
    in.released.fetch_and(~keys);
    in.repeat.fetch_and(~keys);
  }
  if (events) in.event.fetch_and(~events);
  // Event bit 0x10 stands for the wheel, which has its own word and so is cleared separately.
  if (events & 0x10) in.wheel.store(0);
}

// Returns the first joystick that opens, skipping those that fail, or null. The caller owns the
// handle and has to close it.
SDL_Joystick* OpenFirstPad() {
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) {
    SDL_Joystick* j = SDL_JoystickOpen(i);
    if (j) return j;
  }
  return nullptr;
}

}  // namespace

void InputInit() { KuvJoyPadInit(); }

void InputUninit() { KuvJoyPadUninit(); }

// The order matters: UpdateKeys rewrites pushed, so the outside test has to follow it, and the
// cancel masks come after the words they filter.
void InputUpdate() {
  SystemCore* core = Core();
  if (!core) return;
  InputWords& in = core->input;
  // Leaving here also skips GestureDeliver, so ended gestures stay queued until an update runs
  // with the window active.
  if (!IsActive() || core->sizing.load()) {
    ClearUpdateWords(in);
    return;
  }
  UpdateMouse(*core);
  UpdateKeys(*core);
  if (!CursorInClient(*core)) {
    // Drops just the button pushes made outside the client area; held and released stay, so a drag
    // that leaves the window continues and its end is still seen.
    in.pushed.fetch_and(kOutsideMask);
    in.wheel.store(0);
  }
  PollPad(in);
  ApplyCancelMasks(in);
  // Comes last so that a gesture callback that reads the input sees this frame's finished words.
  GestureDeliver();
}

// Folds one queued input event into the words. Button codes go into pushed, where the next
// UpdateKeys picks up bits 23-25; codes 1 to 8 go into the separate event word. Unknown codes are
// ignored.
void InputMergeEvent(SystemCore& core, uintptr_t code, intptr_t lParam) {
  InputWords& in = core.input;
  switch (code) {
    case 1:
    case 2:
    case 4:
    case 8:
      in.event.fetch_or(static_cast<uint32_t>(code));
      break;
    case 16:
      // The low 16 bits are a signed step: 0xFF88 becomes -120. A later step replaces an earlier
      // one; they are not added up.
      in.wheel.store(static_cast<int16_t>(static_cast<uint16_t>(lParam & 0xFFFF)));
      break;
    case 32:
      in.pushed.fetch_or(0x40800000u);
      break;
    case 64:
    case 0x01000000:
      in.pushed.fetch_or(0x01000000u);
      break;
    case 0x00800000:
    case 0x02000000:
      in.pushed.fetch_or(static_cast<uint32_t>(code));
      break;
    default:
      break;
  }
}

// Tests the cursor against the picture in full screen and against the client area otherwise. The
// borders themselves count as inside.
bool CursorInClient(const SystemCore& core) {
  int32_t cx, cy;
  display::CursorPos(&cx, &cy);
  if (core.fullScreen.load()) {
    int32_t rx = cx - LiveLoad(core.live.x), ry = cy - LiveLoad(core.live.y);
    const int32_t* a = core.aspectRect;
    return rx >= a[0] && rx <= a[2] && ry >= a[1] && ry <= a[3];
  }
  int32_t ox = core.input.originX.load(), oy = core.input.originY.load();
  return cx >= ox && cx <= ox + LiveLoad(core.live.width) && cy >= oy && cy <= oy + LiveLoad(core.live.height);
}

// Replaces a pad that has been detached with the first one that opens. The old handle is closed
// first, as nothing else would release it.
void PadReacquire() {
  SDL_Joystick* pad = g_pad.load();
  if (!pad || SDL_JoystickGetAttached(pad)) return;
  SDL_JoystickClose(pad);
  g_pad.store(OpenFirstPad());
}

void TouchInit() {
  SystemCore* core = Core();
  bool bound = g_forceTouch.load() || SDL_GetNumTouchDevices() > 0;
  display::SetTouchBound(bound);
  if (!bound || !core) return;
  // Mode 0 goes with touch registered; KuvTouchMode relies on this pairing when it decides whether
  // a change is needed.
  core->input.touchMode.store(0);
  display::SetTouchRegistered(true);
}

void TouchUninit() {
  SystemCore* core = Core();
  // In a non-zero mode KuvTouchMode has already taken the registration back, so it is undone here
  // just for mode 0.
  if (display::TouchBound() && core && core->input.touchMode.load() == 0) display::SetTouchRegistered(false);
  display::SetTouchBound(false);
}

namespace test {
void ForceTouchSupport(bool force) { g_forceTouch.store(force); }
}  // namespace test

}  // namespace kuv

using kuv::Core;
using kuv::SystemCore;

namespace {
kuv::InputWords* Words() {
  SystemCore* core = Core();
  return core ? &core->input : nullptr;
}
}  // namespace

// The getters fall back to a neutral value while there is no core: 0 here, -1 for the mouse
// position. Held leaves out a key's first frame, so a caller that wants "down" combines it with
// KuvInputGetKeyPush.
extern "C" uint32_t KuvInputGetKeyOn(void) { return Words() ? Words()->held.load() : 0; }
extern "C" uint32_t KuvInputGetKeyPush(void) { return Words() ? Words()->pushed.load() : 0; }
extern "C" uint32_t KuvInputGetKeyPull(void) { return Words() ? Words()->released.load() : 0; }
extern "C" uint32_t KuvInputGetKeyOnEx(void) { return Words() ? Words()->repeat.load() : 0; }
extern "C" uint32_t KuvInputGetKeyEx(void) { return Words() ? Words()->event.load() : 0; }

// The three setters add bits to the current words, and the next InputUpdate recomputes those
// words. Bits 23-25 given to KuvInputSetKeyPush go further: UpdateKeys takes them as buttons that
// are down.
extern "C" uint32_t KuvInputSetKeyOn(uint32_t bits) {
  if (kuv::InputWords* in = Words()) in->held.fetch_or(bits);
  return bits;
}
extern "C" uint32_t KuvInputSetKeyPush(uint32_t bits) {
  if (kuv::InputWords* in = Words()) in->pushed.fetch_or(bits);
  return bits;
}
extern "C" uint32_t KuvInputSetKeyPull(uint32_t bits) {
  if (kuv::InputWords* in = Words()) in->released.fetch_or(bits);
  return bits;
}

extern "C" void KuvInputKeyCancel(uint32_t keyMask, uint32_t eventMask) {
  kuv::InputWords* in = Words();
  if (!in) return;
  // The masks stay in force for later updates until another call replaces them; 0, 0 lifts them.
  // The clearing below makes them count for the current frame too.
  in->keyCancel.store(keyMask);
  in->eventCancel.store(eventMask);
  in->held.fetch_and(~keyMask);
  in->pushed.fetch_and(~keyMask);
  in->released.fetch_and(~keyMask);
  in->repeat.fetch_and(~keyMask);
  in->event.fetch_and(~eventMask);
  if (eventMask & 0x10) in->wheel.store(0);
}

extern "C" void KuvInputKeyRepeatClear(void) {
  if (kuv::InputWords* in = Words()) {
    in->repeat.store(0);
    // Without a candidate, a key that is still down does not start repeating again until it is
    // pushed anew.
    in->repeatCandidate.store(0);
  }
}

// Clears the results but not the raw now and padNow words, so a key or button still down returns
// as held at the next update and not as a second push. Mouse, wheel and event words are untouched.
extern "C" void KuvInputClear(void) {
  kuv::InputWords* in = Words();
  if (!in) return;
  in->padPushed.store(0);
  in->padHeld.store(0);
  in->padReleased.store(0);
  in->padExtended.store(0);
  in->held.store(0);
  in->pushed.store(0);
  in->released.store(0);
  in->repeat.store(0);
}

extern "C" int KuvInputGetMouseX(void) { return Words() ? Words()->mouseX.load() : -1; }
extern "C" int KuvInputGetMouseY(void) { return Words() ? Words()->mouseY.load() : -1; }
extern "C" int KuvInputGetMouseMoveX(void) { return Words() ? Words()->moveX.load() : 0; }
extern "C" int KuvInputGetMouseMoveY(void) { return Words() ? Words()->moveY.load() : 0; }
extern "C" int KuvInputGetWheel(void) { return Words() ? static_cast<int16_t>(Words()->wheel.load()) : 0; }

extern "C" uint32_t KuvInputGetJoyOn(void) { return Words() ? Words()->padHeld.load() : 0; }
extern "C" uint32_t KuvInputGetJoyPush(void) { return Words() ? Words()->padPushed.load() : 0; }
extern "C" uint32_t KuvInputGetJoyPull(void) { return Words() ? Words()->padReleased.load() : 0; }
extern "C" uint32_t KuvInputGetJoyOnEx(void) { return Words() ? Words()->padExtended.load() : 0; }

extern "C" int KuvDxInputInit(KuvHandle /*window*/, uintptr_t /*instance*/, void* /*inputBlock*/) {
  // A second start is refused, which keeps SDL's subsystem count matched by the single quit in
  // KuvJoyPadUninit.
  if (kuv::g_joystickUp.load()) {
    KuvDebugPrintf(0, nullptr, "KuvDxInputInit: lpInput != null");
    return 0;
  }
  if (kuv::g_pad.load()) {
    KuvDebugPrintf(0, nullptr, "KuvDxInputInit: lpInputDevice != null");
    return 0;
  }
  // SDL drops pad input while no window of its own has the keyboard focus;
  // the input update already reads the pad only while the window is active.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // On failure g_joystickUp is still false, so the call can be repeated.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return 0;
  kuv::g_joystickUp.store(true);
  kuv::g_pad.store(kuv::OpenFirstPad());  // none attached: no pad, not an error
  return 1;
}

extern "C" int KuvJoyPadInit(void) {
  SystemCore* core = Core();
  return KuvDxInputInit(core ? core->window : 0, core ? core->live.instance : 0, core ? &core->input : nullptr);
}

extern "C" void KuvJoyPadUninit(void) {
  // The pad is closed before its subsystem quits. The exchanges make a repeated call do nothing.
  if (SDL_Joystick* pad = kuv::g_pad.exchange(nullptr)) SDL_JoystickClose(pad);
  if (kuv::g_joystickUp.exchange(false)) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

extern "C" void KuvTouchEnable(int flag) {
  // Just the low byte is kept, so 0x100 stores 0.
  if (kuv::InputWords* in = Words()) in->touchEnabled.store(flag & 0xFF);
}

extern "C" int KuvTouchMode(int flag) {
  kuv::InputWords* in = Words();
  if (!in || !kuv::display::TouchBound()) return 0;
  int mode = in->touchMode.load();
  // Mode on: touches come as mouse messages; off: as touch messages again.
  if (flag && !mode) kuv::display::SetTouchRegistered(false);
  if (!flag && mode) kuv::display::SetTouchRegistered(true);
  in->touchMode.store(flag & 0xFF);
  return 1;
}

extern "C" int KuvIsTouchMode(void) { return Words() ? Words()->touchMode.load() : 0; }

extern "C" int KuvIsTouch(void) {
  return kuv::display::TouchBound() && kuv::display::TouchRegistered() ? 1 : 0;
}

extern "C" void KuvSetGesture(int32_t value) {
  if (kuv::InputWords* in = Words()) in->gesture.store(value);
}

extern "C" void KuvGetGesture(GestureInfo* out) {
  if (!out) return;
  // Zeroed first, so the caller gets defined contents even without a core; the gesture value then
  // fills the first word.
  std::memset(out, 0, sizeof *out);
  if (kuv::InputWords* in = Words()) out->words[0] = in->gesture.load();
}

extern "C" int KuvGestureCheck(void) {
  for (int32_t state : kuv::kTouchPointStates)
    if (state >= 3 && state <= 7) return 1;
  return 0;
}

extern "C" void KuvSetPow(int flag) {
  SystemCore* core = Core();
  if (core && core->d3dDevice) kuv::TheSubsystems().deviceSetPow(flag & 0xFF);
}

extern "C" void KuvCursorSetPos(int x, int y) {
  SystemCore* core = Core();
  if (!core) return;
  const int32_t vw = core->live.virtualWidth, vh = core->live.virtualHeight;
  // Both sizes are divisors below.
  if (vw <= 0 || vh <= 0) return;
  int32_t sx, sy;
  if (core->fullScreen.load()) {
    const int32_t* m = core->monitorRect;
    sx = static_cast<int32_t>(static_cast<float>(x) / static_cast<float>(vw) * static_cast<float>(m[2] - m[0])) + m[0];
    sy = static_cast<int32_t>(static_cast<float>(y) / static_cast<float>(vh) * static_cast<float>(m[3] - m[1])) + m[1];
  } else {
    // The inverse of the windowed mapping in UpdateMouse: x 320 of a virtual 1280 in a window 640
    // wide is 160, to which the client area's left edge on the screen is added.
    sx = static_cast<int32_t>(static_cast<float>(x) / static_cast<float>(vw) *
                              static_cast<float>(kuv::LiveLoad(core->live.width))) +
         core->input.originX.load();
    sy = static_cast<int32_t>(static_cast<float>(y) / static_cast<float>(vh) *
                              static_cast<float>(kuv::LiveLoad(core->live.height))) +
         core->input.originY.load();
  }
  // Storing the target as the last position keeps the next UpdateMouse from reporting the jump as
  // mouse movement.
  core->input.mouseX.store(x);
  core->input.mouseY.store(y);
  kuv::display::SetCursorPos(sx, sy);
  // The system cursor itself moves on the UI thread.
  auto warp = [](void*) {
    // The position is read when this runs, not when it was posted. The lambda captures nothing,
    // which is what lets it convert to a plain ProcessFunc and travel as a message parameter.
    int32_t cx, cy;
    kuv::display::CursorPos(&cx, &cy);
    kuv::display::WarpMouse(cx, cy);
  };
  if (kuv::IsUiThread())
    warp(nullptr);
  else
    kuv::PostToWindow(kuv::KUV_MSG_CALL, reinterpret_cast<uintptr_t>(static_cast<ProcessFunc>(warp)), 0);
}
