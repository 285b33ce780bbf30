/*
 * Fills the command table by calling each topic file's registration, and holds two small accessors
 * to the game state.
 */
#include "program/message/settings/settings_commands.h"

#include "program/engine/vm/command_table.h"

void AdvSettingsCommandsRegister(CommandTable& table) {
  RegisterSettingsSkipCommands(table);
  RegisterSettingsWordCommands(table);
  RegisterSettingsInputCommands(table);
  RegisterSettingsFontCommands(table);
  RegisterSettingsStackCommands(table);
}

int AdvAllMosaicIs(GameContext* ctx) { return AdvGameStateOf(ctx)->system.words[kSysAllMosaic]; }

void AdvSettingsStore(GameContext* ctx, int32_t n, int32_t value) {
  // Valid indices run from 0 to kTempMemorySize - 1.
  if (n >= 0 && n < kTempMemorySize) ctx->vars.tempMemory[n] = value;
}
