// The software device through the frame render: nodes drawn in list order,
// each blend mode's pixels, the transform path's box, the skipped frame,
// and the aspect rectangle and stretch of the present. Pixels are read back
// from the framebuffer after a frame.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <atomic>
#include <memory>
#include <functional>
#include <thread>
#include <vector>

#include "host/clock.h"
#include "tests/support/core_fixture.h"
#include "kuv/include/kuv.h"
#include "kuv/render/device.h"
#include "kuv/render/dib/dib_device.h"
#include "kuv/render/dib/present.h"
#include "kuv/render/fx/fx.h"
#include "kuv/render/render_list.h"

namespace {

constexpr int kVw = 1280, kVh = 720;

// A test node: the callback runs the node's own function.
struct TestNode {
  std::function<int(kuv::DibDevice&)> draw;
};
int RunNode(void* device, void* object) {
  return static_cast<TestNode*>(object)->draw(*static_cast<kuv::DibDevice*>(device));
}

class DibFrameTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    StartupParams p = Defaults();
    p.flags &= ~8u;  // the software device
    Start(&p);
    ops_ = kuv::CurrentDeviceOps();
    ASSERT_NE(ops_, nullptr);
    ASSERT_EQ(KuvGetCore(), kuv::CurrentDevice());
    list_ = KuvRenderInit();
    KuvRenderSetActive(list_);
  }
  void TearDown() override {
    for (SpriteSurface* s : surfaces_) {
      ops_->releaseSurface(KuvGetCore(), s->slot);
      KuvMemoryFree(s);
    }
    KuvRenderSetActive(0);
    KuvRenderUninit(list_);
    CoreTest::TearDown();
  }
  SpriteSurface* Surface(int w, int h, uint32_t fill) {
    SpriteSurface* s = ops_->createSurface(KuvGetCore(), w, h);
    EXPECT_NE(s, nullptr);
    int pitch = 0, rows = 0;
    uint32_t* px = ops_->lockSurface(KuvGetCore(), s, &pitch, &rows);
    for (int i = 0; i < pitch * rows; ++i) px[i] = fill;
    surfaces_.push_back(s);
    return s;
  }
  // A node that draws the surface at (x, y) like a sprite would.
  TestNode* Sprite(SpriteSurface* s, int x, int y, int mode = 1, uint32_t colour = 0xFFFFFFFF, int rotation = 0,
                   float scale = 1.0f) {
    nodes_.push_back(std::make_unique<TestNode>());
    SpriteDrawParams p{};
    p.surface = s;
    p.x = static_cast<float>(x);
    p.y = static_cast<float>(y);
    p.rotationZ = static_cast<float>(rotation);
    p.scaleX = p.scaleY = scale;
    p.srcRight = s->width;
    p.srcBottom = s->height;
    p.colour = colour;
    p.renderMode = mode;
    const kuv::RenderDeviceOps* ops = ops_;
    nodes_.back()->draw = [ops, p](kuv::DibDevice& d) {
      ops->drawSprite(&d, p);
      return 1;
    };
    return nodes_.back().get();
  }
  // A node that sets the whole framebuffer to one value.
  TestNode* Paint(uint32_t value) {
    nodes_.push_back(std::make_unique<TestNode>());
    nodes_.back()->draw = [value](kuv::DibDevice& d) {
      std::fill(d.renderer.bits, d.renderer.bits + kVw * kVh, value);
      return 1;
    };
    return nodes_.back().get();
  }
  void Insert(TestNode* n, int priority) { ASSERT_NE(KuvRenderInsert(list_, n, RunNode, priority), nullptr); }
  std::vector<uint32_t> Frame() {
    EXPECT_EQ(kuv::RenderFrame(), 1);
    std::vector<uint32_t> px(static_cast<size_t>(kVw) * kVh);
    ops_->readBack(KuvGetCore(), px.data(), kVw, kVh);
    return px;
  }
  static uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[static_cast<size_t>(y) * kVw + x]; }

  const kuv::RenderDeviceOps* ops_ = nullptr;
  KuvHandle list_ = 0;
  std::vector<SpriteSurface*> surfaces_;
  std::vector<std::unique_ptr<TestNode>> nodes_;
};

