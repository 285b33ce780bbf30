// The pixel operation, pixel memory and compositor commands over the
// platform double's CPU pixel stores, run by the VM from builder-made
// scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "program/compositor/compositor.h"
#include "program/graphics/pixel/child_ops.h"
#include "program/graphics/pixel/lock_tokens.h"
#include "tests/program/graphics/display_fixture.h"

namespace {

// The lock tokens are global, so they are reset both before the script runs and after the test,
// and no token passes from one test to the next. Layers have to be given before the step that runs
// the script.
struct PixelScript : DisplayScript {
  explicit PixelScript(const std::string& source) : DisplayScript(source) { AdvLockTokensReset(); }
  ~PixelScript() { AdvLockTokensReset(); }
  // A layer showing a w x h sprite filled with colour.
  FakeKuv::Sprite* Give(int layer, int w, int h, uint32_t colour) {
    GraphicObject* o = AdvGraphicAlloc(kSectionLayer, layer);
    o->hSprite = kuv.table.KuvSpriteCreate(kuv.renderList, w, h, 0);
    AdvLayerAttach(&ctx->layers[layer], o);
    FakeKuv::Sprite* s = kuv.SpriteOf(o->hSprite);
    // Replaces the store with exactly w * h pixels. The cast makes the product size_t rather than
    // int.
    s->pixels.assign(size_t(w) * h, colour);
    return s;
  }
  int Calls(const std::string& name) const { return int(std::count(kuv.calls.begin(), kuv.calls.end(), name)); }
};

// The applier calls as the platform received them.
struct Seen {
  std::vector<double> motionAngles;
  std::vector<float> waveform;
  std::vector<int> alphaOpacity;
  std::vector<std::vector<int>> maskEx;
  std::vector<std::vector<int>> copies;
};
Seen& Calls() {
  static Seen seen;
  return seen;
}

// Starts from a zeroed slot, so parameters, name and extra value that a test does not give are
// expected to be 0 in the recorded slot. The list must not be longer than params.
LayerChildOp Slot(uint32_t mode, int32_t source, std::vector<int32_t> p, int32_t extra = 0) {
  LayerChildOp op{};
  op.mode = mode;
  op.source = source;
  for (size_t k = 0; k < p.size(); ++k) op.params[k] = p[k];
  op.extra = extra;
  return op;
}
void ExpectSlot(const LayerChildOp& got, const LayerChildOp& want, const char* what) {
  EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << what << ": mode " << std::hex << got.mode << " source "
                                                      << got.source;
}

TEST(PixelCommands, RecordingCommandsFillTheirSlotsAndCallTheirAppliers) {
  // The last argument of these commands is the slot. 0 to 7 records the operation and runs it, -1
  // runs it without recording where the command allows that, and 8 is refused.
  PixelScript s(R"(
    strcpy $s2, "mask_a", -1
    sp_bitblt 10, 1, 2, 3, 4, 11, 5, 6, 2
    sp_bitblt 10, 1, 2, 3, 4, 11, 5, 6, -1
    sp_motionblur 12, 11, 7, 1024, 3, 0
    sp_motionblur 12, 11, 7, -1024, 3, 1
    sp_waveform_warp 13, 11, 1500, 2, 3, 25000, 5, 6, 7
    sp_alpha_copy 14, 11, 300, 0
    sp_set_mask_ex 15, 1, 2, 3, 4, 11, 5, 6, 2, 3
    sp_channel_copy_ex 16, 1, 2, 3, 4, 1, 11, 5, 6, 2, 99, 4
    sp_set_mask 17, 1, 2, 3, 4, $s2, 5, 6, 1
    sp_bitblt 10, 0, 0, 1, 1, 11, 0, 0, 8
    sp_boxfill 10, 0, 0, 1, 1, 0, -1
    sp_gaussblur 10, 11, 1, -1
    end
  )");
  Calls() = {};
  s.kuv.table.KuvCopySpriteToSpriteRGB = [](KuvHandle, int x, int y, KuvHandle, int sx, int sy, int w, int h) {
    Calls().copies.push_back({x, y, sx, sy, w, h});
    return 1;
  };
  s.kuv.table.KuvMotionBlurFilter = [](KuvHandle, KuvHandle, int, double angle, int) {
    Calls().motionAngles.push_back(angle);
    return 1;
  };
  s.kuv.table.KuvSpriteWaveformWarp = [](KuvHandle, KuvHandle, float a, float b, float c, float d, float e, int) {
    Calls().waveform = {a, b, c, d, e};
    return 1;
  };
  s.kuv.table.KuvAlphaCopyFilter = [](KuvHandle, KuvHandle, int opacity) {
    Calls().alphaOpacity.push_back(opacity);
    return 1;
  };
  s.kuv.table.KuvSpriteMaskAlphaEx = [](KuvHandle, int x, int y, int w, int h, KuvHandle, int mx, int my, int ch) {
    Calls().maskEx.push_back({x, y, w, h, mx, my, ch});
    return 1;
  };
  s.kuv.table.KuvChannelCopyEx = [](KuvHandle, const KuvRect*, int, KuvHandle, int, int, int, int) { return 1; };
  s.kuv.table.KuvSpriteMaskAlpha = [](KuvHandle, int, int, int, int, const MaskImage*, int, int) { return 1; };
  s.kuv.table.KuvGaussianBlurFilter = [](KuvHandle, KuvHandle, int) { return 1; };
  s.kuv.table.KuvSpriteBoxFill = [](KuvHandle, int, int, int, int, uint32_t) { return 1; };
  for (int n = 10; n <= 17; ++n) s.Give(n, 8, 8, 0xFF000000u);
  // Set before the step to show that recording replaces the mode but leaves this bit alone.
  s.ctx->layers[10].childOps[2].mode = kChildLinkBit;
  s.kuv.loadable = {{"MASK_A.png", {4, 4}}};
  s.Step();

  const LayerRecord* L = s.ctx->layers;
  // The slot order differs from the script order: x, y, width, height, source, source x, source y
  // become x, y, source x, source y, width, height, so 1 2 3 4 / 5 6 is stored as 1 2 5 6 3 4.
  ExpectSlot(L[10].childOps[2], Slot(kChildLinkBit | 2, 11, {1, 2, 5, 6, 3, 4}), "sp_bitblt keeps the link bit");
  EXPECT_EQ(Calls().copies.size(), 2u) << "slot -1 copies once more";
  EXPECT_EQ(Calls().copies[0], (std::vector<int>{1, 2, 5, 6, 3, 4}));
  for (int k : {0, 1, 3, 4, 5, 6, 7}) EXPECT_EQ(L[10].childOps[k].mode, 0u) << "slot -1 and 8 record nothing";
  EXPECT_NE(L[10].flags & kLayerChildren, 0u);
  ExpectSlot(L[12].childOps[0], Slot(13, 11, {12, 7, 1024, 3}), "sp_motionblur");
  ASSERT_EQ(Calls().motionAngles.size(), 2u);
  EXPECT_DOUBLE_EQ(Calls().motionAngles[0], M_PI / 2);
  // A full turn is 4096 units, so 1024 is a quarter. -1024 is brought into the positive turn: 4096
  // - 1024 = 3072, or three quarters.
  EXPECT_DOUBLE_EQ(Calls().motionAngles[1], 3 * M_PI / 2);
  ExpectSlot(L[13].childOps[7], Slot(21, 11, {1500, 2, 3, 25000, 5, 6}), "sp_waveform_warp");
  // The slot keeps the script's integers and the scaling happens at the call: 1500 / 1000 = 1.5
  // and 25000 / 10000 = 2.5.
  EXPECT_EQ(Calls().waveform, (std::vector<float>{1.5f, 2.0f, 3.0f, 2.5f, 5.0f}));
  ExpectSlot(L[14].childOps[0], Slot(12, 11, {14, 300}), "sp_alpha_copy");
  // The slot above keeps 300; the limit of 255 is applied on the way to the platform.
  EXPECT_EQ(Calls().alphaOpacity, std::vector<int>{255});
  // Two numbers share the source field, channel 2 in the low 16 bits and layer 11 in the bits
  // above.
  ExpectSlot(L[15].childOps[3], Slot(16, 2 | (11 << 16), {1, 2, 5, 6, 3, 4}), "sp_set_mask_ex");
  EXPECT_EQ(Calls().maskEx, (std::vector<std::vector<int>>{{1, 2, 3, 4, 5, 6, 2}}));
  ExpectSlot(L[16].childOps[4], Slot(22, 11, {1, 2, 5, 6, 3, 4, 1, 2}, 99), "sp_channel_copy_ex");
  // The low bits of the source are the number of the string variable, 2 for $s2, marked by bit 28.
  // The name is stored in capitals, as is the file that gets loaded from it.
  LayerChildOp mask = Slot(4, int32_t(0x10000002), {1, 2, 5, 6, 3, 4});
  std::memcpy(mask.name, "MASK_A", 6);
  ExpectSlot(L[17].childOps[1], mask, "sp_set_mask names its string variable");
  EXPECT_EQ(s.kuv.released.back(), "MASK_A.png") << "the temporary mask sprite is released";
  EXPECT_TRUE(s.Traced(0, "no = 8")) << "slot 8 is refused";
  EXPECT_TRUE(s.Traced(0, "no = -1")) << "sp_gaussblur does not take -1";
  EXPECT_TRUE(s.Traced(10, "sp_boxfill 10, 0, 0, 1, 1, 0x0, -1"));
}

TEST(PixelCommands, ReplayRunsTheSlotsInOrderAndSkipsBadOnes) {
  PixelScript s("end");
  Calls() = {};
  s.kuv.table.KuvCopySpriteToSpriteRGB = [](KuvHandle, int x, int, KuvHandle, int, int, int, int) {
    Calls().copies.push_back({x});
    return 1;
  };
  s.Give(10, 4, 4, 0);
  s.Give(11, 4, 4, 0);
  LayerChildOp* ops = s.ctx->layers[10].childOps;
  // The first parameter is the x position, which the recording lambda logs, so it works as a label
  // for the slot that ran.
  ops[0] = Slot(2, 11, {1});
  ops[1] = Slot(2, 999, {2});   // source outside the table
  ops[2] = Slot(99, 11, {3});   // no such mode
  ops[3] = Slot(2, 12, {4});    // source layer empty
  // The link bit must be masked off before the mode is looked up, or this slot would be skipped as
  // unknown.
  ops[4] = Slot(kChildLinkBit | 2, 11, {5});
  AdvChildOpsReplay(s.ctx, 10);
  EXPECT_EQ(Calls().copies, (std::vector<std::vector<int>>{{1}, {5}}));
}

TEST(PixelCommands, AlphaCleanAndChannelFactorsOnRealPixels) {
  PixelScript s(R"(
    sp_cleaning_alpha_rgb 1, 0, 0
    sp_cleaning_alpha_rgb 2, 255, 0
    sp_cleaning_alpha_rgb 3, 0x80, 0
    sp_update_argb 4, 0, 0, 4, 4, 0xFFFFFFFF
    sp_update_argb 5, 0, 0, 4, 4, 0x80FFFFFF
    sp_update_argb 6, 2, 3, 100, 100, 0
    sp_update_argb 6, -50, -50, 51, 51, 0x00FFFFFF
    sp_fill_alpha 7, 0x1234
    sp_cleaning_alpha_rgb 8, 1, 0 -> W1
    end
  )");
  const uint32_t px = 0xFF336699u;
  // Indexed by layer number, so entry 0 is not used.
  FakeKuv::Sprite* sp[8];
  for (int n = 1; n <= 7; ++n) sp[n] = s.Give(n, 4, 4, px);
  sp[3]->pixels[5] = 0x80112233u;
  sp[3]->pixels[6] = 0x81112233u;
  s.Step();
  EXPECT_EQ(sp[1]->pixels, std::vector<uint32_t>(16, px));
  EXPECT_EQ(sp[2]->pixels, std::vector<uint32_t>(16, 0x00336699u));
  EXPECT_EQ(sp[3]->pixels[5], 0x00112233u);
  // The threshold is inclusive: with 0x80, alpha 0x80 is cleared and 0x81 stays as it was.
  EXPECT_EQ(sp[3]->pixels[6], 0x81112233u);
  EXPECT_EQ(sp[4]->pixels, std::vector<uint32_t>(16, px));
  // The colour works as a factor for each channel: 0x80 takes alpha 255 to 127, and 0xFF leaves
  // the others as they are.
  EXPECT_EQ(sp[5]->pixels, std::vector<uint32_t>(16, 0x7F336699u));
  // Clipped: only (2..3, 3) cleared, then only (0, 0) lost its alpha.
  for (int k = 0; k < 16; ++k) {
    // The sprite is 4 wide, so (2, 3) and (3, 3) are 14 and 15. The second rectangle runs from -50
    // for 51 pixels and so ends after coordinate 0; its factor has zero alpha and full colour,
    // which keeps the colour of pixel 0.
    const uint32_t want = k == 14 || k == 15 ? 0u : k == 0 ? 0x00336699u : px;
    EXPECT_EQ(sp[6]->pixels[k], want) << k;
  }
  // Just the low byte of 0x1234 is used as alpha.
  EXPECT_EQ(sp[7]->pixels, std::vector<uint32_t>(16, 0x34336699u));
  EXPECT_EQ(s.W(1), 0);
  EXPECT_TRUE(s.Traced(10, "*** ERROR sp_cleaning_alpha_rgb NOT layer 8"));
}

TEST(PixelCommands, TokensReachOnlyTheLockedLayersBytes) {
  PixelScript s(R"(
    sp_lock_memory 1, 0, 1
    sp_lock_memory 2, 2, 3
    sp_write_dword 1, T[W200], 44, 0x11223344
    sp_read_dword 1, T[W200], 44 -> W1
    sp_read_byte 1, T[W200], 45 -> W2
    mov T[W200+10], T[W200]
    add T[W200+10], 4
    sp_read_dword 1, T[W200+10], 40 -> W3
    sp_write_dword 1, T[W200], 61, 0x55
    sp_write_dword 1, T[W200], -4, 0x55
    sp_write_dword 1, T[W200+2], 0, 0x55
    sp_write_dword 2, T[W200], 0, 0x55
    sp_read_dword 1, T[W200], 64 -> W4
    sp_copy_memory 1, T[W200], 4, 1, T[W200], 0, 12
    sp_get_info 2, T[W200+2], 0, 1, T[W200], -4, 2
    sp_unlock_memory 1
    sp_write_dword 1, T[W200], 0, 0x66
    sp_read_dword 1, T[W200], 44 -> W5
    end
  )");
  FakeKuv::Sprite* a = s.Give(1, 4, 4, 0);
  FakeKuv::Sprite* b = s.Give(2, 2, 2, 0);
  for (int k = 0; k < 16; ++k) a->pixels[k] = 0xA0000010u + k;
  // Byte offset 44 is pixel 11. It starts at 0, so the value read back there can come just from
  // the script's own write.
  a->pixels[11] = 0;
  s.Step();
  EXPECT_NE(s.T(0), 0);
  // The lock stores the pitch in pixels, 4 for this layer, while the offsets in the commands count
  // bytes.
  EXPECT_EQ(s.T(1), 4);
  EXPECT_NE(s.T(2), 0);
  EXPECT_EQ(s.W(1), 0x11223344);
  // The dword is stored low byte first, 44 33 22 11, so the byte at 45 is 0x33.
  EXPECT_EQ(s.W(2), 0x33);
  EXPECT_EQ(s.W(3), 0x11223344) << "an offset added to the token";
  // 4 * 4 pixels of 4 bytes end at 64, so offset 64 is the first one outside.
  EXPECT_EQ(s.W(4), 0) << "past the lock";
  // memmove: pixels 0-2 moved to 1-3.
  EXPECT_EQ(a->pixels[0], 0xA0000010u);
  EXPECT_EQ(a->pixels[1], 0xA0000010u);
  // Source and destination overlap by 8 bytes. A plain forward copy would repeat pixel 0 and leave
  // 0xA0000010 here.
  EXPECT_EQ(a->pixels[3], 0xA0000012u);
  EXPECT_EQ(a->pixels[11], 0x11223344u);
  // A dword at 61 would cover 61 to 64 and so cross the end. It is refused as a whole, not cut to
  // the three bytes that fit.
  EXPECT_EQ(a->pixels[15], 0xA000001Fu) << "write at 61 and -4 and through other tokens changed nothing";
  EXPECT_EQ(a->pixels[0], 0xA0000010u) << "nothing written after the unlock";
  // Pixel 11 still holds 0x11223344, so the 0 means that the unlocked token was refused.
  EXPECT_EQ(s.W(5), 0);
  // Lane 0 from the last source pixel, then wrapped to the first.
  EXPECT_EQ(b->pixels[0], 0x1Fu);
  EXPECT_EQ(b->pixels[1], 0x10u);
  EXPECT_EQ(b->pixels[2], 0u);
  EXPECT_EQ(s.Calls("KuvSpriteLock"), s.Calls("KuvSpriteUnlock")) << "no lock held between commands";
}

TEST(PixelCommands, CompositorTransfersEqualBlendTransferOnCopies) {
  PixelScript s(R"(
    sp_bitblt_ex 1, 0, 0, -4, 2, 2, 0, 0, 0x101, 0xFFFFFFFF
    sp_rot_stretchblt 3, 0, 0, 8, 8, 2, 0, 0, 4, 4, 1, 0xFFFFFFFF, 16384, 0, 0, 0, 255, 255
    sp_bitblt_ex 4, 1, 0, 2, 2, 4, 0, 0, 0, 0xFFFFFFFF
    end
  )");
  std::vector<uint32_t> src(16);
  for (int k = 0; k < 16; ++k) src[k] = (k * 0x01030507u) | 0x40000000u;
  s.Give(1, 4, 4, 0xFF000000u);
  s.Give(2, 4, 4, 0)->pixels = src;
  s.Give(3, 8, 8, 0xFF000000u);
  s.Give(4, 4, 4, 0)->pixels = src;
  s.Step();

  // The expected images come from calling the compositor directly on copies with parameters set by
  // hand, so the test checks how the commands translate their arguments, not the blending itself.
  std::vector<uint32_t> d1(16, 0xFF000000u), d3(64, 0xFF000000u), d4 = src, s4 = src;
  comp::BlendParams b;
  comp::BlendParamsInit(&b);
  b.srcWidth = 4;
  b.srcHeight = 2;
  b.mode = 1;
  b.useSourceAlpha = 0;
  // The script's width of -4 becomes a width of 4 with a horizontal flip, and its 0x101 becomes
  // mode 1 with source alpha off.
  b.flipX = 1;
  b.bilinear = 1;
  comp::BlendTransfer({d1.data(), 4, 4, 4}, {src.data(), 4, 4, 4}, 0, 0, b);
  EXPECT_EQ(s.SpriteOf(1)->pixels, d1);
  std::vector<uint32_t> plain(16, 0xFF000000u);
  b.flipX = 0;
  comp::BlendTransfer({plain.data(), 4, 4, 4}, {src.data(), 4, 4, 4}, 0, 0, b);
  // The unflipped result serves as a control. If the source were symmetric, the match above would
  // not prove the flip.
  EXPECT_NE(s.SpriteOf(1)->pixels, plain) << "mirrored";
  comp::BlendParamsInit(&b);
  b.srcWidth = b.srcHeight = 4;
  b.mode = 1;
  b.bilinear = 1;
  // The script counts 65536 units to a turn, so 16384 is a quarter, pi / 2.
  b.angle = float(16384.0 * 2.0 * M_PI / 65536.0);
  // Stretching 4 pixels to 8 gives a scale of 2, and the pivot is the centre of the 4 x 4 source.
  b.scaleX = b.scaleY = 2.0f;
  b.pivotX = b.pivotY = 2.0f;
  comp::BlendTransfer({d3.data(), 8, 8, 8}, {src.data(), 4, 4, 4}, 0, 0, b);
  EXPECT_EQ(s.SpriteOf(3)->pixels, d3);
  comp::BlendParamsInit(&b);
  b.srcWidth = b.srcHeight = 2;
  b.mode = 0;
  b.bilinear = 1;
  // Source and destination are the same buffer here, as they are for the command on layer 4. The
  // areas overlap by a column, so a separate source copy could give another result.
  comp::BlendTransfer({d4.data(), 4, 4, 4}, {d4.data(), 4, 4, 4}, 1, 0, b);
  EXPECT_EQ(s.SpriteOf(4)->pixels, d4);
  // Two transfers between different layers take two locks each and the same-layer one takes one: 2
  // + 2 + 1.
  EXPECT_EQ(s.Calls("KuvSpriteLock"), 5) << "the same-layer transfer locks once";
}

}  // namespace

