/*
 * Gives each dialog a GUI context with its own SDL window and software renderer, or lays it over a
 * window that belongs to the caller. Route offers an event to the overlay first, then feeds it to
 * the registered dialog with that window id, which marks the dialog for drawing. The pump's tick
 * calls the registered users, and they call FrameIfDue on their dialogs. Frame turns the gathered
 * input into one GUI pass and a flattened snapshot, which is rendered here or handed to publish_.
 */
#include "kuv/dialog/dialog.h"

#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>

#include "host/clock.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/dialog/fonts.h"
#include "kuv/dialog/overlay.h"

namespace kuv::dialog {

namespace {

// At most one due frame per 30 ms, about 33 a second.
constexpr uint32_t kFrameGapMs = 30;
// How long a dialog goes on drawing after input or a change, so that reactions needing several
// frames can finish.
constexpr uint32_t kSettleMs = 500;

// Plain pointers: Create adds them and the destructor removes them. Dialogs from CreateOver are
// not listed, so Route does not find them.
std::vector<Dialog*>& Registry() {
  static std::vector<Dialog*> dialogs;
  return dialogs;
}

struct User {
  void (*tick)(uint32_t) = nullptr;
  void (*close)() = nullptr;
};
User g_users[kTickSlots];

// Makes a dialog's context current for a scope and puts the previous one back.
class ContextScope {
 public:
  explicit ContextScope(ImGuiContext* c) : previous_(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(c); }
  ~ContextScope() { ImGui::SetCurrentContext(previous_); }

