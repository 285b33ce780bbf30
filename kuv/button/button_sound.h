// The sound calls of button groups, through one table so that the group
// logic does not depend on how the sounds are played. The default table is
// the stand-in of the sound family: nothing loads and nothing plays, so a
// missing sound plays nothing and a click reports in the next update.
#pragma once
#include "kuv/include/kuv.h"

namespace kuv {

constexpr int kButtonSoundType = 5;  // the sound bank of button sounds

struct ButtonSoundOps {
  KuvHandle (*load)(const char* name, int type);
  KuvHandle (*copy)(KuvHandle sound, int type);
  int (*play)(KuvHandle sound, int loop);
  int (*playIs)(KuvHandle sound);
  int (*release)(KuvHandle sound);
};

const ButtonSoundOps& ButtonSound();

namespace test {
// Replaces the table (null: the default again).
void SetButtonSound(const ButtonSoundOps* ops);
}  // namespace test

}  // namespace kuv
