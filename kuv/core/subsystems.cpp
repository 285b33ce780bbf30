#include "kuv/core/subsystems.h"

#include "host/stand_in.h"
#include "kuv/core/input/input_state.h"
#include "kuv/core/system_core.h"
#include "kuv/core/window/window_mode.h"
#include "kuv/debug/install.h"
#include "kuv/font/font.h"
#include "kuv/render/device.h"
#include "kuv/render/fx/fx.h"
#include "kuv/render/transition/transition.h"
#include "kuv/sound/system/sound_system.h"

namespace kuv {

namespace {

void TraceNotBuilt(const char* name) { KuvDebugPrintf(0, "", "%s : not built", name); }

// The entries of families not built yet, with what they answer until then:
// nothing is running, and the rest does nothing.
// STAND_IN(entry, return type, (parameters), answer)
#define KUV_SUBSYSTEM_STAND_INS(STAND_IN)                \
  STAND_IN(videoUpdate, void, (), 0)                     \
  STAND_IN(videoPause, void, (), 0)                      \
  STAND_IN(videoResume, void, (), 0)                     \
  STAND_IN(videoEvents, void, (), 0)

template <host::StandInName kName, int64_t kAnswer, typename Fn>
constexpr Fn StandIn() {
  return host::StandInFor<kName, kAnswer, TraceNotBuilt>(static_cast<Fn>(nullptr));
}

}  // namespace

Subsystems DefaultSubsystems() {
  Subsystems s{};
  s.desktopRect = WindowDesktopRect;
  s.inputInit = InputInit;
  s.inputUpdate = InputUpdate;
  s.inputUninit = InputUninit;
  s.touchInit = TouchInit;
  s.touchUninit = TouchUninit;
  s.cursorSetArrow = CursorSetArrow;
  s.cursorRelease = CursorRelease;
  s.fontDefaults = FontDefaults;
  s.fontUninit = FontUninit;
  s.windowMessage = WindowPrivateMessage;
  InstallRenderSubsystems(s);  // render list, lock, device and frame render
  InstallSoundSubsystems(s);   // mixer, output and the sound thread
  InstallTransitionSubsystems(s);  // the capture surface and the running transition
  InstallFxHooks();                // the devices' fx draws
#define KUV_SET_STAND_IN(entry, ret, params, answer) s.entry = StandIn<#entry, answer, ret(*) params>();
  KUV_SUBSYSTEM_STAND_INS(KUV_SET_STAND_IN)
#undef KUV_SET_STAND_IN
  InstallDebugSubsystems(s);  // log.txt, debug windows and tools
  return s;
}

std::vector<std::string> SubsystemStandIns(const Subsystems& s) {
  std::vector<std::string> left;
#define KUV_CHECK_STAND_IN(entry, ret, params, answer) \
  if (s.entry == StandIn<#entry, answer, ret(*) params>()) left.push_back(#entry);
  KUV_SUBSYSTEM_STAND_INS(KUV_CHECK_STAND_IN)
#undef KUV_CHECK_STAND_IN
  return left;
}

Subsystems& TheSubsystems() {
  static Subsystems table = DefaultSubsystems();
  return table;
}

}  // namespace kuv
