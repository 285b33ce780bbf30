#include "program/message/sound/sound_update.h"

#include "program/message/sound/bgm.h"
#include "program/message/sound/se.h"

void AdvSoundUpdate(GameContext* ctx) {
  AdvSeUpdate(ctx);
  AdvBgmUpdate(ctx);
  AdvVoiceUpdate(ctx);
}

// No command fills the voice slots or the background voices yet, so there
// is nothing of theirs to tidy.
void AdvVoiceUpdate(GameContext*) {}
