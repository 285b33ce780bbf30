// Work that the script engine asks of modules outside it: the message window,
// buttons, backlog, sound, choices, graphics, actions, animations, effects,
// snapshots, the player-name window, and platform families whose exports are
// not there yet. Each module has its own small table; the engine calls
// through them, and the module fills its table at start-up
// (program/main/modules.cpp), so the engine needs no edit when it arrives.
//
// Until then every entry is a stand-in that traces "<name> : not built" once
// to window 0 and answers "nothing there" (0), except KuvEffectEnableIs,
// which says effects are on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "program/engine/state/game_state.h"

struct GraphicObject;

// HOOK(entry, return type, (parameters), "name traced while not built",
//      answer while not built)

// Platform calls: the end of the debug windows' redraw freeze and the
// screen transitions (a transition runs; transitions are switched on),
// which start-up points at the platform's exports.
#define ADV_PLATFORM_HOOKS(HOOK)                  \
  HOOK(endUpdate, void, (), "KuvEndUpdate", 0)    \
  HOOK(effectIs, int, (), "KuvEffectIs", 0)       \
  HOOK(effectEnableIs, int, (), "KuvEffectEnableIs", 1)

// Display queue: applies every queued display request at once (the reset
// opcode and the end of a history skip).
// A display request of a command's own code, the layer as its first word
// and the rest 0, applied by the next run.
#define ADV_DISPLAY_HOOKS(HOOK)                                        \
  HOOK(queueRun, void, (GameContext * ctx), "AdvDisplayQueueRun", 0) \
  HOOK(requestPush, void, (GameContext * ctx, uint32_t code, int32_t layer), "AdvDisplayRequestPush", 0)

// Layers (0-127) and their graphic objects, for the commands that draw into
// a layer: the sprite of the layer's object (0 = none); a new kind-1 object
// on the layer holding the sprite at (x, y), with second also in its second
// pair of position words (0 when none could be made: the caller releases
// the sprite); the layer's priority base; a stretch copy of one layer's
// image into another, recorded on the destination's first child operation
// (so that a rebuild repeats it) and performed by childStretch.
#define ADV_LAYER_HOOKS(HOOK)                                                                   \
  HOOK(objectSprite, KuvHandle, (GameContext * ctx, int32_t layer), "AdvLayerObjectSprite", 0)  \
  HOOK(objectCreate, int, (GameContext * ctx, int32_t layer, KuvHandle sprite, int32_t x, int32_t y, int second), \
       "AdvGraphicAlloc", 0)                                                                    \
  HOOK(priorityBase, int32_t, (GameContext * ctx, int32_t layer), "AdvLayerPriorityBase", 0)   \
  HOOK(stretchRecord, void, (GameContext * ctx, int32_t dst, int32_t src, int32_t mode), "AdvGraphStretchRecord", 0) \
  HOOK(childStretch, void, (GameContext * ctx, int32_t dst, int32_t src, int32_t mode), "AdvGraphChildStretch", 0)

// Snapshots: capture the state into save buffer 1 from its position; read it
// back after a reset; the backlog jump file of the current point.
#define ADV_SNAPSHOT_HOOKS(HOOK)                                      \
  HOOK(capture, void, (GameContext * ctx), "AdvSnapshotCapture", 0) \
  HOOK(restore, void, (GameContext * ctx), "AdvSnapshotRestore", 0) \
  HOOK(historyWrite, void, (GameContext * ctx), "AdvHistorySnapshotWrite", 0)

// Backlog: the jump-button label (a code offset, 0 = none); the end of a
// history skip covers the screen black on layer 65 and applies the display
// queue at once; the reset clears the entries, the count and the disabled
// flag.
#define ADV_HISTORY_HOOKS(HOOK)                                            \
  HOOK(jumpLabel, uint32_t, (GameContext * ctx), "AdvHistoryJumpLabel", 0) \
  HOOK(skipCover, void, (GameContext * ctx), "AdvHistorySkipCover", 0)     \
  HOOK(clear, void, (GameContext * ctx), "AdvHistoryClear", 0)

