// Message boxes. With a display they are SDL message boxes; without one the
// text goes to standard error and the default button is the answer. Tests
// install a hook that sees every box and answers it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace host {

// Style bits, numbered as the system's callers pass them.
enum : uint32_t {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbYesNo = 0x4,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInfo = 0x40,
  kMbDefButton2 = 0x100,
  kMbTopmost = 0x40000,
};
enum : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

struct MessageBoxRequest {
  std::string text;     // Shift-JIS
  std::string caption;  // Shift-JIS
  uint32_t style = 0;
};

// Shows a box (texts in Shift-JIS) and returns the button pressed; when no
// box can be shown, the text goes to standard error and the default button
// is the answer.
int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t style);
// The same for a question that nobody may answer by default (one whose
// default would destroy data): when no box can be shown, the answer is
// unanswered.
int AskMessageBox(std::string_view text, std::string_view caption, uint32_t style, int unanswered);
// The answer when nobody can press a button: the default button of the style.
int DefaultAnswer(uint32_t style);
// The system's beep for a refused input: the terminal's bell when standard
// error is a terminal (this host has no other sound of its own for it).
// Tests count beeps through the hook; empty to remove.
void MessageBeep(uint32_t style);
void SetBeepHook(std::function<void(uint32_t style)> hook);
// A hook that replaces the box; empty to remove. A hook that returns 0
// stands for a box that could not be shown.
void SetMessageBoxHook(std::function<int(const MessageBoxRequest&)> hook);

}  // namespace host
