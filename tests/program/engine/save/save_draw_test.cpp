// The commands that draw a save file's information into a layer, and the
// thumbnail taken from an image file, over recording layer hooks.
#include <vector>

#include "program/engine/vm/command_table.h"

#include "tests/program/engine/save/save_fixture.h"

namespace {

// Runs the commands that draw a save's thumbnail, texts, date and time, with the layer, sprite and
// font calls replaced by lambdas that record into one log. The lambdas capture nothing, so the log
// has to be a global, and InstallDrawHooks empties it for each test. It needs the task's fake
// platform, so it is called after SaveTask is built and before the first frame. The sprite handles
// decide which of the log's pixel buffers a lock returns.
constexpr KuvHandle kLayerSprite = 0x30003, kNewSprite = 0x40004, kImageSprite = 0x50005;

struct DrawLog {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(40 * 20 + 1, 0);  // the layer sprite, a guard word after
  std::vector<uint32_t> image = std::vector<uint32_t>(64 * 36, 0xABCDEF01);
  // As large as the 32 by 18 thumbnail, so the whole picture fits.
  std::vector<uint32_t> fresh = std::vector<uint32_t>(32 * 18, 0);  // a new object's sprite
  std::vector<std::pair<uint32_t, int32_t>> requests;
  std::vector<std::vector<int>> created;  // layer, sprite, x, y, second
  std::vector<int> prioritiesAsked;
  std::vector<int> fontSizes;
  std::vector<int> thumbnailFrom;  // w, h, sw, sh
  KuvHandle imageSprite = kImageSprite;
};
DrawLog g_draw;

void InstallDrawHooks(FakeKuv& kuv) {
  g_draw = DrawLog{};
  EngineHooks& h = AdvEngineHooks();
  // Layer 3 alone has a sprite to draw into. The 0 for other layers sends a command down the path
  // that creates a new object.
  h.layer.objectSprite = [](GameContext*, int32_t layer) { return layer == 3 ? kLayerSprite : KuvHandle(0); };
  h.layer.priorityBase = [](GameContext*, int32_t) { return 100; };
  h.layer.objectCreate = [](GameContext*, int32_t layer, KuvHandle sprite, int32_t x, int32_t y, int second) {
    g_draw.created.push_back({layer, int(sprite), x, y, second});
    return 1;
  };
  h.display.requestPush = [](GameContext*, uint32_t code, int32_t layer) { g_draw.requests.push_back({code, layer}); };
  h.graphic.spriteLoad = [](GameContext*, const char*, int, int) { return g_draw.imageSprite; };
  kuv.table.KuvSpriteCreate = [](KuvHandle, int, int, int priority) {
    g_draw.prioritiesAsked.push_back(priority);
    return kNewSprite;
  };
  kuv.table.KuvSpriteCreateText = [](KuvHandle, const char*, int priority, uint32_t) {
    g_draw.prioritiesAsked.push_back(priority);
    return kNewSprite;
  };
  // Pitch is given in pixels here, matching the widths of the buffers. Handles other than the
  // image and the new sprite fall through to the 40 by 20 layer sprite.
  kuv.table.KuvSpriteLock = [](KuvHandle sprite, int* pitch, int* rows) -> uint32_t* {
    if (sprite == kImageSprite) {
      *pitch = 64;
      *rows = 36;
      return g_draw.image.data();
    }
    if (sprite == kNewSprite) {
      *pitch = 32;
      *rows = 18;
      return g_draw.fresh.data();
    }
    *pitch = 40;
    *rows = 20;
    return g_draw.pixels.data();
  };
  // The size in use before a command draws, and so the one expected back afterwards.
  kuv.table.KuvFontGetFontSize = [] { return 18; };
  kuv.table.KuvFontSetFontSize = [](int size) { g_draw.fontSizes.push_back(size); };
  kuv.table.KuvThumbnailCreateEx = [](uint32_t*, int w, int h, const uint32_t*, int sw, int sh) {
    g_draw.thumbnailFrom = {w, h, sw, sh};
    return 1;
  };
}

TEST(SaveDraw, TheThumbnailGoesIntoTheLayersSpriteCutAtItsEdgesOrIntoANewObject) {
  SaveTask t(R"(
    save_point 0
    save 1, 0
    thumbnail_set 3, 1, 10, 2
    thumbnail_set 4, 1, 5, 6
    thumbnail_set 128, 1, 0, 0
    thumbnail_set -1, 1, 0, 0
    thumbnail_set 3, 7, 0, 0
    wait_yield
  )");
  InstallDrawHooks(t.kuv);
  t.Frame();
  const std::vector<uint32_t>& px = g_draw.pixels;
  // Pixels are found at row * 40 + column. The thumbnail is placed at column 10, row 2: its 18
  // rows end exactly at row 19, while its 32 columns would reach column 41 and are cut after 39.
  EXPECT_EQ(px[2 * 40 + 10], 0x11223344u);
  EXPECT_EQ(px[19 * 40 + 39], 0x11223344u) << "the last row and column that fit";
  EXPECT_EQ(px[1 * 40 + 10], 0u);
  EXPECT_EQ(px[2 * 40 + 9], 0u);
  EXPECT_EQ(px[40 * 20], 0u) << "nothing past the sprite";
  EXPECT_EQ(g_draw.fresh[0], 0x11223344u) << "a new object gets the thumbnail at its top-left corner";
  // Asked once, for layer 4: the hook's base of 100 plus 4866. Layer 3 needs no new sprite.
  EXPECT_EQ(g_draw.prioritiesAsked, (std::vector<int>{100 + 4866}));
  ASSERT_EQ(g_draw.created.size(), 1u);
  EXPECT_EQ(g_draw.created[0], (std::vector<int>{4, int(kNewSprite), 5, 6, 0}));
  // Layers 128 and -1 are out of range and slot 7 has no file, so those three commands push no
  // request.
  EXPECT_EQ(g_draw.requests, (std::vector<std::pair<uint32_t, int32_t>>{{uint32_t(CMD_thumbnail_set), 3}, {uint32_t(CMD_thumbnail_set), 4}}));
}

TEST(SaveDraw, TextsAreDrawnInTheSaveFontWhichIsPutBackAfter) {
  SaveTask t(R"(
    save_set_font_size 30
    save_set_text "hello"
    save_set_title "title"
    save_point 0
    save 1, 0
    get_save_text 4, 1, 1, 2
    save_get_title 3, 1, 0, 0
    save_draw_date 5, 1, 0, 0, 1
    save_draw_time 200, 1, 0, 0, 1
    get_save_text 4, 2, 0, 0
    wait_yield
  )");
  InstallDrawHooks(t.kuv);
  t.Frame();
  // Three commands draw, and each sets 30 and then puts 18 back. The time on layer 200 and the
  // text of the missing slot 2 never touch the font.
  EXPECT_EQ(g_draw.fontSizes, (std::vector<int>{30, 18, 30, 18, 30, 18}));
  // The text and the date create objects on layers 4 and 5; the title goes to layer 3, which
  // already has a sprite.
  ASSERT_EQ(g_draw.created.size(), 2u);
  EXPECT_EQ(g_draw.created[0], (std::vector<int>{4, int(kNewSprite), 1, 2, 0}));
  EXPECT_EQ(g_draw.created[1][0], 5);
  EXPECT_EQ(g_draw.requests, (std::vector<std::pair<uint32_t, int32_t>>{
                                 {uint32_t(CMD_get_save_text), 4}, {uint32_t(CMD_save_get_title), 3}, {uint32_t(CMD_save_draw_date), 5}}));
  EXPECT_TRUE(t.Traced(10, "open error SaveFileNo(2)"));
  EXPECT_TRUE(t.Traced(10, "No SaveData. Therefore disregards"));
}

TEST(SaveDraw, AThumbnailFromAnImageIsKeptUntilTheScreenIsAskedForAgain) {
  SaveTask t("load_thumbnail file(CG01)\nwait_yield\nload_thumbnail file(CG02)\nwait_yield\n"
             "load_thumbnail none\nwait_yield\n");
  InstallDrawHooks(t.kuv);
  t.Frame();
  EXPECT_EQ(t.save().screenThumbnail, 0);
  // The 64 by 36 image is scaled down to the 32 by 18 thumbnail.
  EXPECT_EQ(g_draw.thumbnailFrom, (std::vector<int>{32, 18, 64, 36}));
  // A pattern other than zero, so the zero read after the failed load proves that the thumbnail
  // was cleared.
  std::memset(t.save().thumbPixels, 0x5A, kThumbBytes);
  g_draw.imageSprite = 0;  // the image does not load: the thumbnail is cleared
  t.Frame();
  EXPECT_EQ(host::LoadLe32(t.save().thumbPixels), 0u);
  t.Frame();
  // load_thumbnail none makes the screen the source again.
  EXPECT_EQ(t.save().screenThumbnail, 1);
}

}  // namespace
