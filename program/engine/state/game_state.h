// The game's whole state: one zero-filled record, the task data of the main
// task. Every block has a fixed size, so that snapshots can write and read the
// state block by block and every limit is a table size. The record is plain
// (trivially copyable, no containers); pointers in it refer to blocks that the
// game allocates and the main task's release frees.
//
// Blocks owned by modules that do not exist yet are reserved byte arrays of
// their size; each module replaces its placeholder with its real record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "kuv/include/kuv.h"
#include "program/message/button/button_state.h"
#include "program/message/history/history_block.h"
#include "program/message/select/select_state.h"
#include "program/message/tips/tips_state.h"
#include "program/message/window/text_window.h"
#include "program/message/sound/sound_state.h"

// ---------------------------------------------------------------------------
// Limits of the script's data areas.
constexpr int kArgStackSize = 64;
constexpr int kWorkRegisterCount = 255;
constexpr int kUserMemorySize = 1024;
constexpr int kTempMemorySize = 4096;
constexpr int kSystemMemorySize = 1024;
constexpr int kFrameLocalCount = 512;
constexpr int kMemoryStackDepth = 32;
constexpr int kMemoryStackWords = 256;  // TempMemory[0..255] per level
constexpr int kStringVariableCount = 16;
constexpr int kStringVariableSize = 2047;
constexpr int kScriptPointCount = 32;
constexpr int kMessageSlotCount = 8;
constexpr uint32_t kCodeBase = 12;  // offset of the first code word in Script.src

// String operands: 0x10000000 | n names string variable n, 0x0FFFFFFF no text.
constexpr uint32_t kStringVarFlag = 0x10000000u;
constexpr uint32_t kNoText = 0x0FFFFFFFu;
constexpr uint32_t kNoStringVar = 0x1FFFFFFFu;  // the variable form of "none"
inline bool IsStringVarOperand(uint32_t operand) { return (operand & 0xF0000000u) == kStringVarFlag; }

// ---------------------------------------------------------------------------
// SystemRecord: the settings record stored in system.dat (204 words). The
// system-file module names its words.
struct SystemRecord {
  int32_t words[204];
};
static_assert(sizeof(SystemRecord) == 816);

// ---------------------------------------------------------------------------
// Placeholders of blocks that later modules define.
template <size_t N>
struct ReservedBlock {
  uint8_t bytes[N];
};
// ---------------------------------------------------------------------------
// Layers: 128 records and, right after them, 8 face slots. A record names its
// image object, fx record and text list by number, so the table holds no
// pointer and keeps one layout in memory and in snapshots.
constexpr int kLayerCount = 128;
constexpr int kFaceSlotCount = 8;
constexpr int kLayerChildOpCount = 8;

// One recorded pixel operation or child link of a layer (a stored format).
struct LayerChildOp {
  uint32_t mode;  // low bits: the operation 1-23, 0 = empty; 0x10000000 child link
  int32_t source;
  int32_t params[8];
  char name[32];
  int32_t extra;
  uint32_t reserved;
};
static_assert(sizeof(LayerChildOp) == 80 && offsetof(LayerChildOp, params) == 8);
static_assert(offsetof(LayerChildOp, name) == 40 && offsetof(LayerChildOp, extra) == 72);
constexpr uint32_t kChildLinkBit = 0x10000000u;

struct LayerRecord {
  uint32_t object;  // pool index + 1 of the image object; 0 = empty layer
  uint32_t fx;      // id of the running fx record; 0 = none
  int32_t value;
  uint32_t flags;
  int32_t transitionMode;  // 0 none, 1 clear, 2 change
  int32_t transitionPending;
  KuvHandle transitionHandle;
  KuvHandle transitionTarget;
  KuvHandle transitionSource;
  int32_t transitionKind;
  int32_t transitionParameter;
  int32_t shakeMode;  // 0 y, 1 x, 2 both
  int32_t shakeAmplitude;
  int32_t shakeDuration;  // ms, -1 = until stopped
  uint32_t shakeStart;
  int32_t movieLoop;
  LayerChildOp childOps[kLayerChildOpCount];
  uint32_t textList;  // the layer's text list by layer number + 1; 0 = none
  uint8_t padding[24];
};
static_assert(sizeof(LayerRecord) == 732 && offsetof(LayerRecord, childOps) == 64);
static_assert(offsetof(LayerRecord, textList) == 704);

