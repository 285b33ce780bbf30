#include "host/msgbox.h"

#include <SDL.h>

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

bool HaveDisplay() {
  const char* drv = std::getenv("SDL_VIDEODRIVER");
  if (drv && (std::strcmp(drv, "offscreen") == 0 || std::strcmp(drv, "dummy") == 0)) return false;
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}
}  // namespace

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

int DefaultAnswer(uint32_t style) {
  bool second = (style & kMbDefButton2) != 0;
  switch (style & 0xF) {
    case kMbYesNo: return second ? kIdNo : kIdYes;
    case kMbOkCancel: return second ? kIdCancel : kIdOk;
    default: return kIdOk;
  }
}

void SetMessageBoxHook(std::function<int(const MessageBoxRequest&)> hook) {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  g_hook = std::move(hook);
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
  std::string t = SjisToUtf8(text);
  std::string c = SjisToUtf8(caption);
  if (HaveDisplay()) {
    SDL_MessageBoxButtonData buttons[2]{};
    int count = 1;
    switch (style & 0xF) {
      case kMbYesNo:
        buttons[0] = {0, kIdYes, "はい"};
        buttons[1] = {0, kIdNo, "いいえ"};
        count = 2;
        break;
      case kMbOkCancel:
        buttons[0] = {0, kIdOk, "OK"};
        buttons[1] = {0, kIdCancel, "キャンセル"};
        count = 2;
        break;
      default:
        buttons[0] = {0, kIdOk, "OK"};
        break;
    }
    int def = DefaultAnswer(style);
    for (int i = 0; i < count; ++i)
      if (buttons[i].buttonid == def) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    uint32_t icon = style & 0xF0;
    SDL_MessageBoxData data{};
    data.flags = icon == kMbIconError     ? SDL_MESSAGEBOX_ERROR
                 : icon == kMbIconWarning ? SDL_MESSAGEBOX_WARNING
                                          : SDL_MESSAGEBOX_INFORMATION;
    data.title = c.c_str();
    data.message = t.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) == 0 && pressed > 0) return pressed;
  }
  std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
  return unanswered;
}

}  // namespace host
