/*
 * Runs one debug tool at a time: a task step on the game thread writes text lines, a dialog on the
 * UI thread draws them, and both share one ToolState. Open makes the state, the task and the
 * dialog in that order; ToolClose detaches the task from the state before it frees either, and
 * puts back the sprite's colour or the camera. ToolNext picks the step by kind and then zeroes the
 * key and pad words, so readers after it see nothing pressed. For Esc the step only posts a
 * message, and then idles until the tool is closed.
 */
#include "kuv/debug/tools.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "host/clock.h"
#include "host/format.h"
#include "host/sjis.h"
#include "host/thread.h"
#include "kuv/core/input/input_state.h"
#include "kuv/core/messages.h"
#include "kuv/core/subsystems.h"
#include "kuv/core/system_core.h"
#include "kuv/core/task.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/core/window/window.h"
#include "kuv/debug/model.h"
#include "kuv/dialog/dialog.h"
#include "kuv/include/kuv.h"

namespace kuv::debug {

namespace {

constexpr int kTickSlot = dialog::kDebugToolSlot;
constexpr uint32_t kKeyEsc = 1u << 0, kKeyCtrl = 1u << 3, kKeyShift = 1u << 4;
constexpr uint32_t kKeyUp = 1u << 7, kKeyDown = 1u << 8, kKeyLeft = 1u << 9, kKeyRight = 1u << 10;
constexpr uint32_t kMouseLeft = 1u << 23, kMouseRight = 1u << 24;
constexpr float kScaleStep = 0.01f;
// An arrow held for 600 steps moves a vector by 1.0.
constexpr float kCameraStep = 1.0f / 600.0f;
constexpr uintptr_t kIdcHand = 32649;  // the system's hand cursor, as a resource number

// What the game thread's step and the UI thread's dialog share.
struct ToolState {
  // Guards what both threads touch, such as lines and resets. kind is set before the task exists,
  // and closing is used by the game thread's step alone.
  std::mutex mutex;
  int kind = 0;
  // Sprite status.
  KuvHandle sprite = 0;
  uint32_t colour = 0;  // the selected sprite's own colour, put back at the end
  // The blink's phase. It counts on without a selection, so a newly picked sprite joins the sine
  // wherever it stands.
  uint32_t frame = 0;
  // The sprite step fills all eight, the camera step the first three; DrawTool draws the same
  // counts.
  std::string lines[8];  // UTF-8, what the dialog shows
  // Camera: the vectors found at the start and the current ones.
  float found[3][3] = {};
  float now[3][3] = {};
  int resets = 0;  // bit n: reset vector n (from, at, up)
  bool closing = false;  // Esc asked the window procedure to close it
};

// The task's data is just a pointer to the state that Tool owns; null tells a step that the tool
// is gone.
struct ToolTask {
  ToolState* state;
};

// The dialog's draw callback points into state, so state must outlive dialog, both here and in
// ToolClose.
struct Tool {
  KuvHandle task = 0;
  std::unique_ptr<ToolState> state;
  std::unique_ptr<dialog::Dialog> dialog;
};

Tool& TheTool() {
  static Tool t;
  return t;
}

// ToolClose looks the task's data up by the name Open gave it, so both must use these constants.
const char* const kSpriteTaskName = "KuvSpriteCtrlTask";
const char* const kCameraTaskName = "KuvCameraCtrlTask";

// Mouse position, movement and wheel are not cleared, only the key and pad words.
void ConsumeInput(SystemCore& core) {
  InputWords& in = core.input;
  for (auto* w : {&in.now, &in.pushed, &in.held, &in.released, &in.repeat, &in.padNow, &in.padPushed, &in.padHeld,
                  &in.padReleased})
    w->store(0);
}

// Undoes the blink before the handle is forgotten. The caller holds the mutex.
void Deselect(ToolState& s) {
  if (s.sprite) KuvSpriteSetColor(s.sprite, s.colour);
  s.sprite = 0;
  CursorSetArrow();
}

void SpriteStep(ToolState& s, SystemCore& core) {
  const InputWords& in = core.input;
  uint32_t held = in.held.load(), pushed = in.pushed.load();
  int32_t mx = in.mouseX.load(), my = in.mouseY.load(), dx = in.moveX.load(), dy = in.moveY.load();
  int32_t wheel = in.wheel.load();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A press on empty space or on the selected sprite keeps the selection. For another sprite the
  // old colour has to go back first, since colour has room for one value; if the new sprite's info
  // cannot be read, nothing is selected.
  if (pushed & kMouseLeft) {
    KuvHandle hit = KuvSpriteGetForeground(mx, my, 1);
    if (hit && hit != s.sprite) {
      Deselect(s);
      SpriteInfo info;
      if (KuvSpriteGetInfo(hit, &info)) {
        s.sprite = hit;
        s.colour = info.colour;
        KuvSetCursor(reinterpret_cast<const char*>(kIdcHand), 1, 0, 0);
      }
    }
  } else if ((held & kMouseLeft) && s.sprite) {
    // The step with the press takes the branch above, so dragging begins with the step after it.
    KuvSpriteMovePos(s.sprite, static_cast<float>(dx), static_cast<float>(dy), 0.0f);
  }
  if ((pushed & kMouseRight) && s.sprite) Deselect(s);
  // Cleared because the text lines below read it even without a selection.
  SpriteInfo info{};
  if (s.sprite && !KuvSpriteGetInfo(s.sprite, &info)) s.sprite = 0;  // released by the game meanwhile
  if (s.sprite) {
    float mvx = 0, mvy = 0, mvz = 0;
    bool shift = (held & kKeyShift) != 0;
    if (held & kKeyLeft) mvx -= 1;
    if (held & kKeyRight) mvx += 1;
    // With Shift, up and down change z instead of y; left and right stay on x. Opposite keys
    // cancel to 0.
    if (held & kKeyUp) (shift ? mvz : mvy) -= 1;
    if (held & kKeyDown) (shift ? mvz : mvy) += 1;
    if (mvx || mvy || mvz) KuvSpriteMovePos(s.sprite, mvx, mvy, mvz);
    if (shift) {
      // Gives 1, -1 or, with both keys or neither down, 0, which is added to the rotation read at
      // the start of this step.
      auto turn = [](SDL_Scancode minus, SDL_Scancode plus) {
        return (display::ScancodeHeld(plus) ? 1.0f : 0.0f) - (display::ScancodeHeld(minus) ? 1.0f : 0.0f);
      };
      float rz = turn(SDL_SCANCODE_A, SDL_SCANCODE_D), rx = turn(SDL_SCANCODE_U, SDL_SCANCODE_O),
            ry = turn(SDL_SCANCODE_J, SDL_SCANCODE_L);
      if (rx || ry || rz)
        KuvSpriteSetRotateExFloat(s.sprite, info.rotationX + rx, info.rotationY + ry, info.rotationZ + rz);
    }
    // A notch towards the user makes it smaller.
    if (wheel)
      KuvSpriteSetScale(s.sprite, info.scaleX - kScaleStep * static_cast<float>(wheel),
                        info.scaleY - kScaleStep * static_cast<float>(wheel));
    // The selected sprite blinks: its alpha follows a sine.
    uint32_t alpha = static_cast<uint32_t>(127.5 + 127.5 * std::sin(static_cast<double>(s.frame) * 0.2));
    // Only the top byte changes, so the sprite keeps its red, green and blue. Frame 0 gives alpha
    // 127, frame 8 (sine of 1.6) gives 254, and a full blink takes about 31 steps.
    KuvSpriteSetColor(s.sprite, (s.colour & 0x00FFFFFFu) | (alpha << 24));
    // Read again so that the lines show the sprite after this step's changes.
    KuvSpriteGetInfo(s.sprite, &info);
  }
  ++s.frame;
  s.lines[0] = host::Format("mouse : ( %d, %d )", mx, my);
  s.lines[1] = s.sprite ? host::Format("name : %s", host::SjisToUtf8(info.name).c_str()) : std::string("name : -");
  s.lines[2] = host::Format("pos : ( %.1f, %.1f, %.1f )", info.x, info.y, info.z);
  s.lines[3] = host::Format("move : ( %d, %d )", info.offsetX, info.offsetY);
  s.lines[4] = host::Format("sum : ( %.1f, %.1f )", info.x + static_cast<float>(info.offsetX),
                    info.y + static_cast<float>(info.offsetY));
  s.lines[5] = host::Format("scale : ( %.2f, %.2f )", info.scaleX, info.scaleY);
  s.lines[6] = host::Format("layer : %d", info.layer);
  s.lines[7] = host::Format("rot : ( %.1f, %.1f, %.1f )", info.rotationX, info.rotationY, info.rotationZ);
}

// Resets are carried out before the arrows, so a key held in the same step moves on from the
// restored vector. found is never written here, because ToolClose restores from it too.
void CameraStep(ToolState& s, SystemCore& core) {
  uint32_t held = core.input.held.load();
  std::lock_guard<std::mutex> lock(s.mutex);
  // With resets at 5, vectors 0 and 2 are restored and vector 1 keeps its value.
  for (int v = 0; v < 3; ++v)
    if (s.resets & (1 << v)) std::memcpy(s.now[v], s.found[v], sizeof s.now[v]);
  s.resets = 0;
  // The arrows move the position; with Shift the look-at point, with Ctrl the up vector.
  int which = (held & kKeyCtrl) ? 2 : (held & kKeyShift) ? 1 : 0;
  // Ctrl wins when both modifiers are held. The keys change x and y only; z stays as found.
  float* v = s.now[which];
  if (held & kKeyLeft) v[0] -= kCameraStep;
  if (held & kKeyRight) v[0] += kCameraStep;
  if (held & kKeyUp) v[1] += kCameraStep;
  if (held & kKeyDown) v[1] -= kCameraStep;
  // Sent on each step, moved or not, so the tool's vectors replace a camera set in between.
  Sources().setCamera(s.now[0], s.now[1], s.now[2]);
  static const char* const kNames[3] = {"from", "at", "wup"};
  for (int i = 0; i < 3; ++i)
    s.lines[i] = host::Format("%s : ( %.4f, %.4f, %.4f )", kNames[i], s.now[i][0], s.now[i][1], s.now[i][2]);
}

void ToolNext(void* data) {
  ToolState* s = static_cast<ToolTask*>(data)->state;
  SystemCore* core = Core();
  if (!s || !core) return;
  // Swallows input while the posted close is on its way, and keeps a second Esc from posting
  // again.
  if (s->closing) {
    ConsumeInput(*core);
    return;
  }
  if (core->input.pushed.load() & kKeyEsc) {
    s->closing = true;
    // Esc closes it: the window procedure frees the task and the dialog.
    PostToWindow(KUV_MSG_REQ_SIZE, static_cast<uintptr_t>(s->kind), 0);
    ConsumeInput(*core);
    return;
  }
  if (s->kind == kToolSprite)
    SpriteStep(*s, *core);
  else
    CameraStep(*s, *core);
  ConsumeInput(*core);
}

// Nothing to free: the state behind the task's pointer belongs to Tool.
void ToolRelease(void*) {}

// Holds the mutex while drawing, so a step that wants it waits. The buttons only set bits; the
// next CameraStep acts on them.
void DrawTool(ToolState& s) {
  ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::Begin("##tool", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings);
  std::lock_guard<std::mutex> lock(s.mutex);
  int lines = s.kind == kToolSprite ? 8 : 3;
  for (int i = 0; i < lines; ++i) ImGui::TextUnformatted(s.lines[i].c_str());
  if (s.kind == kToolCamera) {
    if (ImGui::Button("from リセット")) s.resets |= 1;
    ImGui::SameLine();
    if (ImGui::Button("at リセット")) s.resets |= 2;
    if (ImGui::Button("wup リセット")) s.resets |= 4;
    ImGui::SameLine();
    if (ImGui::Button("ALL リセット")) s.resets |= 7;
  }
  ImGui::End();
}

void Tick(uint32_t now) {
  Tool& t = TheTool();
  if (!t.dialog) return;
  // Must return after ToolClose, which has destroyed the dialog used below.
  if (t.dialog->TakeCloseAsk()) {
    ToolClose();
    return;
  }
  t.dialog->Invalidate();  // its values change every frame
  t.dialog->FrameIfDue(now);
}

// The render lock keeps the task walk out while the UI thread links or
// unlinks the tool's task.
class WalkExcluded {
 public:
  // The lock is chosen once and kept, so the destructor leaves the same one even if the active
  // lock changes. Without a lock nothing is held.
  WalkExcluded() : lock_(TheSubsystems().activeRenderLock()) {
    if (lock_) lock_->Enter();
  }
  ~WalkExcluded() {
    if (lock_) lock_->Leave();
  }