// Layer flags.
constexpr uint32_t kLayerFilterBits = 0x3FFFu;
constexpr uint32_t kLayerChildren = 0x40000u;
constexpr uint32_t kLayerShake = 0x200000u;
constexpr uint32_t kLayerMovie = 0x400000u;
constexpr uint32_t kLayerAsyncLoad = 0x800000u;
constexpr uint32_t kLayerNoScreenShake = 0x1000000u;

// A face image's place: layer (-1 unused), priority offset, anchors (-1 = the
// image's own position).
struct FaceSlot {
  int32_t layer;
  int32_t priorityOffset;
  int32_t x;
  int32_t y;
};
static_assert(sizeof(FaceSlot) == 16);

// Screen effects. The wait word (bit 0 a shake, bit 1 a flash holds a script
// point) and the active bits (0x01 shake, 0x02 flash, 0x04 snow, 0x08
// sakura, 0x10 raster) lead. States: 0 none, 1 running, 2 ending.
struct EffectShake {
  int32_t state;
  uint32_t start;
  int32_t durationInUse;
  int32_t direction;
  int32_t amplitude;
  int32_t duration;  // as passed, -1 endless
  int32_t mode;      // 0x01 the message window too, 0x02 one pair for all layers
};
struct EffectFlash {
  KuvHandle sprite;
  int32_t state;
  uint32_t start;
  int32_t time;
};
struct EffectFlake {
  KuvHandle sprite;
  int32_t startX, startY;
  int32_t x0, endY;
  uint32_t fallStart;
  int32_t fallDuration;
  int32_t phase;
};
struct EffectPetal {
  EffectFlake fall;
  uint32_t spinStart;
  int32_t spinPeriod;
  uint16_t spinFrame;
  uint16_t padding;
};
constexpr int kSnowFlakeCount = 255;
constexpr int kSakuraPetalCount = 127;
struct EffectSnow {
  EffectFlake flakes[kSnowFlakeCount];
  int32_t state;
  int32_t word;
  uint32_t fadeStart;
  int32_t fadeDuration;
  uint32_t file;
  int32_t mode, count, wind;
};
struct EffectSakura {
  EffectPetal petals[kSakuraPetalCount];
  int32_t state;
  uint32_t fadeStart;
  int32_t fadeDuration;
  uint32_t file;
  int32_t mode, count, wind;
};
struct EffectRaster {
  int32_t state, layer, parameter2, parameter3, time;
};
constexpr size_t kScreenEffectWords = 8 + sizeof(EffectShake) + sizeof(EffectFlash) + sizeof(EffectSnow) +
                                      sizeof(EffectSakura) + sizeof(EffectRaster);
struct ScreenEffectState {
  int32_t waitBits;
  int32_t activeBits;
  EffectShake shake;
  EffectFlash flash;
  EffectSnow snow;
  EffectSakura sakura;
  EffectRaster raster;
  uint8_t reserved[32768 - kScreenEffectWords];
};
static_assert(sizeof(EffectFlake) == 32 && sizeof(EffectPetal) == 44);
static_assert(sizeof(ScreenEffectState) == 32768);
// ---------------------------------------------------------------------------
// Action lists: 16 lists of 60 lines that run side by side, each line up to
// 120 sections that run one after another. Section states live outside the
// record, behind 32-bit ids, so the record holds no address.
constexpr int kActionListCount = 16;
constexpr int kActionLineCount = 60;
constexpr int kActionSectionCount = 120;
constexpr int kActionKindCount = 29;

// Words 0-15 the kind's parameters (word 0 the target), then the kind, the
// time in ms and the easing window (start low 16 bits, end high, per mille).
enum : int { kSectionKind = 16, kSectionTime = 17, kSectionWindow = 18, kSectionWords = 19 };
struct ActionSection {
  int32_t words[kSectionWords];
};
static_assert(sizeof(ActionSection) == 76);