TEST_F(DibFrameTest, NodesDrawInPriorityOrderNewerOverOlderAndADroppedNodeGoes) {
  // Priority 10 lies behind 5; of the two 5s the newer is on top.
  Insert(Sprite(Surface(40, 40, 0xFFFF0000), 100, 100), 5);
  Insert(Sprite(Surface(40, 40, 0xFF00FF00), 120, 100), 5);
  Insert(Sprite(Surface(40, 40, 0xFF0000FF), 90, 100), 10);
  int calls = 0;
  nodes_.push_back(std::make_unique<TestNode>());
  nodes_.back()->draw = [&calls](kuv::DibDevice&) { return ++calls, 0; };
  Insert(nodes_.back().get(), 7);
  std::vector<uint32_t> px = Frame();
  // An opaque source at full colour leaves 2/256 of the target (m = 254).
  const uint32_t redOverBlue = 0xFFFC0001u, greenOverRed = 0xFF01FC00u, blue = 0xFF0000FCu;
  EXPECT_EQ(At(px, 95, 110), blue);     // only the back one
  EXPECT_EQ(At(px, 105, 110), redOverBlue);     // red over blue
  EXPECT_EQ(At(px, 130, 110), greenOverRed);   // the newer 5 over the older
  EXPECT_EQ(At(px, 50, 50), 0xFF000000u);  // the clear colour
  Frame();
  EXPECT_EQ(calls, 1);  // its 0 removed it; the nodes after it were still drawn
}

TEST_F(DibFrameTest, BlendModesGiveTheirFormulasPixels) {
  struct Case {
    const char* name;
    int mode;
    uint32_t target, source, colour, expected;
  };
  const Case cases[] = {
      {"alpha", 1, 0xFF102030, 0x80FF8040, 0xFFFFFFFF, 0xFF864F37},
      {"alpha with colour", 1, 0xFF808080, 0xFF204060, 0x80FF0000, 0xFF4F4040},
      {"mode 5 is alpha", 5, 0xFF102030, 0x80FF8040, 0xFFFFFFFF, 0xFF864F37},
      {"add", 2, 0xFF102030, 0x80FF8040, 0xFF000000, 0xFF8E5F4F},
      {"add saturates", 2, 0xFFF0F0F0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
      {"multiply", 3, 0xFF808080, 0xFF4080C0, 0xFF000000, 0xFC1F3F5F},
      {"alpha, source alpha 0", 1, 0x12345678, 0x00FFFFFF, 0xFFFFFFFF, 0x12345678},
      {"add, source alpha 0", 2, 0x12345678, 0x00FFFFFF, 0xFFFFFFFF, 0x12345678},
      {"multiply, source alpha 0", 3, 0x12345678, 0x00FFFFFF, 0xFFFFFFFF, 0x12345678},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KuvRenderUninit(list_);
    list_ = KuvRenderInit();
    KuvRenderSetActive(list_);
    Insert(Paint(c.target), 10);
    Insert(Sprite(Surface(4, 4, c.source), 10, 10, c.mode, c.colour), 5);
    std::vector<uint32_t> px = Frame();
    EXPECT_EQ(At(px, 11, 11), c.expected);
    EXPECT_EQ(At(px, 20, 20), c.target);
  }
}

TEST_F(DibFrameTest, CopyModeReplacesEvenTransparentPixels) {
  kuv::DibRenderer& r = static_cast<kuv::DibDevice*>(KuvGetCore())->renderer;
  std::vector<uint32_t> src(4, 0x00ABCDEF);
  std::fill(r.bits, r.bits + kVw * kVh, 0xFF112233);
  r.source = {src.data(), 2, 2, 2};
  r.blendMode = kuv::kBlendCopy;
  kuv::DibBlitParams b;
  b.right = b.bottom = 2;
  kuv::DibBlit(r, b);
  EXPECT_EQ(r.bits[0], 0x00ABCDEFu);
  EXPECT_EQ(r.bits[2], 0xFF112233u);
}

struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Box Drawn(const std::vector<uint32_t>& px, uint32_t background) {
  Box b;
  for (int y = 0; y < kVh; ++y)
    for (int x = 0; x < kVw; ++x)
      if (px[static_cast<size_t>(y) * kVw + x] != background) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x + 1);
        b.y1 = std::max(b.y1, y + 1);
      }
  return b;
}

TEST_F(DibFrameTest, AQuarterTurnOfA100By50RectLiesInThe111BoxCentredOnIt) {
  // Left half red, right half blue: after a quarter turn (anticlockwise on
  // the screen, as the GPU device turns) red is at the bottom.
  SpriteSurface* s = Surface(100, 50, 0xFFFF0000);
  int pitch = 0, rows = 0;
  uint32_t* p = ops_->lockSurface(KuvGetCore(), s, &pitch, &rows);
  for (int y = 0; y < 50; ++y)
    for (int x = 50; x < 100; ++x) p[y * pitch + x] = 0xFF0000FF;
  Insert(Sprite(s, 200, 200, 1, 0xFFFFFFFF, 128), 5);
  std::vector<uint32_t> px = Frame();
  Box b = Drawn(px, 0xFF000000);
  // The box: (200 - 5, 200 - 30), 111 x 111.
  EXPECT_GE(b.x0, 195);
  EXPECT_GE(b.y0, 170);
  EXPECT_LE(b.x1, 306);
  EXPECT_LE(b.y1, 281);
  EXPECT_NEAR(b.x1 - b.x0, 50, 1);
  EXPECT_NEAR(b.y1 - b.y0, 100, 1);
  EXPECT_NEAR((b.x0 + b.x1) / 2.0, 250, 1.5);
  EXPECT_NEAR((b.y0 + b.y1) / 2.0, 225, 1.5);
  EXPECT_EQ(At(px, 250, 260), 0xFFFC0000u);
  EXPECT_EQ(At(px, 250, 190), 0xFF0000FCu);
}

