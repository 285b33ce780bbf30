/*
 * Connects the message module to the engine by filling the command table, the hook tables and the
 * snapshot's block table. The three entry points keep no state of their own; what they install
 * reaches the window, buttons, history and selects through the game context passed at each call.
 * Small adapters stand between a hook and a module function whose arguments or result differ: they
 * reorder arguments, copy strings, turn a truth value into 1 or 0, or drop a result. Sound and
 * voice add their own commands, hooks and blocks through calls made from here.
 */
#include "program/message/install/message_module.h"

#include <string>

#include "program/engine/run/engine_hooks.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/vm/command_table.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/button/button_save.h"
#include "program/message/button/buttons.h"
#include "program/message/button/system_buttons.h"
#include "program/message/history/history_page.h"
#include "program/message/history/history_store.h"
#include "program/message/page/page_wait.h"
#include "program/message/settings/settings_commands.h"
#include "program/message/select/select.h"
#include "program/message/sound/sound_module.h"
#include "program/message/text/text_expand.h"
#include "program/message/text/text_layout.h"
#include "program/message/tips/tips_links.h"
#include "program/message/voice/voice_module.h"
#include "program/message/window/text_settings.h"
#include "program/message/window/text_window_access.h"
#include "program/message/window/text_save.h"
#include "program/message/window/text_window_life.h"
#include "program/message/window/text_window_objects.h"

// These declarations have to match the definitions elsewhere: a definition with other parameters
// would still compile and fail only when the program is linked.
void RegisterTextTipsCommands(CommandTable& table);
void RegisterTextLayoutCommands(CommandTable& table);
void RegisterButtonCommands(CommandTable& table);
void RegisterSystemButtonCommands(CommandTable& table);
void RegisterTextWindowCommands(CommandTable& table);
void RegisterTextPageCommands(CommandTable& table);
void RegisterHistoryCommands(CommandTable& table);
void RegisterSelectCommands(CommandTable& table);
void RegisterTextShowCommands(CommandTable& table);

namespace {

// The hook passes the source text first and the buffer after it, while AdvTextExpand takes the
// buffer, its capacity and then the text. Both are char pointers, so a const output is the only
// mix-up the compiler would notice.
int TextExpandHook(GameContext* ctx, const char* text, char* out, int capacity) {
  return AdvTextExpand(ctx, out, capacity, text);
}

int SaveTextWrapHook(GameContext*, const char* text, char* out, int capacity, int width, int height, int size) {
  return AdvSaveTextWrap(out, capacity, text, width, height, size);
}

// The three texts are copied into the caller's strings, so a page shown later doesn't change what
// the caller holds. The pointers are written without a test and must all be valid.
void CurrentLine(GameContext* ctx, std::string* name, std::string* voice, std::string* text) {
  *name = std::string(AdvTextNameOf(ctx));
  *voice = std::string(AdvTextVoiceOf(ctx));
  *text = std::string(AdvTextPageOf(ctx));
}

// A text drawn into a layer's sprite with the window's tag language, in the
// current font colours; 1, so the caller keeps the pen where it ended.
int LayerTextDraw(GameContext* ctx, KuvHandle sprite, const char* text, int32_t* x, int32_t* y, int width,
                  int height, int fontSize, int rubySize) {
  int colour = 0, edge = 0;
  Kuv().KuvFontGetColor(&colour, &edge);
  // The last argument is the reveal mask. Page drawing passes the window's own mask there; null
  // keeps a layer's text from disturbing the reveal of the page on screen.
  AdvTextDraw(ctx, sprite, text, x, y, width, height, fontSize, rubySize,
              TextColourPair{uint32_t(colour), uint32_t(edge)}, nullptr);
  return 1;
}

}  // namespace

// Each part of the module adds its line to the function it joins, e.g.
// RegisterTextLayoutCommands(table); AdvSnapshotBlockRegister(kBlockHistory, ...).
void AdvMessageCommandsRegister(CommandTable& table) {
  RegisterTextTipsCommands(table);
  RegisterTextLayoutCommands(table);
  AdvSoundCommandsRegister(table);
  RegisterButtonCommands(table);
  RegisterSystemButtonCommands(table);
  AdvVoiceCommandsRegister(table);
  RegisterTextWindowCommands(table);
  RegisterTextPageCommands(table);
  AdvSettingsCommandsRegister(table);
  RegisterHistoryCommands(table);
  RegisterSelectCommands(table);
  RegisterTextShowCommands(table);
}

