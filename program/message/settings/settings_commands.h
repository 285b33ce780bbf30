// Command group 0x09, the system settings: skip and auto with their icons and
// buttons, the fast-forwards, the settings words of the SystemRecord, the
// window and monitor, input, fonts, the two stacks, date and time. The
// group's handlers are split by topic over this folder's files; each file
// registers its own.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

class CommandTable;

// Every handler of the group.
void AdvSettingsCommandsRegister(CommandTable& table);

// The mosaic-thumbnail switch of the SystemRecord (word 1): save thumbnails
// are made as mosaics.
int AdvAllMosaicIs(GameContext* ctx);

// Milliseconds since the scene skip began (host ms clock), for the trace
// of whatever ends it.
int32_t AdvSceneSkipElapsedMs();

// Words of the SystemRecord that the group sets beside those the system file
// names.
constexpr int kSysAllMosaic = 1;
constexpr int kSysAspectPosition = 5;

// Stores value into TempMemory[n]; any n outside the table (-1: "not
// stored") writes nothing.
void AdvSettingsStore(GameContext* ctx, int32_t n, int32_t value);

// The registrations of the topic files.
void RegisterSettingsSkipCommands(CommandTable& table);
void RegisterSettingsWordCommands(CommandTable& table);
void RegisterSettingsInputCommands(CommandTable& table);
void RegisterSettingsFontCommands(CommandTable& table);
void RegisterSettingsStackCommands(CommandTable& table);
