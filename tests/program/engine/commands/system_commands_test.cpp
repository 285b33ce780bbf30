// The system queries behind a replaced provider, the device queries on the
// software device and the gesture labels.
#include "host/sjis.h"
#include "program/engine/system/gesture.h"
#include "program/engine/system/system_query.h"
#include "tests/program/engine/commands/command_fixture.h"

namespace {

// Feeds the system, device and gesture commands with fixed answers and checks what reaches the
// script. The answers come from two places: the provider behind AdvSystemQuery, shared by all
// tests, and the function table of the script's own fixture. A test that replaces the provider
// holds a QueryScope, whose destructor puts the provider back however the test ends, so that the
// host provider's test does not meet a replaced one. The replacements capture nothing, and so they
// pass values through static variables that are set before the frame runs.
struct QueryScope {
  ~QueryScope() { AdvSystemQueryReset(); }
};

TEST(SystemQuery, SizesInMiBWithTheHighPartInTempMemory) {
  CommandScript t(R"(
    get_memory_status 1, 10 -> W1
    get_memory_status 0, 11 -> W2
    get_memory_status 2, -1 -> W3
    get_memory_status 2, 4096 -> W4
    get_memory_status 8, 12 -> W5
    get_disk_free 0, 13 -> W6
    get_disk_free 3, -1 -> W7
    get_os_version 0 -> W8
    get_os_version 9 -> W9
    wait_yield
  )");
  QueryScope scope;
  AdvSystemQuery().memory = [](uint64_t out[8]) {
    // Each value has a high part of 3 and a low part of 5 MiB times its place, so a wrong index or
    // a lost half shows. Index 1 gives 10 MiB, index 2 gives 15.
    for (int i = 0; i < 8; ++i) out[i] = (uint64_t{3} << 52) + (uint64_t{5} << 20) * uint64_t(i + 1);
    out[0] = 37;
    return true;
  };
  static std::string diskFolder;
  AdvSystemQuery().disk = [](const std::string& folder, uint64_t out[3]) {
    diskFolder = folder;
    out[0] = uint64_t{7} << 20;
    return true;
  };
  // With -1 in place beforehand, the 0 expected at index 11 must have been written, and index 4095
  // shows whether 4096 or -1 was bent into the array.
  for (int i = 10; i < 14; ++i) t.ctx->vars.tempMemory[i] = -1;
  t.ctx->vars.tempMemory[4095] = -1;
  t.Frame();
  EXPECT_EQ(t.W(1), 10);
  EXPECT_EQ(t.ctx->vars.tempMemory[10], 3) << "value >> 52";
  EXPECT_EQ(t.W(2), 37) << "the memory load stays a percentage";
  EXPECT_EQ(t.ctx->vars.tempMemory[11], 0);
  EXPECT_EQ(t.W(3), 15);
  EXPECT_EQ(t.ctx->vars.tempMemory[4095], -1) << "an index outside TempMemory writes nothing";
  EXPECT_EQ(t.W(4), 15);
  // The provider fills eight values, so index 8 has no answer. It gives 0, as does index 3 of the
  // three disk values.
  EXPECT_EQ(t.W(5), 0);
  EXPECT_EQ(t.W(6), 7);
  EXPECT_EQ(diskFolder, t.folder.path()) << "the save folder's file system";
  EXPECT_EQ(t.W(7), 0);
  EXPECT_GE(t.W(8), 6) << "a supported Windows version";
  EXPECT_EQ(t.W(9), 0);
}

TEST(SystemQuery, NetworkAndTouchTraces) {
  struct Case {
    int32_t network, digitizer;
    const char* networkTrace;
    const char* touchTrace;  // null: KuvIsTouch answers
    int32_t networkResult, touchResult;
  };
  // The digitizer values 0x81 and 0x01 differ in bit 0x80, without which touch is not ready and
  // the answer is 0 although the replaced KuvIsTouch would say 1. A network value that is neither
  // LAN nor WAN also gives 0, but 0x10 is traced as unknown rather than as no network.
  const Case cases[] = {
      {kNetworkLan, 0x81, "is_network NETWORK_ALIVE_LAN", nullptr, 1, 1},
      {kNetworkWan, 0x01, "is_network NETWORK_ALIVE_WAN", "is_touch Touch is not ready.", 2, 0},
      {0x10, 0, "is_network Function succeeded, but dwFlags is unknown value.", "is_touch Touch is not alive.", 0, 0},
      {kNetworkNone, 0, "is_network Network is not alive.", "is_touch Touch is not alive.", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.networkTrace);
    CommandScript t("is_network -> W1\nis_touch -> W2\nwait_yield\n");
    QueryScope scope;
    static Case now;
    // The lambdas below cannot capture the loop variable, so the case is copied to a static they
    // can read.
    now = c;
    AdvSystemQuery().network = [] { return now.network; };
    AdvSystemQuery().digitizer = [] { return now.digitizer; };
    t.kuv.table.KuvIsTouch = [] { return 1; };
    t.Frame();
    EXPECT_EQ(t.W(1), c.networkResult);
    EXPECT_EQ(t.W(2), c.touchResult);
    EXPECT_TRUE(t.Traced(10, c.networkTrace));
    if (c.touchTrace) {
      EXPECT_TRUE(t.Traced(10, c.touchTrace));
    }
  }
}

// Figures that depend on the machine are only compared with each other, such as the available
// amount with the total. The version is a fixed answer and is checked exactly.
TEST(SystemQuery, TheHostProviderAnswers) {
  uint64_t memory[8] = {};
  ASSERT_TRUE(AdvSystemQuery().memory(memory));
  EXPECT_LE(memory[0], 100u);
  EXPECT_GT(memory[1], 0u);
  EXPECT_LE(memory[2], memory[1]);
  uint64_t disk[3] = {};
  ASSERT_TRUE(AdvSystemQuery().disk("/", disk));
  EXPECT_LE(disk[0], disk[1]);
  int32_t version[9] = {};
  AdvSystemQuery().version(version);
  EXPECT_EQ(version[0], 10);
  EXPECT_EQ(version[3], 2);
}

// The table functions return the same figures in both passes and only Kuv3DIs changes. The nine
// zeros of the first pass therefore come from the commands themselves, which must not hand on the
// caps or the display mode of a software device.
TEST(DeviceQuery, TheSoftwareDeviceAnswersZeroAndTheGlDeviceItsLimits) {
  for (int direct3D : {0, 1}) {
    SCOPED_TRACE(direct3D);
    CommandScript t(R"(
      is_3d -> W1
      get_max_texture_width -> W2
      get_max_texture_height -> W3
      is_texture_pow2 -> W4
      get_texture_memory -> W5
      get_3d_info 0, 0 -> W6
      get_3d_info 1, 0 -> W7
      get_3d_info 3, 0 -> W8
      get_3d_info 4, 0 -> W9
      set_pow 0x1FF
      wait_yield
    )");
    static int is3d = 0, pow = -1;
    is3d = direct3D;
    pow = -1;
    t.kuv.table.Kuv3DIs = [] { return is3d; };
    t.kuv.table.KuvDeviceGetCaps = [](KuvDeviceCaps* c) {
      *c = {8192, 4096, 0, 512};
      return 1;
    };
    t.kuv.table.KuvDisplayGetMode = [](int, KuvDisplayMode* m) {
      *m = {1920, 1080, 60};
      return 2;
    };
    t.kuv.table.KuvSetPow = [](int v) { pow = v; };
    // 0 is the expected answer in the first pass, so the registers start at a value that no
    // command here returns.
    for (int r = 1; r <= 9; ++r) t.W(r) = -1;
    t.Frame();
    // The last four values belong to get_3d_info: 2 is what KuvDisplayGetMode returned, 1920 and
    // 60 are the first and third field of the mode, and the unknown index 4 gives 0.
    const std::vector<int32_t> expected =
        direct3D ? std::vector<int32_t>{1, 8192, 4096, 0, 512, 2, 1920, 60, 0} : std::vector<int32_t>(9, 0);
    for (int r = 1; r <= 9; ++r) EXPECT_EQ(t.W(r), expected[r - 1]) << r;
    // set_pow holds its argument to one byte, so 0x1FF arrives as 0xFF, on both devices.
    EXPECT_EQ(pow, 0xFF);
  }
}

TEST(Gesture, LabelsPerIdAndTheCallbackJumps) {
  CommandScript t(R"(
    gesture_call_set 8, @g -> W1
    gesture_call_set 4, @g -> W2
    gesture_call_set 5, @g -> W3
    gesture_call_reset 5 -> W4
    gesture_call_reset 2 -> W5
    touch_enable 2
    touch_mode 1
    is_touch_mode -> W6
  @loop:
    wait_yield
    jmp @loop
  @g:
    gesture_get_info 0 -> W7
    gesture_get_info 1 -> W8
    gesture_get_info 3 -> W9
    add W10, 1
    ret
  )");
  static KuvGestureCallback callback = nullptr;
  static void* user = nullptr;
  static int enable = -1;
  // The callback and its user pointer are kept so that the test can deliver gestures itself
  // between frames.
  t.kuv.table.KuvSetGestureCallback = [](KuvGestureCallback fn, void* u) {
    callback = fn;
    user = u;
  };
  t.kuv.table.KuvTouchEnable = [](int f) { enable = f; };
  t.kuv.table.KuvIsTouchMode = [] { return 1; };
  t.kuv.table.KuvGetDesktopRect = [](KuvRect* r) {
    *r = {100, 0, 1000, 800};
    return 1;
  };
  t.Frame();
  EXPECT_EQ(t.W(1), 0);
  EXPECT_TRUE(t.Traced(0, SJ("gesture_call_set : 未定義コード[8]")));
  EXPECT_EQ(t.ctx->gesture.words[9], 0) << "id 8 stores nothing";
  EXPECT_EQ(t.W(2), 1);
  EXPECT_EQ(t.W(3), 1);
  EXPECT_EQ(t.W(4), 1);
  EXPECT_EQ(t.W(5), 0);
  EXPECT_TRUE(t.Traced(0, SJ("gesture_call_reset : 未定義コード[2]")));
  // touch_enable passes on a flag and not its argument, so 2 becomes 1.
  EXPECT_EQ(enable, 1);
  EXPECT_EQ(t.W(6), 1);
  ASSERT_NE(callback, nullptr);

  KuvGestureRecord rotate{};
  rotate.id = 5;  // reset: no label
  // The callback only notes the jump; the label runs in the next frame, which is why a frame
  // follows each call.
  callback(&rotate, user);
  t.Frame();
  EXPECT_EQ(t.W(10), 0);
  KuvGestureRecord pan{};
  pan.id = 4;
  pan.x = 300;
  pan.sequence = 9;
  pan.argument = 250;
  callback(&pan, user);
  t.Frame();
  EXPECT_EQ(t.W(10), 1) << "the pan label ran once";
  // 250 less the left edge of 100. Only this value is shifted, and x comes through as the 300 that
  // was put in.
  EXPECT_EQ(t.W(7), 150) << "the argument less the desktop's left edge";
  EXPECT_EQ(t.W(8), 300);
  EXPECT_EQ(t.W(9), 9);
}

}  // namespace