void AdvMessageHooksInstall(EngineHooks& hooks) {
  // The ruby gap follows the program's comments once start-up has read them.
  const StartupSettings& startup = AdvStartupSettings();
  // Until start-up has run, ruby counts as enabled whatever rubyEnabled holds: started 0 gives
  // true, started 1 with rubyEnabled 0 gives false.
  AdvTextSettingsReset(startup.started ? startup.rubyEnabled != 0 : true);
  hooks.text.dumpInfo = AdvDumpTextInfo;
  hooks.text.expand = TextExpandHook;
  hooks.text.saveTextWrap = SaveTextWrapHook;
  hooks.text.currentLine = CurrentLine;
  // The setting is read at each call and not captured here, so a change made after installation
  // takes effect without installing the hooks again.
  hooks.text.clickThroughIs = [](GameContext*) { return AdvTextSettings().clickThrough != 0 ? 1 : 0; };
  hooks.text.flags = [](GameContext* ctx) { return AdvTextModeWord(ctx); };
  hooks.text.flagsSet = [](GameContext* ctx, uint32_t flags) { AdvTextModeWordSet(ctx, flags); };
  hooks.text.faceVisible = [](GameContext* ctx) { return AdvTextVisibleIs(ctx) ? 1 : 0; };
  hooks.text.buttonGroup = [](GameContext* ctx) { return AdvTextButtonGroup(ctx); };
  hooks.text.draw = LayerTextDraw;
  hooks.text.windowObject = [](GameContext* ctx) { return AdvTextObjectOf(ctx->textWindow.baseObject); };
  hooks.text.release = AdvTextRelease;
  hooks.text.pageEnd = AdvTextPageEnd;
  hooks.text.waitBegin = AdvTextWaitBegin;
  hooks.text.waitSet = AdvTextWaitSet;
  hooks.text.skipWaitIs = [](GameContext* ctx) { return AdvTextAdvanceRequestIs(ctx) ? 1 : 0; };
  // AdvTextWaitUpdate returns an int that this hook has no use for; the lambda drops it.
  hooks.text.waitUpdate = [](GameContext* ctx) { AdvTextWaitUpdate(ctx); };
  hooks.history.clear = AdvHistoryReset;
  hooks.history.jumpLabel = AdvHistoryJumpLabel;
  hooks.tips.leaveCall = AdvTipsLeaveCall;
  // Sound, and voice further down, write into the same hooks object. Should an entry be assigned
  // both there and here, the later assignment wins, so moving these calls can matter.
  AdvSoundHooksInstall(hooks);
  hooks.buttons.update = AdvButtonUpdate;
  hooks.buttons.systemUpdate = AdvSystemButtonUpdate;
  hooks.buttons.releaseAll = AdvButtonReleaseAll;
  hooks.buttons.object = AdvButtonObject;
  hooks.buttons.groupSet = AdvButtonGroupSet;
  // The children of buttons are the one follower table.
  hooks.graphic.followersUpdate = AdvButtonFollowersUpdate;
  hooks.graphic.followersClear = AdvButtonFollowersClear;
  AdvVoiceHooksInstall(hooks);
  hooks.system.allMosaicIs = AdvAllMosaicIs;
  hooks.select.release = AdvSelectRelease;
  hooks.select.spritesRelease = AdvSelectSpritesRelease;
}

void AdvMessageSnapshotBlocksRegister() {
  AdvSnapshotBlockRegister(kBlockHistory, {AdvHistorySave, AdvHistoryLoad, AdvHistoryCheck});
  // The three functions stand in the order save, load, check. The lambda gives the block a load
  // function without a result, whatever AdvButtonLoad itself returns.
  AdvSnapshotBlockRegister(kBlockButtons, {AdvButtonSave, [](GameContext* ctx, host::ByteCursor& c) {
                                             AdvButtonLoad(ctx, c);
                                           },
                                           AdvButtonCheck});
  AdvSnapshotBlockRegister(kBlockSelectWords, {AdvSelectSave, AdvSelectLoad, AdvSelectCheck});
  AdvSoundSnapshotBlocksRegister();
  AdvVoiceSnapshotBlocksRegister();
  AdvSnapshotBlockRegister(kBlockText, {AdvTextSave, AdvTextLoad, AdvTextCheck});
}
