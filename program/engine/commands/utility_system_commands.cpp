// Group 0x12, the machine: network, touch and gestures, memory and disk,
// the system version and the render device's limits.
#include <cstring>

#include "host/path.h"
#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/system/gesture.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/system/system_query.h"
#include "program/engine/vm/command_table.h"

namespace {

// Answers script questions about the machine and passes touch, gesture and power settings on.
// Queries go to the system query object or the Kuv platform layer, and what cannot be found out is
// answered as 0, so scripts get no separate error. Values too large for one result word are split,
// with the upper part going to TempMemory. Gesture labels are kept in the context, where the
// installed callback can use them.
int IsNetwork(GameContext* ctx) {
  int32_t state = AdvSystemQuery().network();
  int32_t result = 0;
  if (state == kNetworkLan) {
    CommandTrace("is_network NETWORK_ALIVE_LAN");
    result = 1;
  } else if (state == kNetworkWan) {
    CommandTrace("is_network NETWORK_ALIVE_WAN");
    result = 2;
  } else if (state > 0) {
    // An unknown positive state is answered as 0, like no network; only the trace tells them
    // apart.
    CommandTrace("is_network Function succeeded, but dwFlags is unknown value.");
  } else {
    CommandTrace("is_network Network is not alive.");
  }
  AdvSetResult(ctx, result);
  return 1;
}

int IsTouch(GameContext* ctx) {
  // The platform is asked for touch only when these bits are not zero and 0x80 is among them;
  // otherwise the result stays 0.
  int32_t bits = AdvSystemQuery().digitizer();
  int32_t result = 0;
  if (bits == 0)
    CommandTrace("is_touch Touch is not alive.");
  else if (!(bits & 0x80))
    CommandTrace("is_touch Touch is not ready.");
  else
    result = Kuv().KuvIsTouch();
  AdvSetResult(ctx, result);
  return 1;
}

int TouchEnable(GameContext* ctx) {
  Kuv().KuvTouchEnable(AdvArgPop(ctx) != 0);
  return 1;
}

int TouchMode(GameContext* ctx) {
  Kuv().KuvTouchMode(AdvArgPop(ctx) != 0);
  return 1;
}

int IsTouchMode(GameContext* ctx) {
  AdvSetResult(ctx, Kuv().KuvIsTouchMode());
  return 1;
}

int GestureCallSet(GameContext* ctx) {
  int32_t id = AdvArgPop(ctx);
  int32_t label = AdvArgPop(ctx);
  // The id becomes an array index below, so it must be checked first.
  if (!AdvGestureIdOk(id)) {
    CommandTraceTo(0, SJ("gesture_call_set : 未定義コード[%d]").c_str(), id);
    AdvSetResult(ctx, 0);
    return 1;
  }
  // Labels are stored one word behind their id, so word 0 is never a label for id 0.
  ctx->gesture.words[id + 1] = label;
  AdvGestureCallbackInstall(ctx);
  AdvSetResult(ctx, 1);
  return 1;
}

int GestureCallReset(GameContext* ctx) {
  int32_t id = AdvArgPop(ctx);
  if (!AdvGestureIdOk(id)) {
    CommandTraceTo(0, SJ("gesture_call_reset : 未定義コード[%d]").c_str(), id);
    AdvSetResult(ctx, 0);
    return 1;
  }
  // Only this gesture's label is dropped; the callback that GestureCallSet installed is left in
  // place.
  ctx->gesture.words[id + 1] = 0;
  AdvSetResult(ctx, 1);
  return 1;
}

int GestureGetInfo(GameContext* ctx) {
  AdvSetResult(ctx, AdvGestureInfo(ctx, AdvArgPop(ctx)));
  return 1;
}

// A size in MiB; the part above 32 bits (value >> 52) goes to TempMemory at
// index, unless the index is -1 or outside TempMemory.
int32_t MiB(GameContext* ctx, uint64_t value, int32_t index) {
  // Together the two parts make the full MiB count: the upper one stays 0 below 2^52 bytes. 5 GiB
  // gives 5120 and an upper part of 0.
  if (index != -1 && index >= 0 && index < kTempMemorySize) ctx->vars.tempMemory[index] = int32_t(value >> 52);
  // Goes through uint32_t to keep the low 32 bits, so from 2^51 bytes on the script sees a
  // negative number.
  return int32_t(uint32_t(value >> 20));
}

// The memory load is a percentage, never converted.
int GetMemoryStatus(GameContext* ctx) {
  int32_t selector = AdvArgPop(ctx);
  int32_t index = AdvArgPop(ctx);
  uint64_t values[8] = {};
  // The query runs whatever the selector is; a failed query and a bad selector are handled alike.
  bool ok = AdvSystemQuery().memory(values) && selector >= 0 && selector < 8;
  if (!ok) {
    // Zero goes through MiB too, so the TempMemory word is cleared and does not keep the upper
    // part of an earlier query.
    AdvSetResult(ctx, MiB(ctx, 0, index));
  } else if (selector == 0) {
    // Called only to clear the TempMemory word; its return value is not needed.
    MiB(ctx, 0, index);
    AdvSetResult(ctx, int32_t(values[0]));
  } else {
    AdvSetResult(ctx, MiB(ctx, values[selector], index));
  }
  return 1;
}

int GetDiskFree(GameContext* ctx) {
  int32_t selector = AdvArgPop(ctx);
  int32_t index = AdvArgPop(ctx);
  uint64_t values[3] = {};
  std::string folder = host::NativePath(AdvStartupSettings().saveFolder);
  // Without a save folder the disk of the current directory is measured.
  bool ok = AdvSystemQuery().disk(folder.empty() ? "." : folder, values) && selector >= 0 && selector < 3;
  // A failure gives 0 here and in the TempMemory word.
  AdvSetResult(ctx, MiB(ctx, ok ? values[selector] : 0, index));
  return 1;
}

int GetOsVersion(GameContext* ctx) {
  int32_t selector = AdvArgPop(ctx);
  // Zeroed first, so a word the query does not fill reads as 0.
  int32_t words[9] = {};
  AdvSystemQuery().version(words);
  AdvSetResult(ctx, selector >= 0 && selector < 9 ? words[selector] : 0);
  return 1;
}

int Is3d(GameContext* ctx) {
  AdvSetResult(ctx, Kuv().Kuv3DIs());
  return 1;
}

// The device's limits; 0 throughout in the software device mode.
KuvDeviceCaps Caps() {
  // Each caller queries the device anew; nothing is cached between commands.
  KuvDeviceCaps caps{};
  if (Kuv().Kuv3DIs()) Kuv().KuvDeviceGetCaps(&caps);
  return caps;
}

int GetMaxTextureWidth(GameContext* ctx) {
  AdvSetResult(ctx, Caps().maxTextureWidth);
  return 1;
}
int GetMaxTextureHeight(GameContext* ctx) {
  AdvSetResult(ctx, Caps().maxTextureHeight);
  return 1;
}
int IsTexturePow2(GameContext* ctx) {
  // With no 3D device the zeroed caps make this 0, the same answer as a device without the limit.
  AdvSetResult(ctx, Caps().pow2Only ? 1 : 0);
  return 1;
}
int GetTextureMemory(GameContext* ctx) {
  AdvSetResult(ctx, Caps().textureMemoryMiB);
  return 1;
}

int Get3dInfo(GameContext* ctx) {
  int32_t selector = AdvArgPop(ctx);
  // Both operands are popped before the device test, so the stack is the same in either mode.
  int32_t adapter = AdvArgPop(ctx);
  int32_t result = 0;
  if (Kuv().Kuv3DIs()) {
    KuvDisplayMode mode{};
    int32_t count = Kuv().KuvDisplayGetMode(adapter, &mode);
    switch (selector) {
      // Selector 0 gives the call's own return value, the others a field of the mode it filled; an
      // unknown selector leaves 0.
      case 0: result = count; break;
      case 1: result = mode.width; break;
      case 2: result = mode.height; break;
      case 3: result = mode.refreshRate; break;
      default: break;
    }
  }
  AdvSetResult(ctx, result);
  return 1;
}

int SetPow(GameContext* ctx) {
  // Only the low byte is passed on: 256 becomes 0 and -1 becomes 255.
  Kuv().KuvSetPow(AdvArgPop(ctx) & 0xFF);
  return 1;
}

}  // namespace

void RegisterUtilitySystemCommands(CommandTable& table) {
  table.Set(CMD_is_network, IsNetwork);
  table.Set(CMD_is_touch, IsTouch);
  table.Set(CMD_touch_enable, TouchEnable);
  table.Set(CMD_touch_mode, TouchMode);
  table.Set(CMD_is_touch_mode, IsTouchMode);
  table.Set(CMD_gesture_call_set, GestureCallSet);
  table.Set(CMD_gesture_call_reset, GestureCallReset);
  table.Set(CMD_gesture_get_info, GestureGetInfo);
  table.Set(CMD_get_memory_status, GetMemoryStatus);
  table.Set(CMD_get_disk_free, GetDiskFree);
  table.Set(CMD_get_os_version, GetOsVersion);
  table.Set(CMD_is_3d, Is3d);
  table.Set(CMD_get_max_texture_width, GetMaxTextureWidth);
  table.Set(CMD_get_max_texture_height, GetMaxTextureHeight);
  table.Set(CMD_is_texture_pow2, IsTexturePow2);
  table.Set(CMD_get_texture_memory, GetTextureMemory);
  table.Set(CMD_get_3d_info, Get3dInfo);
  table.Set(CMD_set_pow, SetPow);
}