// Message window, for the wait commands, the scheduler and the state reset;
// the expansion of the player name and variables in a text, and the layout
// of a save text in a box (both 0 when they did not write out, which then
// holds nothing); the speaker, voice and text of the line shown, for the
// favourites; the trace line of the window's name, voice and text that other
// modules write after their own; the window's frame object (the screen
// shake moves it).
#define ADV_TEXT_HOOKS(HOOK)                                                                        \
  HOOK(clickThroughIs, int, (GameContext * ctx), "AdvTextClickThroughIs", 0)                        \
  HOOK(flags, uint32_t, (GameContext * ctx), "AdvTextFlags", 0)                                     \
  HOOK(flagsSet, void, (GameContext * ctx, uint32_t flags), "AdvTextFlagsSet", 0)                   \
  HOOK(waitBegin, void, (GameContext * ctx), "AdvTextWaitBegin", 0)                                 \
  HOOK(waitSet, void, (GameContext * ctx, uint32_t start, int32_t length), "AdvTextWaitSet", 0)     \
  HOOK(skipWaitIs, int, (GameContext * ctx), "AdvTextSkipWaitIs", 0)                                \
  HOOK(waitUpdate, void, (GameContext * ctx), "AdvTextWaitUpdate", 0)                               \
  HOOK(release, void, (GameContext * ctx), "AdvTextRelease", 0)                                     \
  HOOK(pageEnd, void, (GameContext * ctx), "AdvTextPageEnd", 0)                                     \
  HOOK(expand, int, (GameContext * ctx, const char* text, char* out, int capacity), "AdvTextExpand", 0) \
  HOOK(saveTextWrap, int,                                                                           \
       (GameContext * ctx, const char* text, char* out, int capacity, int width, int height, int size), \
       "AdvSaveTextWrap", 0)                                                                         \
  HOOK(currentLine, void, (GameContext * ctx, std::string * name, std::string * voice, std::string * text), \
       "AdvTextCurrentLine", 0)                                                                     \
  HOOK(dumpInfo, void, (GameContext * ctx), "AdvDumpTextInfo", 0)                                   \
  HOOK(faceVisible, int, (GameContext * ctx), "AdvTextFaceVisible", 0)                               \
  HOOK(windowObject, GraphicObject*, (GameContext * ctx), "AdvTextWindowObject", 0)                  \
  HOOK(buttonGroup, int32_t, (GameContext * ctx), "AdvTextButtonGroup", -1)                          \
  HOOK(draw, int,                                                                                    \
       (GameContext * ctx, KuvHandle sprite, const char* text, int32_t* x, int32_t* y, int width, int height, \
        int fontSize, int rubySize),                                                                 \
       "AdvTextDraw", 0)

// Button groups and system buttons: non-zero when one reacted (it has pushed
// its return entry and moved the program counter); the graphic object of a
// group's button (null when it has none) and the group's platform button set.
#define ADV_BUTTON_HOOKS(HOOK)                                                                     \
  HOOK(update, int, (GameContext * ctx), "AdvButtonUpdate", 0)                                     \
  HOOK(systemUpdate, int, (GameContext * ctx), "AdvSystemButtonUpdate", 0)                         \
  HOOK(releaseAll, void, (GameContext * ctx), "AdvButtonReleaseAll", 0)                            \
  HOOK(object, GraphicObject*, (GameContext * ctx, int32_t group, int32_t button), "AdvButtonObject", 0) \
  HOOK(groupSet, KuvHandle, (GameContext * ctx, int32_t group), "AdvButtonGroupSet", 0)

// Sound: the 8 background-voice channels set to their start values, the
// per-frame clean-up, the releases, the voice waits of auto advance, the
// 352-byte block of the SoundState that the reset clears, and the voice load
// of the voice worker (on the work thread; 2 when prepared, 0 when not),
// and the BGM type volume back to its full level when the duck switch is on.
#define ADV_SOUND_HOOKS(HOOK)                                              \
  HOOK(bgvChannelsInit, void, (GameContext * ctx), "AdvBgvChannelsInit", 0) \
  HOOK(update, void, (GameContext * ctx), "AdvSoundUpdate", 0)             \
  HOOK(seReleaseAll, void, (GameContext * ctx), "AdvSeReleaseAll", 0)      \
  HOOK(bgmRelease, void, (GameContext * ctx), "AdvBgmRelease", 0)          \
  HOOK(voiceRelease, void, (GameContext * ctx), "AdvVoiceRelease", 0)      \
  HOOK(voiceWaitIs, int, (GameContext * ctx), "AdvVoiceWaitIs", 0)         \
  HOOK(bgvPlayingIs, int, (GameContext * ctx), "AdvBgvIsPlaying", 0)       \
  HOOK(resetBlockClear, void, (GameContext * ctx), "AdvSoundResetBlockClear", 0) \
  HOOK(voiceRead, int32_t, (void* request), "AdvVoiceRead", 0)                  \
  HOOK(bgmVolumeRestore, void, (GameContext * ctx), "AdvBgmAutoVolumeApply", 0)

