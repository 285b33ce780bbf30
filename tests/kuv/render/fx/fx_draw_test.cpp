// Fx effects read back from both devices: the screen raster's golden rows,
// the mesh of a device without effect programs, a sprite raster on both
// devices, the radial blur, and the software raster against the
// compositor's wave.
#include <random>

#include "kuv/render/gl/gl_fx.h"
#include "kuv/render/transition/transition.h"
#include "program/compositor/image_ops.h"
#include "tests/kuv/render/fx/fx_fixture.h"

namespace {

constexpr uint32_t kScreenRaster = kuv::kFxScreenFlag | kuv::kFxRaster;

// An opaque pixel blitted in alpha mode over another on the software device.
uint32_t SoftwareOver(uint32_t d, uint32_t s) {
  uint32_t out = 0xFF000000u;
  for (int k = 0; k < 3; ++k) {
    const uint32_t dc = (d >> (8 * k)) & 0xFF, sc = (s >> (8 * k)) & 0xFF;
    out |= ((dc * 2 + ((255 * sc) >> 8) * 254) >> 8) << (8 * k);
  }
  return out;
}

class FxDrawTest : public FxTest, public testing::WithParamInterface<bool> {
 protected:
  bool Gpu() const { return GetParam(); }
};

// Duration 0, period 1000, amplitude x 0.25 in the first frame (phase 0):
// gx = (int)(720 x 0.25 x 0.1) = 18, S[128] = 65536, S[384] = -65536.
TEST_P(FxDrawTest, ScreenRasterShiftsRowsByTheSineOfTheirNumber) {
  Begin(Gpu());
  const Image before = Scene();
  uint32_t priority = 10;
  const auto in = Raster(1000, 0.25f, 0.0f);
  ASSERT_EQ(KuvSetFxEffect(&priority, kScreenRaster, 1, 0, &in), 1);
  const Image after = FrameAndScreen();
  struct Row {
    int y, dx;
  };
  for (const Row row : {Row{0, 0}, Row{128, 18}, Row{384, -18}, Row{200, (18 * pixel::SineTableFixed()[200]) >> 16}}) {
    int wrong = 0;
    for (int x = 0; x < 1280; ++x) {
      const int sx = x + row.dx;
      const uint32_t own = before.At(x, row.y);
      uint32_t want = own;  // beside the shifted row: its own pixel
      if (sx >= 0 && sx < 1280) want = Gpu() ? before.At(sx, row.y) : SoftwareOver(own, before.At(sx, row.y));
      if (after.At(x, row.y) != want && wrong++ < 3)
        ADD_FAILURE() << "row " << row.y << " x " << x << ": " << std::hex << after.At(x, row.y) << " want " << want;
    }
  }
  if (HasFailure()) WritePpm(after, std::string("fx_screen_raster_") + (Gpu() ? "gpu" : "software") + ".ppm");
}

// Tests that run on the GPU device alone or on both devices in turn.
class FxGpuTest : public FxTest {};

TEST_F(FxGpuTest, SpriteRasterOfBothDevicesAgrees) {
  const auto fill = [](int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>((x * 255 / 255) << 16 | (y * 2) << 8 | 0x40);
  };
  const auto in = Raster(1000, 0.5f, 0.3f);
  Image screens[2];
  for (int gpu = 0; gpu < 2; ++gpu) {
    Begin(gpu != 0);
    KuvHandle s = Sprite(256, 128, fill, 400, 300);
    KuvSpriteSetColor(s, 0xC0FFFFFFu);
    const Image plain = FrameAndScreen();
    ASSERT_EQ(KuvSpriteSetFxEffect(s, kuv::kFxRaster, 1, 0, &in), 1);
    screens[gpu] = FrameAndScreen();
    EXPECT_NE(screens[gpu].px, plain.px) << "the raster moves the sprite's rows";
    StopAll();
  }
  int worst = 0;
  for (size_t i = 0; i < screens[0].px.size(); ++i)
    worst = std::max(worst, ChannelDiff(screens[0].px[i], screens[1].px[i]));
  EXPECT_LE(worst, 4);
  if (worst > 4) {
    WritePpm(screens[0], "fx_sprite_raster_software.ppm");
    WritePpm(screens[1], "fx_sprite_raster_gpu.ppm");
  }
}

TEST_P(FxDrawTest, RadialBlurSmearsOnTheGpuAndIsPlainElsewhere) {
  Begin(Gpu());
  // A white 4 x 4 dot right of the centre of a black 64 x 64 sprite.
  const auto fill = [](int x, int y) { return x >= 44 && x < 48 && y >= 30 && y < 34 ? 0xFFFFFFFFu : 0xFF000000u; };
  KuvHandle s = Sprite(64, 64, fill, 100, 100);
  const Image plain = FrameAndScreen();
  float centre[2] = {0.5f, 0.5f};
  if (Gpu()) {
    const auto* slot = static_cast<const kuv::TextureSlot*>(kuv::SpriteFromHandle(s)->surface->slot);
    centre[0] = 32.0f / static_cast<float>(slot->texWidth);
    centre[1] = 32.0f / static_cast<float>(slot->texHeight);
  }
  const auto none = Blur(0.0f, centre[0], centre[1]);
  ASSERT_EQ(KuvSpriteSetFxEffect(s, kuv::kFxRadialBlur, 1, 0, &none), 1);
  EXPECT_EQ(FrameAndScreen().px, plain.px) << "level 0";
  ASSERT_EQ(KuvSpriteSetFxEffect(s, kuv::kFxRadialBlur, 0, 0, nullptr), 1);
  const auto half = Blur(0.5f, centre[0], centre[1]);
  ASSERT_EQ(KuvSpriteSetFxEffect(s, kuv::kFxRadialBlur, 1, 0, &half), 1);
  const Image blurred = FrameAndScreen();
  if (!Gpu()) {
    EXPECT_EQ(blurred.px, plain.px) << "the software device draws no radial blur";
    return;
  }
  // Pixel (56, 32) of the sprite samples from its centre 56.5 in steps of
  // (32 - 56.5) x 0.5 / 16 toward the centre: samples 12-15 fall on the dot.
  // The smear runs outward; the centre side of the dot stays black.
  const auto blue = [&](int x, int y) { return static_cast<int>(blurred.At(100 + x, 100 + y) & 0xFF); };
  EXPECT_NEAR(blue(56, 32), 255 * 4 / 16, 1);
  EXPECT_EQ(blue(40, 32), 0);
  EXPECT_LT(blue(45, 32), 255) << "the dot itself spreads";
  EXPECT_GT(blue(45, 32), 0);
}

TEST_F(FxGpuTest, WithoutEffectProgramsTheScreenRasterRunsThroughTheMesh) {
  Begin(true, false);
  kuv::FxShaderSet* fx = Gl()->fx;
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->loaded, 0u);
  const Image before = Scene();
  uint32_t priority = 10;
  const auto in = Raster(1000, 0.25f, 0.2f);
  ASSERT_EQ(KuvSetFxEffect(&priority, kScreenRaster, 1, 0, &in), 1);
  const Image after = FrameAndScreen();
  EXPECT_NE(after.px, before.px) << "the distortion shows";
  // Two vertices as uploaded: the first, and row 8 column 5.
  std::vector<kuv::FxVertex> mesh(static_cast<size_t>(fx->vertices));
  KuvRenderLockEnter();
  ASSERT_TRUE(kuv::GlBind(Gl()));
  glBindBuffer(GL_ARRAY_BUFFER, fx->meshVbo);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(mesh.size() * sizeof(kuv::FxVertex)), mesh.data());
  KuvRenderLockLeave();
  const int side = Gl()->render.width, cx = (side >> 4) + 1, cy = (Gl()->render.height >> 4) + 1;
  ASSERT_EQ(fx->perRow, cx + 1);
  ASSERT_EQ(fx->rows, cy + 1);
  const auto& s = kuv::MosaicSineTable();
  const int rowStep = 511 / fx->rows, columnStep = 511 / fx->perRow;  // phase 0: p = 0
  for (const auto [r, c] : {std::pair{0, 0}, std::pair{8, 5}}) {
    const int k = r * fx->perRow + c;
    const float x = 2.0f * c / static_cast<float>(fx->perRow - 1) - 1.0f + s[((r + 1) * rowStep) & 511] * 0.25f * 0.1f;
    const float y = 1.0f - 2.0f * r / static_cast<float>(fx->rows - 1) + s[((k + 1) * columnStep) & 511] * 0.2f * 0.1f;
    EXPECT_FLOAT_EQ(mesh[static_cast<size_t>(k)].x, x) << r << "," << c;
    EXPECT_FLOAT_EQ(mesh[static_cast<size_t>(k)].y, y) << r << "," << c;
    EXPECT_FLOAT_EQ(mesh[static_cast<size_t>(k)].u, (c + 0.005f) / cx);
  }
  // A radial blur without its program draws the sprite plain.
  KuvReleaseFxEffect(&priority, kuv::kFxScreenFlag);
  const auto blur = Blur(0.5f, 0.5f, 0.5f);
  ASSERT_EQ(KuvSpriteSetFxEffect(sprites_[0], kuv::kFxRadialBlur, 1, 0, &blur), 1);
  EXPECT_EQ(FrameAndScreen().px, before.px);
}

