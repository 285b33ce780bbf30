// The sound calls of button groups, through one table so that the group
// logic does not depend on how the sounds are played (tests put a double in
// its place). The default table is the sound family's exports.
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
