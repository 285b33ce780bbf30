/*
 * Edits one line of text in the overlay and keeps it within a limit counted in Shift-JIS bytes,
 * although the buffer is UTF-8. Open puts Draw into the overlay, Draw runs the input widget each
 * frame, and the widget calls Filter for the caret and for typed characters. All of them share
 * g_field, which has no lock, so the exported functions go through OnUi to reach it on the UI
 * thread.
 */
#include "kuv/dialog/name_field.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "host/sjis.h"
#include "kuv/core/messages.h"
#include "kuv/core/window/window.h"
#include "kuv/dialog/fonts.h"
#include "kuv/dialog/overlay.h"
#include "kuv/include/kuv.h"

namespace kuv::dialog::name_field {

namespace {

constexpr size_t kBufferBytes = 512;  // UTF-8 room well over the name's bytes

// The single field's state. Open replaces it whole; Close only clears open, so the drawn rectangle
// and font height stay readable afterwards.
struct Field {
  bool open = false;
  KuvNameField place{};
  std::string buffer = std::string(kBufferBytes, '\0');  // UTF-8
  bool reload = false;  // the text was set: the field takes it afresh
  bool wasActive = false;
  bool caretToEnd = true;
  size_t frameBytes = 0;  // the text's bytes with what this frame's characters add
  SDL_Rect drawn{};
  float fontHeight = 0;
};
Field g_field;

size_t SjisBytes(const char* utf8) { return host::Utf8ToSjis(utf8).size(); }

// Called by InputText from within Draw, once per frame for the caret and once per typed character;
// returning 1 drops the character.
int Filter(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways) {
    // A new text is edited from its end.
    if (g_field.caretToEnd) data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
    g_field.caretToEnd = false;
    return 0;
  }
  // A capacity of zero counts as 32 bytes.
  const uint32_t capacity = g_field.place.capacity ? g_field.place.capacity : 32;
  // Characters that arrive in one frame all meet the text as it was: each
  // that is let in counts for the next.
  if (!Fits(data->EventChar, g_field.frameBytes, capacity)) return 1;
  char utf8[5] = {};
  ImTextCharToUtf8(utf8, data->EventChar);
  // With capacity 4 and an empty text, three two-byte characters in one frame go 0+2 and 2+2, and
  // the third is refused at 4+2.
  g_field.frameBytes += SjisBytes(utf8);
  return 0;
}

void Draw() {
  Field& f = g_field;
  const KuvNameField& s = f.place;
  ImFont* font = FieldFont(KuvFontGetType());
  const float height = float(std::max(1, s.fontHeight));
  // The large face is scaled down or up to the wanted height: 16 over a 32-pixel face gives 0.5.
  const float scale = height / FieldFontPixels();
  // Centres the line vertically: a field 24 high with a 16-pixel font gets 4 above and below.
  const float padY = std::max(0.0f, (float(s.height) - height) / 2);
  ImGui::SetNextWindowPos(ImVec2(float(s.x), float(s.y)));
  ImGui::SetNextWindowSize(ImVec2(float(std::max(1, s.width)), float(std::max(1, s.height))));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2, padY));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(255, 255, 255, 255));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(255, 255, 255, 255));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 255));
  ImGui::Begin("##namefield", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PushFont(font);
  // Applies to the current window, so it has to come after Begin.
  ImGui::SetWindowFontScale(scale);
  if (f.reload) {
    // A field that is being edited keeps its own copy of the text: it lets
    // go of it and takes the new text in the next frame.
    if (f.wasActive) ImGui::ClearActiveID();
    f.reload = false;
    f.wasActive = false;
  }
  // Takes the focus whenever the field was not active in the last frame, which also brings it back
  // after a reload.
  if (!f.wasActive) ImGui::SetKeyboardFocusHere();
  ImGui::SetNextItemWidth(-1);
  // Measured before InputText, because Filter adds to this count while the widget runs.
  f.frameBytes = SjisBytes(f.buffer.c_str());
  ImGui::InputText("##name", f.buffer.data(), f.buffer.size(), ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackAlways, Filter);
  f.wasActive = ImGui::IsItemActive();
  const ImVec2 a = ImGui::GetWindowPos(), b = ImGui::GetWindowSize();
  f.drawn = SDL_Rect{int(a.x), int(a.y), int(b.x), int(b.y)};
  // Read before PopFont, while the scaled face is still in force.
  f.fontHeight = ImGui::GetFontSize();
  OverlayComposition();
  OverlayPlaceCandidates(s.x, s.y, s.width, s.height);
  ImGui::PopFont();
  ImGui::End();
  // The counts must match the three colours and six style variables pushed above.
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar(6);
}

