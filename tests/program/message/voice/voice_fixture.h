// The voice commands over the platform double's channel model: the sound
// world with voice files in File.dat, a voice set file, and two hook labels.
#pragma once
#include <string>

#include "host/file.h"
#include "program/message/sound/sound_update.h"
#include "tests/program/message/sound/sound_fixture.h"

struct VoiceWorld : SoundWorld {
  static constexpr const char* kVoiceFiles =
      ".file AAAA\n.file VO_A0001\n.file VO_B0001\n.file PAIR\n.file BGV_LOOP\n.file BGV_ONE\n.file VO_A\n"
      ".file VO_ZORVANTEKI0001\n.file SYS_0001\n.file MISSING\n.file SE_0001\n";
  // The hooks set W5 (start) and W6 (end) and return.
  static constexpr const char* kHooks = "nop\nnop\nend\n@start:\nmov W5, 1\nret\n@finish:\nmov W6, 1\nret\n";

  VoiceWorld() : SoundWorld(kVoiceFiles, kHooks) {
    for (const char* name : {"VO_A0001.ogg", "VO_B0001.ogg", "VO_A0002.ogg", "BGV_ONE.ogg", "SE_0001.ogg"})
      kuv.AddSound(name, 300);
    for (const char* name : {"BGV_LOOP.ogg", "SYS_0001.ogg"}) kuv.AddSound(name);
    AdvGameStateOf(ctx)->voiceCheck = 1;
    SoundState& s = sound();
    s.masterVolume = s.voiceVolume = 10000;
    s.masterOn = s.voiceOn = s.bgvOn = s.systemVoiceOn = 1;
  }

  int32_t F(const char* name) const { return int32_t(File(name)); }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    ASSERT_TRUE(host::WriteWholeFile(folder.path() + "\\" + name, bytes));
  }
  SoundHandle Slot(int i) { return sound().voiceSlots[i].handle; }
  // One frame of the per-frame voice step, ms later.
  void Frame(uint32_t ms) {
    kuv.now += ms;
    AdvVoiceUpdate(ctx);
  }
};