// The line's current section: running flag, end time counted from the list's
// start, index.
struct ActionLineState {
  int32_t running;
  uint32_t clock;
  int32_t index;
};
static_assert(sizeof(ActionLineState) == 12);

struct ActionLine {
  int32_t count;
  uint32_t state;  // id of the current section's live state; 0 = none
  ActionSection sections[kActionSectionCount];
};
static_assert(sizeof(ActionLine) == 9128);

struct ActionList {
  int32_t running;
  int32_t passFlag;
  int32_t lineMarker;
  int32_t reserved;
  uint32_t start;  // ms of the platform clock
  int32_t limit;   // run and sync: ms; loop: passes left, -1 endless
  int32_t mode;    // 1 run, 2 sync, 3 loop; 0 idle
  ActionLineState states[kActionLineCount];
  ActionLine lines[kActionLineCount];
};
static_assert(sizeof(ActionList) == 548428);

struct ActionEngine {
  int32_t active;
  int32_t clearFlags[kActionListCount];
  int32_t stopFlags[kActionListCount];
  ActionList lists[kActionListCount];
  int32_t pushedList;
  uint32_t pushedCopy;  // id of the heap copy of action_push; 0 = none
  int32_t syncWaitList;
  int32_t syncWaitFlag;
};
static_assert(sizeof(ActionEngine) == 4 + 2 * 16 * 4 + 16 * 548428 + 16);
// The movie words: the volume last set (0-10000), the mute switch, and the
// layer that msp_wait waits for (layer + 1, 0 = none) with the program
// counter after that call, so that only the same call takes the wait up
// again. The rest is unused.
struct MovieRunWords {
  int32_t volume;
  int32_t mute;
  int32_t waitLayer;
  uint32_t waitPc;
  uint8_t unused[16];
};
static_assert(sizeof(MovieRunWords) == 32);

// ---------------------------------------------------------------------------
// SaveState: the snapshot words, the two save buffers, the thumbnail and the
// save text.
struct SaveState {
  int32_t mosaic;
  int32_t thumbWidth;
  int32_t thumbHeight;
  int32_t screenThumbnail;  // 1: the capture takes the thumbnail from the screen
  uint8_t* thumbPixels;
  int32_t thumbBytes;
  int32_t saveTextWidth;
  int32_t saveTextHeight;
  uint32_t scriptPoint;
  int32_t title;
  uint16_t fontSize;
  uint16_t fontType;
  uint16_t fontEffect;
  uint32_t fontColor;
  uint32_t fontColor2;
  int32_t afterLoadLabel;  // -1 = none
  int32_t snapshotValid;
  int32_t savePointLock;
  uint8_t* buffer1;
  uint32_t position;
  uint32_t lengthMark;
  uint8_t* buffer2;
  uint32_t previousLength;
  uint32_t previousCompressedLength;
  char saveText[4096];
};

// Wait commands: timed waits, sync waits and pushed waits.
struct WaitState {
  uint32_t start;
  int32_t length;  // 0 = no wait running; -1 = endless
  int32_t syncLength;
  uint32_t syncStart;
  int32_t pushedMarker;
  uint32_t pushedStart;
  int32_t pushedLength;
  int32_t skip;
  int32_t clear;
};
static_assert(sizeof(WaitState) == 36);

// ---------------------------------------------------------------------------
// DataFileSet: the side tables of the script, read whole into memory.
struct DataFileSet {
  uint8_t* file;   // File.dat: 32-byte records from offset 16
  uint8_t* text;   // Text.dat: texts addressed by byte offset
  uint8_t* mem;    // Mem.dat: 32-bit words from offset 16
  uint8_t* point;  // Point.dat: label n at size - 4n
  uint32_t fileSize;
  uint32_t textSize;
  uint32_t memSize;
  uint32_t pointSize;
};