// Runs a request on the UI thread and waits for it.
void OnUi(const std::function<void()>& job) {
  if (IsUiThread()) {
    job();
    return;
  }
  // Only the job's address travels in the message; the job sits on the caller's stack, which holds
  // because the send waits.
  auto call = [](void* arg) { (*static_cast<const std::function<void()>*>(arg))(); };
  SendToWindow(KUV_MSG_CALL, reinterpret_cast<uintptr_t>(static_cast<ProcessFunc>(call)),
               reinterpret_cast<intptr_t>(&job));
}

}  // namespace

// At 31 of 32 bytes a one-byte character still fits and a two-byte one does not. Code point 0
// gives an empty string and is refused.
bool Fits(uint32_t codepoint, size_t sjisBytes, uint32_t capacity) {
  char utf8[5] = {};
  ImTextCharToUtf8(utf8, codepoint);
  bool lossless = true;
  const std::string sjis = host::Utf8ToSjis(utf8, &lossless);
  return lossless && !sjis.empty() && sjisBytes + sjis.size() <= capacity;
}

bool Open(const KuvNameField& place) {
  // Must precede the reset, which would lose the open flag and with it the reason to clear the
  // slot.
  Close();
  g_field = Field{};
  g_field.place = place;
  if (!OverlaySet(kNameEntrySlot, Draw, false)) return false;
  g_field.open = true;
  return true;
}

void Move(const KuvNameField& place) {
  if (!g_field.open) return;
  g_field.place = place;
  // Frames are drawn only when due, so a change from outside has to ask for one.
  if (Dialog* d = OverlayContext()) d->Invalidate();
}

void Close() {
  if (!g_field.open) return;
  g_field.open = false;
  OverlayClear(kNameEntrySlot);
}

bool IsOpen() { return g_field.open; }

std::string Text() { return g_field.open ? host::Utf8ToSjis(g_field.buffer.c_str()) : std::string(); }

void SetText(const std::string& sjis) {
  if (!g_field.open) return;
  std::string utf8 = host::SjisToUtf8(sjis);
  // Leaves the last byte for the terminating zero: 511 bytes of text at most.
  if (utf8.size() >= kBufferBytes) utf8.resize(kBufferBytes - 1);
  // Clears the whole buffer first, so that nothing of a longer old text follows a shorter new one.
  std::fill(g_field.buffer.begin(), g_field.buffer.end(), '\0');
  std::memcpy(g_field.buffer.data(), utf8.data(), utf8.size());
  g_field.reload = true;
  g_field.caretToEnd = true;
  if (Dialog* d = OverlayContext()) d->Invalidate();
}

SDL_Rect DrawnRect() { return g_field.drawn; }
float DrawnFontHeight() { return g_field.fontHeight; }

}  // namespace kuv::dialog::name_field

using namespace kuv::dialog;

extern "C" int KuvNameFieldOpen(const KuvNameField* field) {
  if (!field) return 0;
  // Stays false if the job never runs, so the caller then gets 0.
  bool made = false;
  name_field::OnUi([&] { made = name_field::Open(*field); });
  return made ? 1 : 0;
}

extern "C" int KuvNameFieldMove(const KuvNameField* field) {
  if (!field) return 0;
  name_field::OnUi([&] { name_field::Move(*field); });
  return 1;
}

// Returns the bytes written without the terminating zero, at most size - 1; with no field open the
// text is empty and the result 0.
extern "C" int KuvNameFieldGetText(char* text, uint32_t size) {
  if (!text || !size) return 0;
  std::string sjis;
  name_field::OnUi([&] { sjis = name_field::Text(); });
  const size_t n = std::min(sjis.size(), size_t(size - 1));
  std::memcpy(text, sjis.data(), n);
  text[n] = '\0';
  return int(n);
}

// A null text empties the field. The result is 1 even when no field is open.
extern "C" int KuvNameFieldSetText(const char* text) {
  std::string sjis = text ? text : "";
  name_field::OnUi([&] { name_field::SetText(sjis); });
  return 1;
}

extern "C" int KuvNameFieldClose(void) {
  name_field::OnUi([] { name_field::Close(); });
  return 1;
}