// Choices. spritesRelease: when the first choice shows a background or a
// caption sprite, releases every choice's sprites on the active render list
// and gives 1; else 0.
#define ADV_SELECT_HOOKS(HOOK)                                     \
  HOOK(release, void, (GameContext * ctx), "AdvSelectRelease", 0) \
  HOOK(spritesRelease, int, (GameContext * ctx), "AdvSelectSpritesRelease", 0)

// Tips: the leave hook of a page with tip links.
#define ADV_TIPS_HOOKS(HOOK) HOOK(leaveCall, void, (GameContext * ctx), "AdvTipsLeaveCall", 0)

// Graphic objects, layers and graphic.dat, in the main update's order: clear
// the per-frame transform channels of every live object, update the layers,
// make the followers follow, push every transform to its platform sprite;
// an image file loaded as a sprite of the given size (0 on failure).
#define ADV_GRAPHIC_HOOKS(HOOK)                                                     \
  HOOK(dataLoad, void, (GameContext * ctx), "AdvGraphicDataLoad", 0)                \
  HOOK(dataRelease, void, (GameContext * ctx), "AdvGraphicDataRelease", 0)          \
  HOOK(clearFrameChannels, void, (GameContext * ctx), "AdvGraphicClearFrameChannels", 0) \
  HOOK(update, void, (GameContext * ctx), "AdvGraphicUpdate", 0)                    \
  HOOK(followersUpdate, void, (GameContext * ctx), "AdvGraphicFollowersUpdate", 0)  \
  HOOK(applyAll, void, (GameContext * ctx), "AdvGraphicApplyAll", 0)                \
  HOOK(reset, void, (GameContext * ctx), "AdvGraphicReset", 0)                      \
  HOOK(followersClear, void, (GameContext * ctx), "AdvGraphicFollowersClear", 0)    \
  HOOK(spriteLoad, KuvHandle, (GameContext * ctx, const char* name, int width, int height), "AdvSpriteLoad", 0)

// Action engine: end the actions of every list, the per-frame update, the
// sync test (a list runs in sync mode), the release, the easing curve of a
// type as a value from 0 to 1 for now in 0..max, one list stopped
// (action_uninit when in use) and cleared, and the same for the list that
// the action commands are building.
#define ADV_ACTION_HOOKS(HOOK)                                                    \
  HOOK(uninitAll, void, (GameContext * ctx), "AdvActionUninitAll", 0)            \
  HOOK(update, void, (GameContext * ctx), "AdvActionUpdate", 0)                  \
  HOOK(syncIs, int, (GameContext * ctx), "AdvActionSyncIs", 0)                   \
  HOOK(release, void, (GameContext * ctx), "AdvActionRelease", 0)                \
  HOOK(easingValue, float, (int32_t type, int32_t now, int32_t max), "easing", 0) \
  HOOK(listStop, void, (GameContext * ctx, int list), "AdvActionListStop", 0)  \
  HOOK(activeStop, void, (GameContext * ctx), "AdvActionActiveStop", 0)

// .ani players.
#define ADV_ANIM_HOOKS(HOOK)                                   \
  HOOK(update, void, (GameContext * ctx), "AdvAnimUpdate", 0) \
  HOOK(releaseAll, void, (GameContext * ctx), "AdvAnimReleaseAll", 0)

// Layer fx: free every linked record's parameter block and clear the state.
#define ADV_FX_HOOKS(HOOK) HOOK(reset, void, (GameContext * ctx), "AdvFxReset", 0)

// Screen effects: the per-frame steps (non-zero: the scheduler ends for this
// frame) and the release of the sprites and the shader effect of the running
// ones (the reset pops their script point and clears the state itself).
#define ADV_EFFECT_HOOKS(HOOK)                                         \
  HOOK(update, int, (GameContext * ctx), "AdvScreenEffectUpdate", 0) \
  HOOK(release, void, (GameContext * ctx), "AdvScreenEffectRelease", 0)

