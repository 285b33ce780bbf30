// A headless system with the software device and an active render list, for
// the tests of the families that work on sprites, and the frame clock driven
// by the test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "host/clock.h"
#include "kuv/core/task.h"
#include "kuv/include/kuv.h"
#include "tests/support/core_fixture.h"

class RenderListTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    StartupParams p = Defaults();
    p.flags &= ~8u;  // the software device: pixels are read from the CPU
    Start(&p);
    list_ = KuvRenderInit();
    ASSERT_NE(list_, 0u);
    KuvRenderSetActive(list_);
  }
  void TearDown() override {
    KuvRenderSetActive(0);
    KuvRenderUninit(list_);
    CoreTest::TearDown();
  }

  // A visible sprite of w x h pixels whose image is cut into cells of cw x ch.
  KuvHandle Sprite(int w, int h, int cw, int ch, int priority = 100) {
    KuvHandle s = KuvSpriteCreate(list_, w, h, priority);
    EXPECT_NE(s, 0u);
    KuvSpriteSetOffsetRect(s, cw, ch);
    KuvSpriteViewCtrl(s, 1);
    return s;
  }

  // Puts the platform clock under the test's control.
  static void TestClock(uint32_t ms = 1000) {
    host::SetTestClock(ms);
    KuvUpdateTime();
  }

  // One frame: the test clock moves on by ms, the frame stamp is taken, the tasks walk.
  void Frame(uint32_t ms = 0) {
    host::AdvanceTestClock(ms);
    KuvUpdateTime();
    kuv::TaskFrameWalk();
  }

  static KuvRect Rect(KuvHandle s) {
    KuvRect r{};
    KuvSpriteGetRect(s, &r);
    return r;
  }

  KuvHandle list_ = 0;
};

// The same on the device the parameter names: 0 the software device, 8
// (flags bit 3) the GPU device. Instantiate with kDeviceParams and
// DeviceParamName.
class DeviceListTest : public RenderListTest, public testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    StartupParams p = Defaults();
    p.flags = (p.flags & ~8u) | GetParam();
    Start(&p);
    list_ = KuvRenderInit();
    ASSERT_NE(list_, 0u);
    KuvRenderSetActive(list_);
  }
  bool Gpu() const { return GetParam() != 0; }
};

inline const auto kDeviceParams = testing::Values(0u, 8u);
inline std::string DeviceParamName(const testing::TestParamInfo<uint32_t>& i) { return i.param ? "Gpu" : "Software"; }