TEST(FxRasterMesh, CellsAndTriangleOrder) {
  std::vector<kuv::FxVertex> v;
  std::vector<uint16_t> idx;
  int perRow = 0, rows = 0;
  kuv::FxRasterMeshBuild(40, 20, &v, &idx, &perRow, &rows);
  // cx = (40 >> 4) + 1 = 3 cells across, cy = 2 down.
  ASSERT_EQ(perRow, 4);
  ASSERT_EQ(rows, 3);
  ASSERT_EQ(v.size(), 12u);
  ASSERT_EQ(idx.size(), 3u * 2 * 6);
  EXPECT_EQ(std::vector<uint16_t>(idx.begin(), idx.begin() + 6), (std::vector<uint16_t>{1, 5, 4, 1, 4, 0}));
  EXPECT_FLOAT_EQ(v[5].x, 2.0f / 3 - 1);
  EXPECT_FLOAT_EQ(v[5].y, 0.0f);
  EXPECT_FLOAT_EQ(v[5].v, 1.005f / 2);
  // Past 65536 vertices 16-bit indices cannot reach them: no mesh.
  kuv::FxRasterMeshBuild(4096, 4096, &v, &idx, &perRow, &rows);
  EXPECT_TRUE(v.empty());
}

TEST(FxRasterSoftware, EqualsTheCompositorsWave) {
  std::mt19937 rng(26);
  for (int round = 0; round < 40; ++round) {
    const int sw = 1 + static_cast<int>(rng() % 70), sh = 1 + static_cast<int>(rng() % 50);
    const int dw = 1 + static_cast<int>(rng() % 70), dh = 1 + static_cast<int>(rng() % 50);
    std::vector<uint32_t> src(static_cast<size_t>(sw) * sh);
    for (uint32_t& p : src) p = rng();
    std::uniform_real_distribution<float> phase(-1.0f, 2.0f), amp(-3.0f, 3.0f);
    const float ph = phase(rng), ax = amp(rng), ay = round % 4 == 0 ? 0.0f : amp(rng);
    std::vector<uint32_t> wave(static_cast<size_t>(dw) * dh, 0u), fx(wave.size(), 0x12345678u);
    comp::WaveDistort(wave.data(), dw, dh, src.data(), sw, sh, ph, ax, ay);
    kuv::FxRasterSoftware(fx.data(), dw, dh, src.data(), sw, sh, ph, ax, ay);
    ASSERT_EQ(fx, wave) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, FxDrawTest, testing::Bool(), DeviceName);

}  // namespace