// ---------------------------------------------------------------------------
// ScriptVars: arguments, registers, memories, frames and string variables.
struct MemoryStack {
  int32_t depth;
  int32_t levels[kMemoryStackDepth][kMemoryStackWords];
};
static_assert(sizeof(MemoryStack) == 4 + 32 * 1024);

struct ScriptVars {
  int32_t scratch;  // the cell an immediate operand decodes to
  int32_t argStack[kArgStackSize];
  int32_t workRegisters[kWorkRegisterCount];
  int32_t userMemory[kUserMemorySize];
  int32_t tempMemory[kTempMemorySize];
  int32_t systemMemory[kSystemMemorySize];
  int32_t frameBase;
  int32_t frameTop;
  int32_t frameLocals[kFrameLocalCount];
  // What the debug windows show.
  const int32_t* debugUserMemory;
  const int32_t* debugTempMemory;
  const int32_t* debugSystemMemory;
  const int32_t* debugFrameBase;
  const int32_t* debugFrameTop;
  int32_t argIndex;     // values on the ArgStack
  int32_t resultIndex;  // register that receives the running command's result
  MemoryStack memoryStack;
  int32_t activeString;
  char stringVariables[kStringVariableCount][kStringVariableSize];
};
// The parts that snapshots and system.dat store as they are.
static_assert(sizeof(ScriptVars::argStack) == 256 && sizeof(ScriptVars::userMemory) == 4096);
static_assert(sizeof(ScriptVars::systemMemory) == 4096 && sizeof(ScriptVars::frameLocals) == 2048);
static_assert(sizeof(ScriptVars::stringVariables) == 16 * 2047);

// ---------------------------------------------------------------------------
// ScriptCursor: the script image, the program counter and the flags. The
// running and busy words are shared with the work thread; they are accessed
// through std::atomic_ref where the two step loops meet.
struct ScriptCursor {
  uint8_t* image;
  uint32_t size;
  uint32_t pc;
  uint32_t codeBase;
  uint32_t entryPc;
  uint32_t command;
  uint32_t lastProcessLabel;
  uint32_t running;
  uint32_t stop;
  uint32_t busy;
  uint32_t points[kScriptPointCount];  // ScriptPointStack
  uint32_t count;
  uint32_t lastPc;
};

// ---------------------------------------------------------------------------
// ScriptState: 29 engine words.
struct ScriptState {
  int32_t priorityBase;         // 0  (reset)
  int32_t keyCancelSaved;       // 1  saved in snapshots (reset)
  int32_t keyCancel;            // 2
  uint32_t keyPushLog;          // 3  pushed keys ORed in by the main update
  uint8_t skipOn;               // 4  only this byte is the switch (reset)
  uint8_t skipOnRest[3];
  int32_t autoOn;               // 5  (reset)
  int32_t sceneSkip;            // 6  (reset)
  int32_t sceneSkipCount;       // 7
  int32_t historySkip;          // 8  (reset)
  uint32_t historySkipTarget;   // 9
  int32_t unwindFramePairs;     // 10 frame pairs that the next ret unwinds
  int32_t skipPoint[3];         // 11-13
  int32_t loadWord;             // 14
  int32_t historyLoadWord;      // 15
  int32_t faceSwitch;           // 16 the backlog's switches
  int32_t faceMark;             // 17 copied into each new backlog line
  int32_t historyJumpSwitch;    // 18 the backlog's jumpSwitch
  int32_t separatorSwitch;      // 19
  int32_t deferredRun[5];       // 20-24
  int32_t unused25;             // 25
  int32_t skipState;            // 26
  int32_t beginSkip;            // 27 (reset)
  uint32_t beginSkipLatch;      // 28 (reset)
};
static_assert(sizeof(ScriptState) == 29 * 4);
static_assert(offsetof(ScriptState, skipOn) == 4 * 4);
static_assert(offsetof(ScriptState, historySkipTarget) == 9 * 4);
static_assert(offsetof(ScriptState, unwindFramePairs) == 10 * 4);
static_assert(offsetof(ScriptState, historyJumpSwitch) == 18 * 4);
static_assert(offsetof(ScriptState, deferredRun) == 20 * 4);
static_assert(offsetof(ScriptState, skipState) == 26 * 4);
static_assert(offsetof(ScriptState, beginSkipLatch) == 28 * 4);

