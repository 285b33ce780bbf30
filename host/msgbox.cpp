/*
 * Turns a style word into buttons, a default answer and SDL flags, and puts the question through
 * three routes in order: the installed hook, an SDL box, then a line on standard error.
 * ShowMessageBox is AskMessageBox with the style's default button as the fallback answer. Both
 * hooks share one mutex that stays locked while a hook runs, so a hook must not call back into
 * functions here that take it.
 */
#include "host/msgbox.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <unistd.h>

#include "host/sjis.h"

namespace host {

namespace {
std::mutex g_hookMutex;
std::function<int(const MessageBoxRequest&)> g_hook;
std::function<void(uint32_t)> g_beepHook;

}  // namespace

bool HaveDisplay() {
  const char* drv = std::getenv("SDL_VIDEODRIVER");
  // A headless driver decides the matter even when DISPLAY is set, since a box sent to it would be
  // seen by nobody.
  if (drv && (std::strcmp(drv, "offscreen") == 0 || std::strcmp(drv, "dummy") == 0)) return false;
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

void SetBeepHook(std::function<void(uint32_t style)> hook) {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  g_beepHook = std::move(hook);
}

void MessageBeep(uint32_t style) {
  {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    if (g_beepHook) {
      g_beepHook(style);
      return;
    }
  }
  if (isatty(STDERR_FILENO)) {
    const char bell = '\a';
    (void)!write(STDERR_FILENO, &bell, 1);
  }
}

std::vector<MessageBoxButton> MessageBoxButtons(uint32_t style) {
  // The low four bits pick the button set: 0x104 masks to 4, yes and no.
  switch (style & 0xF) {
    case kMbOkCancel: return {{kIdOk, "OK"}, {kIdCancel, "キャンセル"}};
    case kMbAbortRetryIgnore: return {{kIdAbort, "中止"}, {kIdRetry, "再試行"}, {kIdIgnore, "無視"}};
    case kMbYesNoCancel: return {{kIdYes, "はい"}, {kIdNo, "いいえ"}, {kIdCancel, "キャンセル"}};
    case kMbYesNo: return {{kIdYes, "はい"}, {kIdNo, "いいえ"}};
    case kMbRetryCancel: return {{kIdRetry, "再試行"}, {kIdCancel, "キャンセル"}};
    case kMbCancelTryContinue: return {{kIdCancel, "キャンセル"}, {kIdTryAgain, "再実行"}, {kIdContinue, "続行"}};
    default: return {{kIdOk, "OK"}};
  }
}

int DefaultAnswer(uint32_t style) {
  const std::vector<MessageBoxButton> buttons = MessageBoxButtons(style);
  // Bits 8-11 hold the default's zero-based index, clamped to the last button: 0x204 asks for
  // index 2 of yes/no, gets 1 and answers No (7). Every style has at least one button, so the
  // subtraction cannot wrap.
  const size_t index = std::min<size_t>((style >> 8) & 0xF, buttons.size() - 1);
  return buttons[index].id;
}

int EscapeAnswer(uint32_t style) {
  const std::vector<MessageBoxButton> buttons = MessageBoxButtons(style);
  if (buttons.size() == 1) return buttons[0].id;
  for (const MessageBoxButton& b : buttons)
    if (b.id == kIdCancel) return kIdCancel;
  // No button has id 0, so for yes/no and abort/retry/ignore the box gets no Escape key binding.
  return 0;
}

uint32_t MessageBoxSdlFlags(uint32_t style) {
  // Hand as error, exclamation as warning; question and asterisk (and none)
  // as information, SDL having no question icon. Buttons in the style's order.
  const uint32_t icon = style & 0xF0;
  const uint32_t kind = icon == kMbIconError     ? SDL_MESSAGEBOX_ERROR
                        : icon == kMbIconWarning ? SDL_MESSAGEBOX_WARNING
                                                 : SDL_MESSAGEBOX_INFORMATION;
  return kind | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
}

void SetMessageBoxHook(std::function<int(const MessageBoxRequest&)> hook) {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  g_hook = std::move(hook);
}

bool MessageBoxHooked() {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  return bool(g_hook);
}

int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t style) {
  return AskMessageBox(text, caption, style, DefaultAnswer(style));
}

int AskMessageBox(std::string_view text, std::string_view caption, uint32_t style, int unanswered) {
  {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    if (g_hook) {
      int answer = g_hook(MessageBoxRequest{std::string(text), std::string(caption), style});
      return answer ? answer : unanswered;
    }
  }
  // The hook gets the Shift-JIS text, SDL and standard error UTF-8. Both strings must outlive the
  // SDL call, because data holds only pointers into them.
  std::string t = SjisToUtf8(text);
  std::string c = SjisToUtf8(caption);
  if (HaveDisplay()) {
    const std::vector<MessageBoxButton> list = MessageBoxButtons(style);
    SDL_MessageBoxButtonData buttons[3]{};
    const int count = int(std::min<size_t>(list.size(), 3));
    const int def = DefaultAnswer(style), escape = EscapeAnswer(style);
    for (int i = 0; i < count; ++i) {
      buttons[i] = {0, list[size_t(i)].id, list[size_t(i)].label};
      // One button can take both flags, as a lone OK does.
      if (buttons[i].buttonid == def) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (buttons[i].buttonid == escape) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    SDL_MessageBoxData data{};
    data.flags = MessageBoxSdlFlags(style);
    data.title = c.c_str();
    data.message = t.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = 0;
    // Button ids all lie above 0, so a failed call or a box closed without a choice falls through
    // to the printed text and the unanswered value.
    if (SDL_ShowMessageBox(&data, &pressed) == 0 && pressed > 0) return pressed;
  }
  std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
  return unanswered;
}

}  // namespace host
