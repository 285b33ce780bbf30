/*
 * Keeps the dialogs' panels in slots over one shared GUI context and hands finished frames to the
 * thread that presents the game. Setting the first panel makes the context; clearing the last
 * destroys it and publishes an empty frame. Routed events are taken from the game when a panel is
 * modal or the context wants them. Ticks let the context run its frames, and Publish copies each
 * one into the snapshot. The painters read that copy under g_snapshotMutex, while panels, context
 * and taken-input marks have no lock and belong to the UI thread.
 */
#include "kuv/dialog/overlay.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <bitset>
#include <mutex>
#include <string>

#include "kuv/core/window/sdl_display.h"
#include "kuv/dialog/fonts.h"
#include "kuv/dialog/render.h"

namespace kuv::dialog {

namespace {

constexpr uint32_t kBlinkMs = 250;  // the caret blinks while a field has the focus

struct Panel {
  std::function<void()> draw;
  bool modal = false;
};
Panel g_panels[kTickSlots];
std::unique_ptr<Dialog> g_context;  // UI thread
std::bitset<SDL_NUM_SCANCODES> g_takenKeys;
uint32_t g_takenButtons = 0;
uint32_t g_lastBlink = 0;
std::string g_composition;  // UTF-8, as the last text-editing event gave it
SDL_Rect g_candidates{};

// The frame the devices draw.
std::mutex g_snapshotMutex;
DrawSnapshot g_snapshot;
std::atomic<uint32_t> g_generation{0};
std::atomic<bool> g_visible{false};

bool AnyPanel() {
  for (const Panel& p : g_panels)
    if (p.draw) return true;
  return false;
}

bool AnyModal() {
  for (const Panel& p : g_panels)
    if (p.draw && p.modal) return true;
  return false;
}

// Runs in slot order within one GUI frame. A draw function must not clear its own slot: that would
// destroy the function while it runs, and with the last panel the context as well.
void DrawPanels() {
  for (Panel& p : g_panels)
    if (p.draw) p.draw();
}

// The software renderer over the last window surface and its font texture.
// The surface is held (a reference of its own) so that a new window surface
// never shares the old one's address while the renderer is kept.
struct SurfacePainter {
  SDL_Surface* surface = nullptr;
  int w = 0, h = 0;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* font = nullptr;
  // The texture goes before its renderer, which would otherwise destroy it first, and the renderer
  // before the surface it draws into. Freeing the surface gives back the reference added in
  // OverlayPaintSurface.
  void Drop() {
    if (font) SDL_DestroyTexture(font);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    *this = SurfacePainter{};
  }
};
SurfacePainter g_painter;  // used by the presenting thread only, under the snapshot lock

// The snapshot is stored before the flag and the number change, so a thread that sees a new
// generation finds that frame or a later one behind the lock. Dropping the painter needs the lock
// too, since a paint may be using it.
void Publish(const DrawSnapshot& s) {
  {
    std::lock_guard<std::mutex> lock(g_snapshotMutex);
    g_snapshot = s;
    if (s.Empty()) g_painter.Drop();  // the window surface is not held while nothing is shown
  }
  g_visible.store(!s.Empty());
  g_generation.fetch_add(1);
}

void Unpublish() { Publish(DrawSnapshot{}); }

int ButtonBit(uint8_t button) { return button < 32 ? 1 << button : 0; }


}  // namespace

// The context is made before the slot is filled, so a failure leaves the slots as they were. Input
// marks of an earlier context are reset here, or a key-up could be taken for a press this one
// never saw.
bool OverlaySet(int slot, std::function<void()> draw, bool modal) {
  if (slot < 0 || slot >= kTickSlots) return false;
  if (!g_context) {
    g_context = Dialog::CreateOver(MainSdlWindow(), DrawPanels, Publish);
    if (!g_context) return false;
    g_takenKeys.reset();
    g_takenButtons = 0;
    g_composition.clear();
    g_candidates = SDL_Rect{};
    InstallIntoPump();
  }
  g_panels[slot] = Panel{std::move(draw), modal};
  g_context->Invalidate();
  return true;
}

void OverlayClear(int slot) {
  if (slot < 0 || slot >= kTickSlots) return;
  g_panels[slot] = Panel{};
  if (!g_context) return;
  if (AnyPanel()) {
    g_context->Invalidate();
    return;
  }
  if (g_context->WantsText()) SDL_StopTextInput();
  // The empty frame is published after the context is gone, so no later frame can replace it.
  g_context.reset();
  g_composition.clear();
  Unpublish();
}

void OverlayCloseAll() {
  for (int i = 0; i < kTickSlots; ++i) OverlayClear(i);
}

Dialog* OverlayContext() { return g_context.get(); }

bool OverlayRoute(const SDL_Event& e) {
  if (!g_context || EventWindowId(e) != SDL_GetWindowID(g_context->Window())) return false;
  Dialog& d = *g_context;
  const bool modal = AnyModal();
  switch (e.type) {
    case SDL_WINDOWEVENT:
      d.Feed(e);
      return false;
    case SDL_TEXTEDITING:
      if (!modal && !d.WantsText()) return false;
      // Not fed to the context: OverlayComposition draws this text itself, so a new frame is all
      // it needs.
      g_composition = e.edit.text;
      d.Invalidate();
      return true;
    case SDL_TEXTINPUT:
      if (!modal && !d.WantsText()) return false;
      g_composition.clear();
      d.Feed(e);
      return true;
    case SDL_KEYDOWN:
      if (!modal && !d.WantsKeyboard()) return false;
      if (e.key.keysym.scancode < SDL_NUM_SCANCODES) g_takenKeys.set(e.key.keysym.scancode);
      d.Feed(e);
      return true;
    case SDL_KEYUP: {
      // An up goes where its down went, so that no key sticks on either side.
      const bool taken = e.key.keysym.scancode < SDL_NUM_SCANCODES && g_takenKeys.test(e.key.keysym.scancode);
      if (e.key.keysym.scancode < SDL_NUM_SCANCODES) g_takenKeys.reset(e.key.keysym.scancode);
      d.Feed(e);
      return taken;
    }
    case SDL_MOUSEMOTION:
      // Fed even when the game keeps the event, so the context knows where the pointer is at the
      // next press.
      d.Feed(e);
      return modal;
    case SDL_MOUSEBUTTONDOWN:
      if (!modal && !d.WantsMouse()) return false;
      g_takenButtons |= ButtonBit(e.button.button);
      d.Feed(e);
      return true;
    case SDL_MOUSEBUTTONUP: {
      const bool taken = (g_takenButtons & ButtonBit(e.button.button)) != 0;
      g_takenButtons &= ~ButtonBit(e.button.button);
      if (!taken) return false;
      d.Feed(e);
      return true;
    }
    case SDL_MOUSEWHEEL:
      if (!modal && !d.WantsMouse()) return false;
      d.Feed(e);
      return true;
    default:
      return false;
  }
}

void OverlayTick(uint32_t now) {
  if (!g_context) return;
  // Unsigned subtraction still works when the millisecond count wraps: from 4294967196 to 150
  // gives 250, which is due.
  if (g_context->WantsText() && now - g_lastBlink >= kBlinkMs) {
    g_lastBlink = now;
    g_context->Invalidate();
  }
  g_context->FrameIfDue(now);
}

void OverlayComposition() {
  if (g_composition.empty() || !ImGui::IsItemActive()) return;
  // Where the field's caret stands this frame (top left of its line).
  const ImVec2 at = ImGui::GetCurrentContext()->PlatformImePos;
  const char* text = g_composition.c_str();
  const ImVec2 size = ImGui::CalcTextSize(text);
  ImDrawList* list = ImGui::GetForegroundDrawList();
  // One pixel of margin on each side: for 30 x 16 text at (100, 50) the box ends at (132, 66), the
  // text starts at x 101 and the underline runs from 101 to 131 at y 65.
  const ImVec2 end(at.x + size.x + 2, at.y + size.y);
  list->AddRectFilled(at, end, IM_COL32(255, 255, 255, 255));
  list->AddText(ImVec2(at.x + 1, at.y), IM_COL32(0, 0, 0, 255), text);
  list->AddLine(ImVec2(at.x + 1, end.y - 1), ImVec2(end.x - 1, end.y - 1), IM_COL32(0, 0, 0, 255));
}

void OverlayPlaceCandidates(int x, int y, int w, int h) {
  SDL_Rect r{x, y, w, h};
  if (r.x == g_candidates.x && r.y == g_candidates.y && r.w == g_candidates.w && r.h == g_candidates.h) return;
  g_candidates = r;
  SDL_SetTextInputRect(&r);
}

SDL_Rect OverlayCandidateRect() { return g_candidates; }
const char* OverlayCompositionText() { return g_composition.c_str(); }

bool OverlayVisible() { return g_visible.load(); }
uint32_t OverlayGeneration() { return g_generation.load(); }

void OverlayPaintSurface(SDL_Surface* surface) {
  std::lock_guard<std::mutex> lock(g_snapshotMutex);
  if (!surface || !g_visible.load() || g_snapshot.Empty() || g_snapshot.width <= 0 || g_snapshot.height <= 0) {
    g_painter.Drop();  // nothing kept while there is nothing to draw
    return;
  }
  if (g_painter.surface != surface || g_painter.w != surface->w || g_painter.h != surface->h) {
    g_painter.Drop();
    g_painter.renderer = SDL_CreateSoftwareRenderer(surface);
    if (!g_painter.renderer) return;
    g_painter.font = CreateFontTexture(g_painter.renderer, SharedAtlas());
    ++surface->refcount;
    g_painter.surface = surface;
    g_painter.w = surface->w;
    g_painter.h = surface->h;
  }
  RenderSnapshot(g_painter.renderer, g_painter.font, g_snapshot, float(surface->w) / g_snapshot.width,
                 float(surface->h) / g_snapshot.height);
}

// The GL painter (overlay_gl.cpp) draws the snapshot under the same lock.
void OverlayPaintGlSnapshot(const DrawSnapshot& s, int windowW, int windowH, int drawableW, int drawableH);

void OverlayPaintGl(int windowW, int windowH, int drawableW, int drawableH) {
  // A cheap test without the lock; the snapshot may be emptied before the lock is held, hence the
  // second test.
  if (!g_visible.load()) return;
  std::lock_guard<std::mutex> lock(g_snapshotMutex);
  if (g_snapshot.Empty()) return;
  OverlayPaintGlSnapshot(g_snapshot, windowW, windowH, drawableW, drawableH);
}

}  // namespace kuv::dialog