// The script thread.
struct ScriptThreadState {
  int32_t created;
  int32_t enabled;
  int32_t runningCount;
  uint32_t label;        // code offset
  int32_t labelNumber;   // as given to create_thread
};
static_assert(sizeof(ScriptThreadState) == 20);

// No pointer among the words: the edit control's record is the player-name
// module's own, and edit only says whether it is there.
struct alignas(8) PlayerNameState {
  int32_t edit;    // 0 none, 1 editing, 2 accepted
  int32_t unused;  // with the alignment, keeps the block's size and the places after it
  int32_t maximum;
  int32_t length;
  int32_t changed;
  char name[32];
};

// Script messages: a handler label and 8 slots.
struct MessageSlot {
  int32_t flag;
  int32_t parameter;
};
struct MessageState {
  int32_t pending;
  uint32_t label;  // code offset; 0 = none
  MessageSlot slots[kMessageSlotCount];
};
static_assert(sizeof(MessageState) == 72);

struct GestureState {
  int32_t words[12];  // words 1-8: jump label per gesture id
  uint8_t lastGesture[48];
};
static_assert(sizeof(GestureState) == 96);

// ---------------------------------------------------------------------------
// GameContext: what every command handler and VM opcode receives.
struct GameContext {
  KuvHandle renderList;
  TextWindow textWindow;
  SaveState save;
  ButtonSystem buttons;
  SystemButtonTable systemButtons;
  HistoryBlock history;
  WaitState wait;
  SoundState sound;
  SelectState select;
  LayerRecord layers[kLayerCount];
  FaceSlot faces[kFaceSlotCount];
  DataFileSet data;
  ScriptVars vars;
  ListNode* fileHandleList;  // open script data files
  ScriptCursor cursor;
  ListNode* taggedList;  // DisplayQueue (id 1) and ReturnList (ids 2, 3)
  ScriptState state;
  ScreenEffectState effects;
  ActionEngine actions;
  ScriptThreadState thread;
  PlayerNameState playerName;
  MovieRunWords movieRun;
  MessageState messages;
  TipsState tips;
  GestureState gesture;
};

struct GameState {
  SystemRecord system;
  int32_t voiceCheck;
  int32_t startValue;
  GameContext ctx;
  ListNode* entryFileList;  // EntryFileList: the content of access.dat
  uint8_t* fileSeenBits;  // 2 bits per File.dat record
  uint8_t* textReadBits;  // 1 bit per Text.dat unit
  uint32_t fileSeenBytes;
  uint32_t textReadBytes;
};

static_assert(std::is_trivially_copyable_v<GameState> && std::is_standard_layout_v<GameState>,
              "GameState is a plain record that the platform allocates zero-filled");
static_assert(offsetof(GameState, voiceCheck) == 816);
static_assert(offsetof(GameState, startValue) == 820);
// GameContext follows the SystemRecord and the two words (aligned for its
// pointers).
static_assert(offsetof(GameState, ctx) == 824);

// The GameState that holds a context (handlers get only the context).
inline GameState* AdvGameStateOf(GameContext* ctx) {
  return reinterpret_cast<GameState*>(reinterpret_cast<char*>(ctx) - offsetof(GameState, ctx));
}
inline const GameState* AdvGameStateOf(const GameContext* ctx) {
  return reinterpret_cast<const GameState*>(reinterpret_cast<const char*>(ctx) - offsetof(GameState, ctx));
}

// Returns the script side of the state to its start. SystemRecord,
// SystemMemory, TempMemory, the string variables, the data images, the
// program counter and the lists stay.
void AdvScriptReset(GameContext* ctx);

// The layer table and the face slots keep the places of the blocks they are.
static_assert(offsetof(GameContext, layers) == 186572 && offsetof(GameContext, faces) == 280268);
static_assert(offsetof(GameContext, data) == 280400 && sizeof(GameState) == 9381712);
