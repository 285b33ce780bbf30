// The entry-file list: file names that the script asked for but File.dat
// does not know, kept across runs in access.dat (scrambled as one payload).
// The list is a platform list of 33-byte records under list id 0, newest
// first: a 32-byte name (NUL-terminated unless it is 32 bytes long) and a
// state byte.
#pragma once
#include <cstdint>
#include <string>

#include "program/engine/state/game_state.h"

constexpr uint32_t kEntryFileNameSize = 32;
constexpr uint32_t kEntryFileRecordSize = 33;
struct EntryFileRecord {
  char name[kEntryFileNameSize];
  uint8_t state;
};
static_assert(sizeof(EntryFileRecord) == kEntryFileRecordSize);

enum : uint8_t { kEntryFileCleared = 0, kEntryFileUnknown = 3 };

// The first record whose name equals name, or null.
EntryFileRecord* AdvEntryFileFind(GameState* gs, const char* name);
// Pushes a new record at the list's head; 0 for a name longer than 32 bytes,
// no list, or no memory (after a message box).
int AdvEntryFileAdd(GameState* gs, const char* name, uint8_t state);
// Sets the state of the name's record to 0 and returns it, or null.
EntryFileRecord* AdvEntryFileClear(GameState* gs, const char* name);

// --- Entry points of the main task ---------------------------------------
// The first frame: creates the list and fills it from access.dat of the save
// folder (whole records only); the list keeps the file's order.
void AdvEntryFileRead(GameState* gs);
// At release and by the system-data save command: writes the list in list
// order, scrambled; an empty list leaves an empty file. 0 when the file
// cannot be written, 1 otherwise (also when there is no list).
int AdvEntryFileWrite(GameState* gs);
// Frees every record and the list.
void AdvEntryFileRelease(GameState* gs);

// The bytes that AdvEntryFileWrite stores.
std::string AdvEntryFileImage(const GameState* gs);