namespace {

TEST(PixelCommands, RenderListRecordsItsSlotsAndDrawsIntoTheLayer) {
  PixelScript s(R"(
    sp_render_list_clear 20
    sp_render_list_add 20, 21, 0
    sp_render_list_add 20, 21, 8
    sp_render_list_draw 20, 1
    end
  )");
  // Static because the lambdas below cannot capture and still act as table entries, and cleared
  // because a static keeps its content if the test is repeated.
  static std::vector<std::string> got;
  got.clear();
  s.kuv.table.KuvTargetRenderListClear = [] { got.push_back("KuvTargetRenderListClear"); };
  s.kuv.table.KuvTargetRenderListAdd = [](KuvHandle) { got.push_back("KuvTargetRenderListAdd"); };
  s.kuv.table.KuvTargetRenderListDraw = [] {
    got.push_back("KuvTargetRenderListDraw");
    return 1;
  };
  s.kuv.table.KuvSpriteRenderCopy = [](KuvHandle) {
    got.push_back("KuvSpriteRenderCopy");
    return 1;
  };
  s.Give(20, 4, 4, 0);
  s.Give(21, 4, 4, 0);
  // A leftover operation placed before the script runs, so that its first command has something to
  // remove.
  s.ctx->layers[20].childOps[5].mode = 2;
  s.Step();
  const LayerChildOp* ops = s.ctx->layers[20].childOps;
  EXPECT_EQ(ops[0].mode, kChildListAdd);
  EXPECT_EQ(ops[0].source, 21);
  EXPECT_EQ(ops[1].mode, kChildListDraw);
  // An add stores the layer being added as its source, while a draw stores the layer it belongs
  // to.
  EXPECT_EQ(ops[1].source, 20);
  EXPECT_EQ(ops[5].mode, 0u) << "the clear empties every slot";
  EXPECT_TRUE(s.Traced(0, "no = 8"));
  const std::vector<std::string> want = {"KuvTargetRenderListClear", "KuvTargetRenderListAdd",
                                         "KuvTargetRenderListDraw", "KuvSpriteRenderCopy"};
  // The refused add with slot 8 leaves no call behind, so there is just one add in the list. The
  // copy has to follow the draw, since it takes the drawn result into the layer's sprite.
  EXPECT_EQ(got, want);
}

}  // namespace