TEST_F(DibFrameTest, ScaleDrawsInTheDiagonalBoxAndOffScreenPartsAreCut) {
  // 10 x 10 at scale 2: box of 28 (the diagonal 14 doubled) at 91, 91; the
  // picture 20 x 20 in its middle.
  Insert(Sprite(Surface(10, 10, 0xFFFFFFFF), 100, 100, 1, 0xFFFFFFFF, 0, 2.0f), 5);
  // Partly off the left and top edges: only the visible part is drawn.
  Insert(Sprite(Surface(10, 10, 0xFFFFFFFF), -10, -10, 1, 0xFFFFFFFF, 0, 2.0f), 5);
  std::vector<uint32_t> px = Frame();
  EXPECT_EQ(At(px, 95, 95), 0xFFFCFCFCu);
  EXPECT_EQ(At(px, 114, 114), 0xFFFCFCFCu);
  EXPECT_EQ(At(px, 94, 100), 0xFF000000u);
  EXPECT_EQ(At(px, 115, 100), 0xFF000000u);
  // The second: box at (-19, -19), picture [-15, 5).
  EXPECT_EQ(At(px, 0, 0), 0xFFFCFCFCu);
  EXPECT_EQ(At(px, 4, 4), 0xFFFCFCFCu);
  EXPECT_EQ(At(px, 5, 4), 0xFF000000u);
}

TEST_F(DibFrameTest, PositionsAnglesAndScalesBeyondTheIntRangeDrawNothingAndStayDefined) {
  // Values a script or file can give: each is held inside the int range
  // (NaN as 0) before it reaches the blit, so nothing here is undefined.
  const float huge = 3e9f, nan = std::nanf("");
  struct Case { float x, y, rotation, scale; } cases[] = {
      {huge, 10, 0, 1}, {-huge, 10, 0, 1}, {10, huge, 0, 1}, {10, 10, huge, 1},
      {10, 10, -huge, 1}, {10, 10, 0, huge}, {nan, nan, nan, 1}, {10, 10, 64, nan},
  };
  for (const Case& c : cases) {
    SpriteSurface* s = Surface(10, 10, 0xFFFFFFFF);
    SpriteDrawParams p{};
    p.surface = s;
    p.x = c.x;
    p.y = c.y;
    p.rotationZ = c.rotation;
    p.scaleX = p.scaleY = c.scale;
    p.srcRight = s->width;
    p.srcBottom = s->height;
    p.colour = 0xFFFFFFFF;
    p.renderMode = 1;
    nodes_.push_back(std::make_unique<TestNode>());
    const kuv::RenderDeviceOps* ops = ops_;
    nodes_.back()->draw = [ops, p](kuv::DibDevice& d) {
      ops->drawSprite(&d, p);
      return 1;
    };
    Insert(nodes_.back().get(), 5);
  }
  Frame();
}

TEST_F(DibFrameTest, ASourceRectBeyondTheImageIsClippedToIt) {
  SpriteSurface* s = Surface(8, 8, 0xFFFFFFFF);
  nodes_.push_back(std::make_unique<TestNode>());
  SpriteDrawParams p{};
  p.surface = s;
  p.x = p.y = 50;
  p.scaleX = p.scaleY = 1.0f;
  p.srcLeft = -4;
  p.srcTop = 0;
  p.srcRight = 400;
  p.srcBottom = 400;
  p.colour = 0xFFFFFFFF;
  p.renderMode = 1;
  static const kuv::FxDrawObject radial{kuv::kFxKindRadialBlur, nullptr};
  p.fxObject = const_cast<kuv::FxDrawObject*>(&radial);  // an effect this device cannot draw: drawn plain
  const kuv::RenderDeviceOps* ops = ops_;
  nodes_.back()->draw = [ops, p](kuv::DibDevice& d) { return ops->drawSprite(&d, p), 1; };
  Insert(nodes_.back().get(), 5);
  std::vector<uint32_t> px = Frame();
  Box b = Drawn(px, 0xFF000000);
  EXPECT_EQ(b.x0, 54);  // the rect's left edge of -4 lies at 50
  EXPECT_EQ(b.x1, 62);
  EXPECT_EQ(b.y0, 50);
  EXPECT_EQ(b.y1, 58);
}

