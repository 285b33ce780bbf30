// Save files, the continue file, the swap file and backlog jump files: the
// snapshot written whole into the save folder, with no header of its own.
//
//   slot file          save%03d.dat (slots 0-999)
//   continue file      continue.dat (slot -1 of the information commands)
//   swap file          save_tmp.dat (while move_file swaps two slots)
//   backlog jump file  hist%08x.dat (the history-snapshot id)
//
// SystemMemory[511] counts the backlog jump files and SystemMemory[509] is
// the id of the newest.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "program/engine/state/game_state.h"

constexpr int kHistoryIdNewest = 509;
constexpr int kHistoryIdCounter = 511;
// A backlog jump file's path must be shorter than this to be looked at.
constexpr size_t kHistoryPathLimit = 520;

// Paths (Shift-JIS) in the save folder. Slot -1 names the continue file.
std::string AdvSlotFilePath(int32_t slot);
std::string AdvSlotFileName(int32_t slot);
std::string AdvSwapFilePath();
std::string AdvHistoryFilePath(int32_t id);

// Writes the current snapshot, with the thumbnail and save text of now.
// The file is written beside its place, flushed and renamed over it, so a
// failed write keeps the old file: a short write (a full disk) removes the
// temporary file and tells the user. 0 when the file cannot be created,
// else 1.
int AdvSaveFileWrite(GameContext* ctx, const std::string& path);

// Reads a whole file and checks it as a snapshot (AdvSnapshotCheck) without
// touching the running state; false with the trace "load error [path]".
bool AdvSaveFileFetch(const GameContext* ctx, const std::string& path, std::string* bytes);
// Puts checked bytes into buffer 1: length mark = their size, position 0.
void AdvSaveBufferPut(GameContext* ctx, const std::string& bytes);
// Both: 1 on success, 0 (the buffer as it was) when the file is refused.
int AdvSaveFileRead(GameContext* ctx, const std::string& path);

// With backlog jumps on, counts the next backlog jump file and writes the
// current snapshot as it ("history_save <path>").
void AdvHistorySnapshotWrite(GameContext* ctx);

// The file's last-write time in local time; false when it cannot be read.
bool AdvSaveFileTime(const std::string& path, struct tm* out);

// The texts that save_draw_date and save_draw_time draw for a time (Shift-JIS):
// date 0 "yyyy/mm/dd", 1 with the day's name; time 0 "hh:mm:ss", 1 with
// hour, minute and second signs, 2 "hh:mm", 3 with hour and minute signs.
// Other formats give format 0.
std::string AdvSaveDateText(const struct tm& t, int32_t format);
std::string AdvSaveTimeText(const struct tm& t, int32_t format);