 private:
  ImGuiContext* previous_;
};

// The GUI counts right as 1 and middle as 2, the reverse of SDL's order; further buttons give -1
// and are ignored.
int ButtonIndex(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

void Tick() {
  const uint32_t now = host::NowMs();
  OverlayTick(now);
  RunTicks(now);
}

}  // namespace

void InstallIntoPump() { display::SetDialogHooks(Route, Tick, CloseAll); }

std::unique_ptr<Dialog> Dialog::Create(const std::string& title, const Geometry& g, uint32_t flags,
                                       std::function<void()> draw) {
  std::unique_ptr<Dialog> d(new Dialog);
  uint32_t windowFlags = SDL_WINDOW_HIDDEN | ((flags & kResizable) ? SDL_WINDOW_RESIZABLE : 0);
  // Made hidden, so it can be set up before it appears. A width or height of 0 or less becomes 1.
  d->window_ = SDL_CreateWindow(title.c_str(), g.x, g.y, std::max(g.w, 1), std::max(g.h, 1), windowFlags);
  if (!d->window_) return nullptr;
  d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_SOFTWARE);
  // Returning drops the half-made dialog; the destructor tests each handle, so the window is
  // destroyed and the rest skipped.
  if (!d->renderer_) return nullptr;
  d->draw_ = std::move(draw);
  // The contexts share one font atlas, but a texture belongs to its renderer, so each dialog makes
  // its own below.
  d->context_ = ImGui::CreateContext(SharedAtlas());
  {
    ContextScope scope(d->context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // window placement is the caller's
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;  // the game owns the cursor
    ImGui::StyleColorsLight();
    ImGui::GetStyle().WindowRounding = 0.0f;
    ImGui_ImplSDL2_InitForSDLRenderer(d->window_);
    d->fontTexture_ = CreateFontTexture(d->renderer_);
  }
  // Registered only once complete, so no event reaches a dialog without a context.
  Registry().push_back(d.get());
  InstallIntoPump();
  if (flags & kShown) d->Show(true);
  return d;
}

// publish must not be empty: its presence makes Shown answer true, keeps Frame off the missing
// renderer and leaves the window to its owner in the destructor.
std::unique_ptr<Dialog> Dialog::CreateOver(SDL_Window* window, std::function<void()> draw,
                                           std::function<void(const DrawSnapshot&)> publish) {
  if (!window) return nullptr;
  std::unique_ptr<Dialog> d(new Dialog);
  d->window_ = window;
  d->draw_ = std::move(draw);
  d->publish_ = std::move(publish);
  d->context_ = ImGui::CreateContext(SharedAtlas());
  ContextScope scope(d->context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  ImGui::StyleColorsLight();
  ImGui::GetStyle().WindowRounding = 0.0f;
  ImGui_ImplSDL2_InitForSDLRenderer(window);
  return d;
}

Dialog::~Dialog() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
  if (context_) {
    {
      // The backend shuts down in the current context, so this dialog's must be current, and still
      // alive.
      ContextScope scope(context_);
      ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext(context_);
  }
  // Texture, renderer, window: each is destroyed before the one it was made from.
  if (fontTexture_) SDL_DestroyTexture(fontTexture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_ && !publish_) SDL_DestroyWindow(window_);
}

uint32_t Dialog::WindowId() const { return SDL_GetWindowID(window_); }

void Dialog::Show(bool shown) {
  if (shown == Shown()) return;
  if (shown) {
    SDL_ShowWindow(window_);
    // FrameIfDue skips hidden dialogs, so a window just shown needs a new picture.
    dirty_ = true;
  } else {
    SDL_HideWindow(window_);
  }
}

bool Dialog::Shown() const { return publish_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }

Geometry Dialog::GetGeometry() const {
  Geometry g;
  SDL_GetWindowPosition(window_, &g.x, &g.y);
  SDL_GetWindowSize(window_, &g.w, &g.h);
  return g;
}

void Dialog::Move(int32_t x, int32_t y) { SDL_SetWindowPosition(window_, x, y); }

void Dialog::SetGeometry(const Geometry& g) {
  SDL_SetWindowPosition(window_, g.x, g.y);
  SDL_SetWindowSize(window_, std::max(g.w, 1), std::max(g.h, 1));
  dirty_ = true;
}

void Dialog::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

// Keeps the dialog's own mouse state, which Frame puts over what the SDL backend reports.
void Dialog::Track(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      mouseX_ = static_cast<float>(e.motion.x);
      mouseY_ = static_cast<float>(e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      mouseX_ = static_cast<float>(e.button.x);
      mouseY_ = static_cast<float>(e.button.y);
      int i = ButtonIndex(e.button.button);
      if (i < 0) break;
      held_[i] = e.type == SDL_MOUSEBUTTONDOWN;
      if (held_[i]) pressed_[i] = true;  // a click within one frame still counts
      break;
    }
    case SDL_WINDOWEVENT:
      // Only noted here; the owner collects it with TakeCloseAsk and decides what closing means.
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeAsk_ = true;
      // The GUI reads -FLT_MAX as no mouse, so nothing stays highlighted once the pointer has
      // left.
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) mouseX_ = mouseY_ = -FLT_MAX;
      break;
    default:
      break;
  }
}

void Dialog::Feed(const SDL_Event& e) {
  // The GUI sees key state once a frame: a key that went down and up again
  // between two frames gets a frame of its own first.
  if (e.type == SDL_KEYUP) {
    ContextScope scope(context_);
    int code = e.key.keysym.scancode;
    ImGuiIO& io = ImGui::GetIO();
    // A key that is down with a negative duration has not been through a frame yet. Frame has to
    // run before the release below clears it.
    if (code >= 0 && code < IM_ARRAYSIZE(io.KeysDown) && io.KeysDown[code] && io.KeysDownDuration[code] < 0.0f)
      Frame();
  }
  Track(e);
  {
    ContextScope scope(context_);
    ImGui_ImplSDL2_ProcessEvent(&e);
  }
  dirty_ = true;
  lively_ = host::NowMs() + kSettleMs;
}

void Dialog::Invalidate() {
  dirty_ = true;
  lively_ = host::NowMs() + kSettleMs;
}

bool Dialog::TakeCloseAsk() {
  bool ask = closeAsk_;
  closeAsk_ = false;
  return ask;
}

void Dialog::Frame() {
  ContextScope scope(context_);
  ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  // Must follow the backend's NewFrame, which can write the mouse state too, and precede the
  // GUI's, which reads it.
  io.MousePos = ImVec2(mouseX_, mouseY_);
  for (int i = 0; i < 3; ++i) {
    // After a quick click held_ is false but pressed_ true: this frame sees the button down, the
    // next sees it up.
    io.MouseDown[i] = held_[i] || pressed_[i];
    pressed_[i] = false;
  }
  ImGui::NewFrame();
  if (draw_) draw_();
  ImGui::Render();
  wantKeyboard_ = io.WantCaptureKeyboard;
  wantMouse_ = io.WantCaptureMouse;
  // Text entry turns the input method on while a field has the focus.
  if (io.WantTextInput != textInput_) {
    // SDL's text input is one switch for the whole program; acting only on a change keeps an idle
    // dialog from turning it off under another.
    textInput_ = io.WantTextInput;
    if (textInput_)
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
  }
  Flatten(ImGui::GetDrawData(), &snapshot_);
  // An Invalidate made by draw_ loses its mark here, but lively_ still brings further frames.
  dirty_ = false;
  lastFrame_ = host::NowMs();
  if (publish_) {
    publish_(snapshot_);
    return;
  }
  SDL_SetRenderDrawColor(renderer_, 0xF0, 0xF0, 0xF0, 0xFF);
  SDL_RenderClear(renderer_);
  RenderSnapshot(renderer_, fontTexture_, snapshot_);
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && w > 0 && h > 0) {
    // Read before the present, after which the back buffer's content is undefined. A 300 by 200
    // dialog takes 60000 pixels in rows of 1200 bytes.
    pixels_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels_.data(), w * 4) == 0) {
      pixelsW_ = w;
      pixelsH_ = h;
    } else {
      // Makes ReadPixels fail instead of returning an older frame.
      pixelsW_ = pixelsH_ = 0;
    }
  }
  SDL_RenderPresent(renderer_);
}

