// The in-window dialog layer: each dialog is an SDL window of its own with
// an immediate-mode GUI context of its own (Dear ImGui), drawn with SDL's
// software renderer so that it never touches the render device's GL
// context. Every dialog lives on the UI thread: the display pump hands it
// the events of its window and lets it repaint.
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
  ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  uint32_t WindowId() const;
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
  void Invalidate() { dirty_ = true; }

  // An event of this dialog's window.
  void Feed(const SDL_Event& e);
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

// The dialog whose window has this id, or null (UI thread).
Dialog* Find(uint32_t windowId);
// Hands an event of a window other than the game window to its dialog;
// false when the event belongs to no dialog.
bool Route(const SDL_Event& e);

// A user of the layer (the debug windows, the tools, the dialogs of the
// game): its per-pump step, called by the display pump after the events,
// and its close, called before the display goes (it destroys its dialogs).
void SetUser(int slot, void (*tick)(uint32_t now), void (*close)());
void RunTicks(uint32_t now);
void CloseAll();
// The users' slots.
enum UserSlot : int { kDebugWindowsSlot = 0, kDebugToolSlot = 1, kGameDialogSlot = 2, kNameEntrySlot = 3 };
constexpr int kTickSlots = 4;

}  // namespace kuv::dialog
