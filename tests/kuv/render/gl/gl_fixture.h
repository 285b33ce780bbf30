// A headless system on either render device (the GPU device over Mesa's
// software rasteriser with the offscreen driver, or the software device),
// with surfaces filled by a function, nodes that draw one SpriteDrawParams
// each, the frame render and the read-back of the virtual screen and of the
// window's framebuffer.
#pragma once
#include <SDL.h>
#include "kuv/render/gl/gl_api.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/clock.h"
#include "kuv/core/system_core.h"
#include "kuv/include/kuv.h"
#include "kuv/render/device.h"
#include "kuv/render/gl/gl_device.h"
#include "kuv/render/render_list.h"
#include "tests/support/core_fixture.h"
#include "tests/support/ppm.h"
#include "tests/support/sprite_params.h"

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

inline std::string WritePpm(const Image& img, const std::string& name) {
  return WritePpm(img.px, img.width, img.height, name);
}

// Largest difference of one colour channel (B, G, R).
inline int ChannelDiff(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int k = 0; k < 3; ++k) {
    const int d = static_cast<int>((a >> (8 * k)) & 0xFF) - static_cast<int>((b >> (8 * k)) & 0xFF);
    worst = std::max(worst, d < 0 ? -d : d);
  }
  return worst;
}

class DeviceTest : public CoreTest {
 protected:
  struct Node {
    std::function<int()> draw;
  };
  static int RunNode(void*, void* object) { return static_cast<Node*>(object)->draw(); }

  void TearDown() override {
    Stop();
    CoreTest::TearDown();
  }

  // KuvInit on the GPU device (flags bit 3) or the software device, with a
  // chance to change the parameters first.
  void StartOn(bool gpu, const std::function<void(StartupParams&)>& change = nullptr) {
    StartupParams p = Defaults();
    if (gpu)
      p.flags |= 8u;
    else
      p.flags &= ~8u;
    if (change) change(p);
    Start(&p);
    ops_ = kuv::CurrentDeviceOps();
    ASSERT_NE(ops_, nullptr);
    list_ = KuvRenderInit();
    KuvRenderSetActive(list_);
  }
  void Stop() {
    if (!ops_) return;
    for (SpriteSurface* s : surfaces_) {
      ops_->releaseSurface(KuvGetCore(), s->slot);
      KuvMemoryFree(s);
    }
    surfaces_.clear();
    nodes_.clear();
    KuvRenderSetActive(0);
    KuvRenderUninit(list_);
    KuvUninit();
    ops_ = nullptr;
  }
  kuv::GlDevice* Gl() { return static_cast<kuv::GlDevice*>(KuvGetCore()); }

  SpriteSurface* Surface(int w, int h, const std::function<uint32_t(int, int)>& fill) {
    SpriteSurface* s = ops_->createSurface(KuvGetCore(), w, h);
    EXPECT_NE(s, nullptr);
    if (!s) return nullptr;
    int pitch = 0, rows = 0;
    uint32_t* px = ops_->lockSurface(KuvGetCore(), s, &pitch, &rows);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[y * pitch + x] = fill(x, y);
    ops_->unlockSurface(KuvGetCore(), s);
    surfaces_.push_back(s);
    return s;
  }
  SpriteSurface* Solid(int w, int h, uint32_t colour) {
    return Surface(w, h, [colour](int, int) { return colour; });
  }
  static SpriteDrawParams Params(SpriteSurface* s, float x, float y, int mode = 1, uint32_t colour = 0xFFFFFFFF) {
    return SpriteParams(s, x, y, mode, colour);
  }
  // A node drawing p, behind those inserted before it.
  void Draw(const SpriteDrawParams& p) {
    nodes_.push_back(std::make_unique<Node>());
    const kuv::RenderDeviceOps* ops = ops_;
    nodes_.back()->draw = [ops, p] {
      ops->drawSprite(KuvGetCore(), p);
      return 1;
    };
    ASSERT_NE(KuvRenderInsert(list_, nodes_.back().get(), RunNode, 1000 - static_cast<int>(nodes_.size())), nullptr);
  }
  void ClearNodes() {
    KuvRenderSetActive(0);
    KuvRenderUninit(list_);
    nodes_.clear();
    list_ = KuvRenderInit();
    KuvRenderSetActive(list_);
  }
  // One frame drawn on this thread (the game thread may hold the lock for
  // its own frame: tried again until one is drawn).
  void Frame() {
    for (int i = 0; i < 2000 && kuv::RenderFrame() != 1; ++i) host::SleepMs(1);
  }
  // The virtual screen of the last frame.
  Image Screen() {
    const int vw = Core()->live.virtualWidth, vh = Core()->live.virtualHeight;
    Image img{vw, vh, std::vector<uint32_t>(static_cast<size_t>(vw) * vh)};
    KuvRenderLockEnter();
    EXPECT_EQ(ops_->readBack(KuvGetCore(), img.px.data(), vw, vh), 1);
    KuvRenderLockLeave();
    return img;
  }
  Image FrameAndScreen() {
    Frame();
    return Screen();
  }
  // The window's framebuffer as presented, top row first.
  Image Window() {
    Image img;
    KuvRenderLockEnter();
    kuv::GlDevice* d = Gl();
    if (kuv::GlBind(d)) {
      SDL_GL_GetDrawableSize(d->window, &img.width, &img.height);
      std::vector<uint32_t> rows(static_cast<size_t>(img.width) * img.height);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glPixelStorei(GL_PACK_ALIGNMENT, 4);
      glReadPixels(0, 0, img.width, img.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
      img.px.resize(rows.size());
      for (int y = 0; y < img.height; ++y)
        std::copy_n(&rows[static_cast<size_t>(img.height - 1 - y) * img.width], img.width,
                    &img.px[static_cast<size_t>(y) * img.width]);
    }
    KuvRenderLockLeave();
    return img;
  }
  static kuv::SystemCore* Core() { return kuv::Core(); }

  const kuv::RenderDeviceOps* ops_ = nullptr;
  KuvHandle list_ = 0;
  std::vector<SpriteSurface*> surfaces_;
  std::vector<std::unique_ptr<Node>> nodes_;
};