void Dialog::FrameIfDue(uint32_t now) {
  if (!Shown()) return;
  // The signed difference holds across a clock wrap: lively_ 5 and now 0xFFFFFFFB give 10, still
  // due, while a time gone by gives a negative number.
  bool due = dirty_ || static_cast<int32_t>(lively_ - now) > 0;
  if (due && now - lastFrame_ >= kFrameGapMs) Frame();
}

bool Dialog::ReadPixels(std::vector<uint32_t>* argb, int* width, int* height) const {
  // Also the answer for CreateOver dialogs, whose frames end before pixels are read.
  if (!pixelsW_) return false;
  *argb = pixels_;
  *width = pixelsW_;
  *height = pixelsH_;
  return true;
}

uint32_t EventWindowId(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    // SDL's window ids start at 1, so 0 matches no dialog.
    default: return 0;
  }
}

Dialog* Find(uint32_t windowId) {
  for (Dialog* d : Registry())
    if (d->WindowId() == windowId) return d;
  return nullptr;
}

bool Route(const SDL_Event& e) {
  if (OverlayRoute(e)) return true;
  Dialog* d = Find(EventWindowId(e));
  if (!d) return false;
  d->Feed(e);
  return true;
}

// A slot out of range is ignored; null functions free the slot.
void SetUser(int slot, void (*tick)(uint32_t now), void (*close)()) {
  if (slot < 0 || slot >= kTickSlots) return;
  g_users[slot] = User{tick, close};
  InstallIntoPump();
}

void RunTicks(uint32_t now) {
  // Each slot is read when its turn comes, so a user removed by an earlier tick is not called.
  for (int i = 0; i < kTickSlots; ++i)
    if (g_users[i].tick) g_users[i].tick(now);
}

void CloseAll() {
  for (int i = 0; i < kTickSlots; ++i) {
    void (*close)() = g_users[i].close;
    // Emptied before close runs, so a nested CloseAll cannot call the same function again.
    g_users[i] = User{};
    if (close) close();
  }
  OverlayCloseAll();
}

}  // namespace kuv::dialog
