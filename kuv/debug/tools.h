// The debug tools: sprite status (1) and camera (2). Each is a task with the
// exclusive flag linked as the root's next sibling, so it runs first and
// holds back the game's tasks while it is open; its steps run on the game
// thread, its dialog on the UI thread.
#pragma once

namespace kuv::dialog {
class Dialog;
}

namespace kuv::debug {

enum ToolKind : int { kToolSprite = 1, kToolCamera = 2 };

// The window procedure's toggle (UI thread): closes the open tool, else
// opens the one asked for.
void ToolToggle(int which);
// Closes the open tool (the end sequence).
void ToolClose();

namespace test {
// The open tool's kind (0 none) and dialog.
int OpenTool();
dialog::Dialog* ToolDialog();
// Presses a camera reset button: 0 from, 1 at, 2 up, 3 all.
void PressCameraReset(int which);
}  // namespace test

}  // namespace kuv::debug
