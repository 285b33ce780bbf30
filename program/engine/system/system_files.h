// system.dat (the settings that outlive saves, and the stamp of the script
// they belong to) and archive.dat (the .pac archives to search).
//
// system.dat, little-endian, no checksum:
//   2     the value 0x001B (skipped when read)
//   816   SystemRecord
//   2952  the sound settings block
//   4096  SystemMemory
//   4     textBytes, then textBytes bytes of TextReadBits
//   4     fileBytes, then fileBytes bytes of FileSeenBits
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "program/engine/state/game_state.h"
#include "program/engine/system/sound_settings.h"

constexpr uint16_t kSystemFileMark = 0x001B;
constexpr size_t kSystemFileFixedBytes = 2 + sizeof(SystemRecord) + sizeof(SoundSettingsBlock) + 4 * kSystemMemorySize;
static_assert(kSystemFileFixedBytes == 7866);

// Words of the SystemRecord that this module sets or applies.
enum SystemWord : int {
  kSysScriptStamp = 0,
  kSysWindowMode = 2,     // 1 = full screen
  kSysSkipUnread = 3,
  kSysTransitions = 4,    // screen transitions enabled
  kSysDisplaySwitch = 5,
  kSysLastSavedSlot = 6,
  kSysAutoSpeed = 7,
  kSysTextSpeed = 8,
  kSysCursorHideTime = 9,  // ms, 0 = never
  kSysSetting10 = 10,
  kSysSetting11 = 11,
};

// Limits beyond which the table counts are reported (and used anyway).
constexpr uint32_t kTextCountLimit = 200000;
constexpr uint32_t kFileCountLimit = 65535;

// Bit-map sizes of the table counts.
inline uint32_t AdvTextReadBytes(uint32_t textCount) { return textCount / 8 + 1; }
inline uint32_t AdvFileSeenBytes(uint32_t fileCount) { return fileCount / 4 + 1; }

enum class SystemFileStatus { kOk, kMissing, kDamaged, kNoTables };

// The name a damaged system.dat is kept under when defaults replace it.
constexpr const char* kSystemFileKeptAside = "system.dat.damaged";

// --- Entry points of the main task ---------------------------------------
// The first frame: reads system.dat; when it is missing, builds and writes
// the defaults; when it is damaged, keeps it aside and does the same.
// 1 on success, 0 when even the defaults cannot be built (the program ends).
int AdvSystemFileLoad(GameState* gs);
// At release and by the system-data save command: writes system.dat.
int AdvSystemFileWrite(GameState* gs);
// Frees the two bit maps.
void AdvSystemFileRelease(GameState* gs);

// --- The steps ------------------------------------------------------------
// Reads system.dat of the save folder into the GameState and applies window
// mode, transitions, cursor hide time and the sound volumes. The bit maps are
// sized from the counts of Text.dat and File.dat; the stored bits are copied
// as far as both reach. Nothing in the GameState changes unless it returns 1.
int AdvSystemFileRead(GameState* gs, SystemFileStatus* status = nullptr);
// Clears the GameState (its entry-file list stays), sets the defaults and
// writes them; 1 on success, 0 when a script file is missing.
int AdvSystemFileCreate(GameState* gs);
// The bytes that AdvSystemFileWrite stores (the window-mode word as given).
std::string AdvSystemFileImage(const GameState* gs);
// 1 when system.dat is missing (or too short to hold a stamp) or its stamp
// equals that of Script.src; 0 when they differ or Script.src is missing.
int AdvSystemFileStampCheck();

// Registers "data" and then the archives that archive.dat lists as search
// folders; 0 after a message box when the file cannot be read.
int AdvArchiveDataLoad();
