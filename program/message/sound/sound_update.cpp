/*
 * Steps SEs, then BGM, then voices, once for each call.
 */
#include "program/message/sound/sound_update.h"

#include "program/message/sound/bgm.h"
#include "program/message/sound/se.h"

void AdvSoundUpdate(GameContext* ctx) {
  AdvSeUpdate(ctx);
  AdvBgmUpdate(ctx);
  AdvVoiceUpdate(ctx);
}
