// The player-name hooks over the platform's dialog layer: the name field
// over the game window and the name-and-line dialog. Headless (no dialog
// can be shown) the dialog takes the message-box layer's answer: OK keeps
// the name and line as they stand, anything else cancels.
#pragma once

struct EngineHooks;

void AdvPlayerNameHooksInstall(EngineHooks& hooks);