// Player-name window: the single-line field over the game window at a
// rectangle in window pixels with its font height, its text (Shift-JIS),
// the refusal beep, and closing it when it is open; the name-and-line
// dialog: shown with the count text and the names of its list, it gives 1
// with the typed name and line for OK, 2 when its OK has taken them
// already (AdvStandEditTake), -1 for Cancel.
#define ADV_PLAYER_NAME_HOOKS(HOOK)                                                                           \
  HOOK(open, int, (GameContext * ctx, int32_t x, int32_t y, int32_t w, int32_t h, int32_t font), "AdvPlayerNameOpen", \
       0)                                                                                                     \
  HOOK(move, void, (GameContext * ctx, int32_t x, int32_t y, int32_t w, int32_t h, int32_t font),            \
       "AdvPlayerNameMove", 0)                                                                                \
  HOOK(text, void, (GameContext * ctx, std::string * text), "AdvPlayerNameText", 0)                          \
  HOOK(textSet, void, (GameContext * ctx, const char* text), "AdvPlayerNameTextSet", 0)                      \
  HOOK(beep, void, (GameContext * ctx), "AdvPlayerNameBeep", 0)                                              \
  HOOK(close, void, (GameContext * ctx), "AdvPlayerNameClose", 0)                                            \
  HOOK(standEditAsk, int,                                                                                     \
       (GameContext * ctx, const char* label, const std::vector<std::string>* names, std::string* name,      \
        std::string* line),                                                                                   \
       "AdvStandEditAsk", -1)

// System settings: the all-mosaic word of the SystemRecord.
#define ADV_SYSTEM_HOOKS(HOOK) HOOK(allMosaicIs, int, (GameContext * ctx), "AdvAllMosaicIs", 0)

// TABLE(type, member, entries)
#define ADV_ENGINE_HOOK_TABLES(TABLE)                       \
  TABLE(PlatformHooks, platform, ADV_PLATFORM_HOOKS)        \
  TABLE(DisplayHooks, display, ADV_DISPLAY_HOOKS)           \
  TABLE(SnapshotHooks, snapshot, ADV_SNAPSHOT_HOOKS)        \
  TABLE(HistoryHooks, history, ADV_HISTORY_HOOKS)           \
  TABLE(TextHooks, text, ADV_TEXT_HOOKS)                    \
  TABLE(ButtonHooks, buttons, ADV_BUTTON_HOOKS)             \
  TABLE(SoundHooks, sound, ADV_SOUND_HOOKS)                 \
  TABLE(SelectHooks, select, ADV_SELECT_HOOKS)              \
  TABLE(TipsHooks, tips, ADV_TIPS_HOOKS)                    \
  TABLE(GraphicHooks, graphic, ADV_GRAPHIC_HOOKS)           \
  TABLE(LayerHooks, layer, ADV_LAYER_HOOKS)                 \
  TABLE(ActionHooks, action, ADV_ACTION_HOOKS)              \
  TABLE(AnimHooks, anim, ADV_ANIM_HOOKS)                    \
  TABLE(FxHooks, fx, ADV_FX_HOOKS)                          \
  TABLE(EffectHooks, effect, ADV_EFFECT_HOOKS)              \
  TABLE(PlayerNameHooks, playerName, ADV_PLAYER_NAME_HOOKS) \
  TABLE(SystemHooks, system, ADV_SYSTEM_HOOKS)

#define ADV_HOOK_FIELD(entry, ret, params, name, answer) ret(*entry) params;
#define ADV_HOOK_TABLE_TYPE(type, member, entries) \
  struct type {                                    \
    entries(ADV_HOOK_FIELD)                        \
  };
ADV_ENGINE_HOOK_TABLES(ADV_HOOK_TABLE_TYPE)
#undef ADV_HOOK_TABLE_TYPE

struct EngineHooks {
#define ADV_HOOK_TABLE_MEMBER(type, member, entries) type member;
  ADV_ENGINE_HOOK_TABLES(ADV_HOOK_TABLE_MEMBER)
#undef ADV_HOOK_TABLE_MEMBER
};

// The tables in use. Entries are never null.
EngineHooks& AdvEngineHooks();
// Puts every entry back to its stand-in, each of which traces once more.
void AdvEngineHooksReset();
// "table.entry" of every entry that still holds its stand-in, in table order.
std::vector<std::string> AdvEngineHookStandIns();

// The sound channels as the reset and the exit release them: the 16 SE
// channels, then the BGM channels, then the voices.
inline void AdvSoundChannelsRelease(GameContext* ctx) {
  SoundHooks& sound = AdvEngineHooks().sound;
  sound.seReleaseAll(ctx);
  sound.bgmRelease(ctx);
  sound.voiceRelease(ctx);
}

// Traces "<name> : not built" to window 0.
void AdvTraceNotBuilt(const char* name);