 private:
  host::RecursiveLock* lock_;
};

// Does nothing without a live core that has debug on. The state stays local until the task exists,
// so the early returns leave Tool empty.
void Open(int which) {
  SystemCore* core = Core();
  if (!core || !core->live.debug) return;
  Tool& t = TheTool();
  auto state = std::make_unique<ToolState>();
  state->kind = which;
  if (which == kToolCamera) {
    // Only the GPU device has a camera.
    if (!Sources().getCamera(state->found[0], state->found[1], state->found[2])) return;
    std::memcpy(state->now, state->found, sizeof state->now);
  } else if (which != kToolSprite) {
    return;
  }
  const char* name = which == kToolSprite ? kSpriteTaskName : kCameraTaskName;
  void* data = nullptr;
  {
    // Linking the task and filling in its state pointer must be one unit for the walk, or ToolNext
    // could run on an unset pointer.
    WalkExcluded excluded;
    t.task = KuvTaskCreate(ToolNext, ToolRelease, sizeof(ToolTask), &data, 1 | kTaskExclusive, RootTaskHandle(), name);
    if (!t.task) return;
    static_cast<ToolTask*>(data)->state = state.get();
  }
  t.state = std::move(state);
  // To the right of the game window, from the live record.
  int32_t x = which == kToolSprite ? core->live.x + core->startClientWidth + 40 : core->live.x + core->live.width;
  // With the game window at x 100 and both widths 640, the sprite dialog opens at x 780 and the
  // camera dialog at 740.
  dialog::Geometry g{x, core->live.y, 300, which == kToolSprite ? 200 : 140};
  ToolState* raw = t.state.get();
  t.dialog = dialog::Dialog::Create(which == kToolSprite ? "ステータス" : "カメラ情報", g, dialog::kShown,
                                    [raw] { DrawTool(*raw); });
  // Passing ToolClose lets the dialog layer's CloseAll end the tool as well.
  dialog::SetUser(kTickSlot, Tick, ToolClose);
  display::RaiseWindow();
}

}  // namespace

void ToolClose() {
  Tool& t = TheTool();
  // Makes a repeated call harmless, as when the toggle and CloseAll both lead here.
  if (!t.task && !t.dialog) return;
  {
    WalkExcluded excluded;
    if (t.task && t.state) {
      // The task's last steps see no tool; a task already gone is left alone.
      const char* name = t.state->kind == kToolSprite ? kSpriteTaskName : kCameraTaskName;
      if (void* data = TaskDataNamed(t.task, name)) static_cast<ToolTask*>(data)->state = nullptr;
      KuvTaskFree(t.task);
    }
    t.task = 0;
    if (t.state) {
      std::lock_guard<std::mutex> lock(t.state->mutex);
      // The sprite gets its colour back but keeps the position, rotation and scale given to it;
      // the camera returns fully to the vectors found at the start.
      if (t.state->kind == kToolSprite) {
        if (t.state->sprite) KuvSpriteSetColor(t.state->sprite, t.state->colour);
        if (t.state->sprite) CursorSetArrow();
      } else {
        Sources().setCamera(t.state->found[0], t.state->found[1], t.state->found[2]);
      }
    }
  }
  // The mutex is released by now, so it can be destroyed with the state.
  t.dialog.reset();
  t.state.reset();
  dialog::SetUser(kTickSlot, nullptr, nullptr);
}

// An open tool is closed whichever kind is asked for, so changing from one to the other takes two
// calls.
void ToolToggle(int which) {
  if (TheTool().task || TheTool().dialog) {
    ToolClose();
    return;
  }
  Open(which);
}

int test::OpenTool() { return TheTool().state ? TheTool().state->kind : 0; }
dialog::Dialog* test::ToolDialog() { return TheTool().dialog.get(); }
// 3 sets all three bits and 2 sets bit value 4. The vectors change only when the next CameraStep
// runs.
void test::PressCameraReset(int which) {
  Tool& t = TheTool();
  if (!t.state) return;
  std::lock_guard<std::mutex> lock(t.state->mutex);
  t.state->resets |= which == 3 ? 7 : 1 << which;
}

}  // namespace kuv::debug
