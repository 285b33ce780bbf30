// Group 0x04, the spectrum commands: one analyser for the whole program.
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/message/sound/spectrum.h"

namespace {

int SpectrumInit(GameContext* ctx) {
  AdvArgPop(ctx);
  AdvArgPop(ctx);
  AdvSetResult(ctx, AdvSpectrumInit() ? 1 : 0);
  return 1;
}

int SpectrumSetBandCount(GameContext* ctx) { return AdvSpectrumSetBandCount(AdvArgPop(ctx)) ? 1 : 0; }

int SpectrumSetSound(GameContext* ctx) { return AdvSpectrumSetSound(SoundHandle(AdvArgPop(ctx))) ? 1 : 0; }

int SpectrumUpdate(GameContext* ctx) { return AdvSpectrumUpdate(SoundHandle(AdvArgPop(ctx))) ? 1 : 0; }

int SpectrumGetBand(GameContext* ctx) {
  const int32_t band = AdvArgPop(ctx);
  AdvArgPop(ctx);
  int32_t level = 0;
  const bool inside = AdvSpectrumBand(band, &level);
  AdvSetResult(ctx, level);
  return inside ? 1 : 0;
}

int SpectrumRelease(GameContext*) {
  AdvSpectrumRelease();
  return 1;
}

int SpectrumNop(GameContext*) { return 1; }

}  // namespace

void RegisterSpectrumCommands(CommandTable& table) {
  table.Set(CMD_spectrum_init, SpectrumInit);
  table.Set(CMD_spectrum_set_band_count, SpectrumSetBandCount);
  table.Set(CMD_spectrum_set_sound, SpectrumSetSound);
  table.Set(CMD_spectrum_update, SpectrumUpdate);
  table.Set(CMD_spectrum_get_band, SpectrumGetBand);
  table.Set(CMD_spectrum_release, SpectrumRelease);
  table.Set(CMD_spectrum_nop, SpectrumNop);
}
