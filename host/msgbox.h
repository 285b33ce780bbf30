// Message boxes. With a display they are SDL message boxes; without one the
// text goes to standard error and the default button is the answer. Tests
// install a hook that sees every box and answers it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Style bits, numbered as the system's callers pass them.
enum : uint32_t {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbAbortRetryIgnore = 0x2,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbRetryCancel = 0x5,
  kMbCancelTryContinue = 0x6,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInfo = 0x40,
  kMbDefButton2 = 0x100,
  kMbDefButton3 = 0x200,
  kMbTopmost = 0x40000,
};
enum : int {
  kIdOk = 1,
  kIdCancel = 2,
  kIdAbort = 3,
  kIdRetry = 4,
  kIdIgnore = 5,
  kIdYes = 6,
  kIdNo = 7,
  kIdTryAgain = 10,
  kIdContinue = 11,
};

// The buttons of a style, in their order: the answer each gives and its
// label (UTF-8). An unknown button set shows OK alone.
struct MessageBoxButton {
  int id;
  const char* label;
};
std::vector<MessageBoxButton> MessageBoxButtons(uint32_t style);
// The answer of the Escape key: Cancel where there is one, OK for OK alone,
// else none (0).
int EscapeAnswer(uint32_t style);
// The SDL message-box flags of a style: its icon and the button order.
uint32_t MessageBoxSdlFlags(uint32_t style);

struct MessageBoxRequest {
  std::string text;     // Shift-JIS
  std::string caption;  // Shift-JIS
  uint32_t style = 0;
};

// Whether boxes and dialogs can be shown: a display, and a video driver
// that is not one of the headless ones.
bool HaveDisplay();
// Shows a box (texts in Shift-JIS) and returns the button pressed; when no
// box can be shown, the text goes to standard error and the default button
// is the answer.
int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t style);
// The same for a question that nobody may answer by default (one whose
// default would destroy data): when no box can be shown, the answer is
// unanswered.
int AskMessageBox(std::string_view text, std::string_view caption, uint32_t style, int unanswered);
// The answer when nobody can press a button: the default button of the
// style (the first, second or third, as far as the style has them).
int DefaultAnswer(uint32_t style);
// The system's beep for a refused input: the terminal's bell when standard
// error is a terminal (this host has no other sound of its own for it).
// Tests count beeps through the hook; empty to remove.
void MessageBeep(uint32_t style);
void SetBeepHook(std::function<void(uint32_t style)> hook);
// A hook that replaces the box; empty to remove. A hook that returns 0
// stands for a box that could not be shown.
void SetMessageBoxHook(std::function<int(const MessageBoxRequest&)> hook);
bool MessageBoxHooked();

}  // namespace host
