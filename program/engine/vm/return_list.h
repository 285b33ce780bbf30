// The return list and the script-point stack.
//
// The return list is the script's return stack: DataEntry records on the
// context's tagged platform list under list id 2 (list id 3 for the entries of
// push_data_entry), pushed at the head and popped newest first. The same
// platform list holds the display queue under list id 1.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

enum ReturnListId : int32_t {
  kListDisplayQueue = 1,
  kListReturn = 2,
  kListDataEntry = 3,  // push_data_entry: taken by ret before any entry of id 2
};

// What ret does after it pops an entry of each type.
enum DataEntryType : uint32_t {
  kEntryGosub = 0,   // goes on in the same step
  kEntryButton = 1,  // buttons, system buttons: stops the step
  kEntryHook = 2,    // script messages, last-process routine, voice and tips hooks: stops
  kEntryThread = 3,  // a script-thread run: stops and counts the thread down
};

// A counted, zero-filled block.
struct DataEntry {
  uint32_t value;  // script point
  uint32_t type;
};
static_assert(sizeof(DataEntry) == 8);

// Pushes {value, type} at the head under the list id; 1 on success. When no
// entry can be made, "[%d]memory allocate error DataEntry" (program counter)
// goes to the error log and the result is 0.
int AdvDataEntryPush(GameContext* ctx, int32_t listId, uint32_t value, uint32_t type);

// Unlinks the newest entry of the list id; null when there is none. The
// caller frees it with KuvMemoryFree.
DataEntry* AdvDataEntryPop(GameContext* ctx, int32_t listId);

// Entries of the list id, and the n-th newest (null beyond them).
int AdvDataEntryCount(GameContext* ctx, int32_t listId);
const DataEntry* AdvDataEntryGet(GameContext* ctx, int32_t listId, unsigned n);

// Pops and frees every entry of the tagged list: display requests and return
// entries alike.
void AdvTaggedListFreeAll(GameContext* ctx);

// 1 while a script-thread run's entry (type 3) is on the return list.
int AdvThreadIsRunning(GameContext* ctx);

// One trace line "ret stack %08x %d/%d" (script point, position from the
// newest, count) per return entry to window 10.
void AdvDumpRetStack(GameContext* ctx);

// Script points of waiting commands. Both do nothing and give 0 while
// fast-forwarding. Push stores the program counter (the offset after the
// current call) and returns it, or traces "[%d]script point push stack over"
// and returns -1 when 32 points are held. Pop removes and returns the newest,
// or traces "[%d]script point pop stack none" and returns 0.
uint32_t AdvScriptPointPush(GameContext* ctx);
uint32_t AdvScriptPointPop(GameContext* ctx);