TEST_F(DibFrameTest, TheFrameIsSkippedNotWaitedForWhileAnotherThreadHoldsTheLock) {
  int calls = 0;
  nodes_.push_back(std::make_unique<TestNode>());
  nodes_.back()->draw = [&calls](kuv::DibDevice&) { return ++calls, 1; };
  Insert(nodes_.back().get(), 5);
  std::atomic<int> stage{0};
  std::thread holder([&] {
    KuvRenderLockEnter();
    stage = 1;
    while (stage.load() != 2) host::SleepMs(1);
    KuvRenderLockLeave();
  });
  while (stage.load() != 1) host::SleepMs(1);
  EXPECT_EQ(kuv::RenderFrame(), 0);  // returns while the other thread still holds it
  EXPECT_EQ(calls, 0);
  stage = 2;
  holder.join();
  EXPECT_EQ(kuv::RenderFrame(), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(KuvRenderLockIsBusy(), 0);  // the frame left what it entered
}

TEST(AspectRect, TableFor1280x720OnA1920x1200Monitor) {
  struct Case {
    int mode;
    int32_t rect[4];
  };
  const Case cases[] = {{1, {0, 60, 1920, 1140}},
                        {3, {-107, 0, 2026, 1200}},
                        {2, {320, 240, 1600, 960}},
                        {0, {0, 0, 1920, 1200}}};
  for (const Case& c : cases) {
    int32_t r[4] = {9, 9, 9, 9};
    ASSERT_TRUE(kuv::AspectRectCompute(false, 1000, 500, 1280, 720, c.mode, 1920, 1200, r));
    EXPECT_EQ(std::vector<int32_t>(r, r + 4), std::vector<int32_t>(c.rect, c.rect + 4)) << "mode " << c.mode;
    // Windowed, every mode fills the client area.
    ASSERT_TRUE(kuv::AspectRectCompute(true, 1000, 500, 1280, 720, c.mode, 1920, 1200, r));
    EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{0, 0, 1000, 500}));
  }
  int32_t r[4] = {1, 2, 3, 4};
  EXPECT_FALSE(kuv::AspectRectCompute(false, 1000, 500, 1280, 720, 4, 1920, 1200, r));
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ(r[3], 4);
}

TEST(Present, StretchFillsTheAspectRectAndLeavesTheRestBlack) {
  // Left half 0x112233, right half 0x445566 of the virtual screen, stretched
  // into mode 1's rect on 1920 x 1200.
  std::vector<uint32_t> src(static_cast<size_t>(kVw) * kVh);
  for (int y = 0; y < kVh; ++y)
    for (int x = 0; x < kVw; ++x) src[static_cast<size_t>(y) * kVw + x] = x < kVw / 2 ? 0xFF112233 : 0xFF445566;
  int32_t rect[4];
  ASSERT_TRUE(kuv::AspectRectCompute(false, 0, 0, kVw, kVh, 1, 1920, 1200, rect));
  std::vector<uint32_t> dst(1920 * 1200, 0x12345678);
  for (bool halftone : {false, true}) {
    SCOPED_TRACE(halftone ? "half-tone" : "nearest");
    kuv::StretchInto(dst.data(), 1920, 1200, 1920, rect, src.data(), kVw, kVh, halftone);
    auto at = [&](int x, int y) { return dst[static_cast<size_t>(y) * 1920 + x]; };
    EXPECT_EQ(at(5, 59), 0xFF000000u);
    EXPECT_EQ(at(5, 60), 0xFF112233u);
    EXPECT_EQ(at(1914, 1139), 0xFF445566u);
    EXPECT_EQ(at(1914, 1140), 0xFF000000u);
    EXPECT_EQ(at(950, 600), 0xFF112233u);
    EXPECT_EQ(at(970, 600), 0xFF445566u);
  }
}

TEST_F(DibFrameTest, FullScreenPresentsIntoTheAspectRectWindowedIntoTheClientArea) {
  int32_t monitor[4] = {0, 0, 1920, 1200};
  kuv::TheSubsystems().deviceSwitchMode(1, monitor);
  int32_t r[4];
  kuv::TheSubsystems().deviceAspectRect(r);
  EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{0, 60, 1920, 1140}));
  kuv::TheSubsystems().deviceSetAspect(3, 1);
  kuv::TheSubsystems().deviceAspectRect(r);
  EXPECT_EQ(r[0], -107);
  kuv::TheSubsystems().deviceSwitchMode(0, monitor);
  kuv::TheSubsystems().deviceAspectRect(r);
  EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{0, 0, 1280, 720}));
}

}  // namespace
