// The in-window dialog layer: each dialog has an immediate-mode GUI context
// of its own (Dear ImGui) and either an SDL window of its own, drawn with
// SDL's software renderer so that it never touches the render device's GL
// context (the debug windows and tools), or the game window, over whose
// frame the render device draws it (the overlay, overlay.h). Every dialog
// lives on the UI thread: the display pump hands it the events of its
// window and lets it repaint.
//
// A caller supplies a draw function that issues the widgets of one frame;
// the layer provides the window, input, fonts (the Japanese faces the text
// layer finds, rendered with FreeType), repainting and read-back.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kuv/dialog/render.h"

struct ImGuiContext;

namespace kuv::dialog {

struct Geometry {
  int32_t x = 0, y = 0, w = 300, h = 230;  // client area, screen pixels
};

enum Flags : uint32_t {
  kResizable = 1,
  kShown = 2,
};

class Dialog {
 public:
  // The window (hidden unless kShown) and its context; null when SDL cannot
  // make the window or its renderer. Title in UTF-8.
  static std::unique_ptr<Dialog> Create(const std::string& title, const Geometry& g, uint32_t flags,
                                        std::function<void()> draw);
  // A context over an existing window that draws nothing itself: each frame
  // is handed to publish. Null when the window is null.
  static std::unique_ptr<Dialog> CreateOver(SDL_Window* window, std::function<void()> draw,
                                            std::function<void(const DrawSnapshot&)> publish);
  ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  uint32_t WindowId() const;
  ImGuiContext* Context() const { return context_; }
  SDL_Window* Window() const { return window_; }
  void Show(bool shown);
  bool Shown() const;
  Geometry GetGeometry() const;
  void Move(int32_t x, int32_t y);
  void SetGeometry(const Geometry& g);
  void SetTitle(const std::string& title);

  // Runs one frame now: the draw function, then the present.
  void Frame();
  // A frame when one is due: input arrived, Invalidate was called, or the
  // last input is recent (the GUI settles over a few frames); at most one
  // every 30 ms.
  void FrameIfDue(uint32_t now);
  // Frames go on for a moment after a change: the GUI settles (focus,
  // layout) over a few frames.
  void Invalidate();

  // An event of this dialog's window.
  void Feed(const SDL_Event& e);
  // What the last frame wanted: the keyboard (a field has the focus), text
  // input, the mouse (it is over a dialog or drags one).
  bool WantsKeyboard() const { return wantKeyboard_; }
  bool WantsText() const { return textInput_; }
  bool WantsMouse() const { return wantMouse_; }
  // The window's close button was pressed since the last call.
  bool TakeCloseAsk();

  // The last frame's pixels, 0xAARRGGBB, row by row.
  bool ReadPixels(std::vector<uint32_t>* argb, int* width, int* height) const;

 private:
  Dialog() = default;
  void Track(const SDL_Event& e);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* fontTexture_ = nullptr;
  ImGuiContext* context_ = nullptr;
  std::function<void()> draw_;
  std::function<void(const DrawSnapshot&)> publish_;  // set for a context over another window
  DrawSnapshot snapshot_;
  bool wantKeyboard_ = false, wantMouse_ = false;
  bool dirty_ = true;
  bool closeAsk_ = false;
  bool textInput_ = false;
  uint32_t lastFrame_ = 0;
  uint32_t lively_ = 0;  // frames go on until this time after input
  // The mouse over this window, kept from its own events (the GUI backend
  // reads SDL's global state, which follows whichever window has focus).
  float mouseX_ = -1e9f, mouseY_ = -1e9f;
  bool held_[3] = {false, false, false};
  bool pressed_[3] = {false, false, false};
  std::vector<uint32_t> pixels_;
  int pixelsW_ = 0, pixelsH_ = 0;
};

// The window an event belongs to (0 for events of no window).
uint32_t EventWindowId(const SDL_Event& e);
// The dialog whose window has this id, or null (UI thread).
Dialog* Find(uint32_t windowId);
// Hands an event of a window other than the game window to its dialog;
// false when the event belongs to no dialog.
bool Route(const SDL_Event& e);

// A user of the layer (the debug windows, the tools, the dialogs of the
// game): its per-pump step, called by the display pump after the events,
// and its close, called before the display goes (it destroys its dialogs).
void SetUser(int slot, void (*tick)(uint32_t now), void (*close)());
// Puts the layer's route, tick and close into the display pump.
void InstallIntoPump();
void RunTicks(uint32_t now);
void CloseAll();
// The users' slots.
enum UserSlot : int { kDebugWindowsSlot = 0, kDebugToolSlot = 1, kGameDialogSlot = 2, kNameEntrySlot = 3 };
constexpr int kTickSlots = 4;

}  // namespace kuv::dialog
