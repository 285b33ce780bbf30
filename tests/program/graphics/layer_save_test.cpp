// Block 14: its bytes pinned against a block built field by field, the
// layers rebuilt from it, and damaged blocks read without overrun.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "program/engine/save/snapshot.h"
#include "program/graphics/data/graphic_data.h"
#include "program/graphics/layer/layer_save.h"
#include "program/graphics/pixel/child_ops.h"
#include "tests/program/graphics/display_fixture.h"
#include "tests/support/le_bytes.h"
#include "tools/graphicdat/graphicdat_writer.h"

namespace {

constexpr uint32_t kNamed = 0x10000000u;

struct SaveScript : DisplayScript {
  SaveScript() : DisplayScript("end\n") {
    kuv.loadable = {{"CHARA.png", {40, 20}}, {"BACK.png", {64, 32}}, {"face_big.png", {16, 16}}};
  }
  // A layer holding a named image of w x h.
  GraphicObject* Named(int layer, const char* name, int w = 40, int h = 20) {
    GraphicObject* o = AdvGraphicAlloc(kSectionLayer, layer);
    o->hSprite = kuv.table.KuvSpriteCreate(kuv.renderList, w, h, 4999 - layer);
    o->lFileNo = kNamed | 2;
    std::strncpy(o->szFileName, name, sizeof o->szFileName - 1);
    AdvLayerAttach(&ctx->layers[layer], o);
    return o;
  }
  std::string Save() {
    std::string bytes;
    host::ByteCursor c = host::ByteCursor::Appender(&bytes);
    AdvGraphicSave(ctx, c);
    return bytes;
  }
  // Reset as a load does (or only the layers), then the block; the
  // cursor's end.
  size_t Load(const std::string& bytes, bool wholeReset = true) {
    if (wholeReset)
      AdvScriptReset(ctx);
    else
      AdvGraphicReset(ctx);
    kuv.traces.clear();
    host::ByteCursor c = host::ByteCursor::Reader(bytes);
    AdvGraphicLoad(ctx, c);
    return c.position();
  }
  bool Traced(const std::string& text) const {
    for (const std::string& t : kuv.TraceTexts(0))
      if (t == text) return true;
    return false;
  }
};

void PutSlot(std::string& b, const LayerChildOp& op) {
  Put32(b, op.mode);
  Put32(b, uint32_t(op.source));
  for (int32_t p : op.params) Put32(b, uint32_t(p));
  b.append(op.name, 32);
  Put32(b, uint32_t(op.extra));
  Put32(b, op.reserved);
}

void PutEmptyLayers(std::string& b, int count) {
  for (int i = 0; i < count; ++i) Put32(b, 0);
}

// A layer 3 as a script leaves it: a named image with a transform, a shake,
// two texts (one too long to store), three slots (a copy, a child link, a
// fill) and a face slot on it.
struct Scene {
  GraphicObject* o;
  LayerChildOp slots[8]{};
};
Scene BuildScene(SaveScript& s) {
  Scene scene{};
  scene.o = s.Named(3, "CHARA");
  scene.o->s.pos[0] = 120;
  scene.o->s.pos[1] = -8;
  scene.o->s.scale[0] = 1.5f;
  scene.o->info.flags = 0;
  LayerRecord& r = s.ctx->layers[3];
  r.flags = kLayerChildren | kLayerShake | (1u << 2);
  r.value = 77;
  r.shakeMode = 1;
  r.shakeAmplitude = 8;
  r.shakeDuration = -1;
  r.shakeStart = 500;
  scene.slots[0].mode = kChildCopy;
  scene.slots[0].source = 4;
  scene.slots[0].params[0] = 1;
  scene.slots[1].mode = kChildLinkBit;
  scene.slots[1].source = 70;
  scene.slots[2].mode = kChildBoxFill;
  scene.slots[2].source = -1;
  std::strcpy(scene.slots[2].name, "MASK");
  scene.slots[2].extra = 9;
  std::memcpy(r.childOps, scene.slots, sizeof r.childOps);
  LayerTextEntry hello{1, 2, 3, 24, int32_t(0xFFFFFFFF), 0x11, 5, 6, "hello"};
  LayerTextEntry longer{1, 0, 0, 20, 0, 0, 0, 0, ""};
  std::memset(longer.text, 'x', sizeof longer.text);  // 261 bytes, no end
  AdvLayerTexts(&r) = {hello, longer};
  s.ctx->faces[0] = {3, -134, 10, -1};
  return scene;
}

TEST(LayerSaveBlock, IsPinnedFieldByField) {
  SaveScript s;
  Scene scene = BuildScene(s);
  // A clear transition and an object without a sprite store the empty word.
  GraphicObject* clearing = s.Named(5, "BACK");
  s.ctx->layers[5].transitionMode = 1;
  (void)clearing;
  GraphicObject* bare = AdvGraphicAlloc(kSectionLayer, 6);
  bare->lFileNo = kNamed;
  AdvLayerAttach(&s.ctx->layers[6], bare);
  s.Named(70, "BACK");  // layers from 64 on are not stored

  std::string want;
  for (int i = 0; i < 8; ++i) {
    const FaceSlot& f = s.ctx->faces[i];
    for (int32_t w : {f.layer, f.priorityOffset, f.x, f.y}) Put32(want, uint32_t(w));
  }
  PutEmptyLayers(want, 3);
  Put32(want, kNamed | 2);
  SpriteInfo info{};
  s.kuv.table.KuvSpriteGetInfo(scene.o->hSprite, &info);
  want.append(reinterpret_cast<const char*>(&info), sizeof info);
  want.append(reinterpret_cast<const char*>(&scene.o->s), 152);
  want.append(reinterpret_cast<const char*>(&scene.o->info), 132);
  for (uint32_t w : {0u, kLayerChildren | kLayerShake | 4u, 77u, 1u, 8u, 0xFFFFFFFFu, 500u, 0u}) Put32(want, w);
  for (const LayerChildOp& op : scene.slots) PutSlot(want, op);
  Put32(want, 2);
  for (uint32_t w : {1u, 2u, 3u, 24u, 0xFFFFFFFFu, 0x11u, 5u, 6u}) Put32(want, w);
  Put32(want, 5);
  want += "hello";
  for (uint32_t w : {1u, 0u, 0u, 20u, 0u, 0u, 0u, 0u}) Put32(want, w);
  Put32(want, 0);  // too long: stored without its bytes
  want += std::string("CHARA") + std::string(27, '\0');
  PutEmptyLayers(want, 60);
  ASSERT_EQ(want.size(), 128u + 63u * 4u + 4u + kLayerPieceBytes + 4u + 2u * 36u + 5u + 32u);

  const std::string got = s.Save();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "byte " << i;
  EXPECT_TRUE(s.Traced("error write layerEx over string count=261"));
}

TEST(LayerSaveBlock, LoadRebuildsTheLayerItsTextsShakeAndFaces) {
  SaveScript s;
  BuildScene(s);
  const std::string bytes = s.Save();
  s.kuv.now = 9000;
  static std::vector<int> options;
  options.clear();
  s.kuv.table.KuvSpriteSetOption = [](KuvHandle, int option) {
    options.push_back(option);
    return 1;
  };
  EXPECT_EQ(s.Load(bytes), bytes.size());
  EXPECT_EQ(options, std::vector<int>{2}) << "filter 2 again";

  GraphicObject* o = s.Object(3);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->lFileNo, kNamed | 2);
  EXPECT_STREQ(o->szFileName, "CHARA");
  EXPECT_EQ(o->s.pos[0], 120);
  EXPECT_FLOAT_EQ(o->s.scale[0], 1.5f);
  FakeKuv::Sprite* sprite = s.kuv.SpriteOf(o->hSprite);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->name, "CHARA.png");
  const LayerRecord& r = s.ctx->layers[3];
  EXPECT_EQ(r.value, 77);
  EXPECT_EQ(r.childOps[1].source, 70);
  EXPECT_STREQ(r.childOps[2].name, "MASK");
  EXPECT_EQ(r.shakeStart, 9000u) << "an endless shake restarts its clock";
  ASSERT_EQ(AdvLayerTexts(&s.ctx->layers[3]).size(), 1u) << "the text stored empty is gone";
  EXPECT_NE(std::find(sprite->ops.begin(), sprite->ops.end(), "CreateTextEx hello 5 6"), sprite->ops.end());
  EXPECT_EQ(s.ctx->faces[0].layer, 3);
  EXPECT_EQ(s.ctx->faces[0].priorityOffset, -134);
  EXPECT_EQ(sprite->ops.back(), "ViewCtrl 0") << "a face image stays hidden";

  // The endless shake runs on.
  for (int f = 0; f < 3; ++f) {
    s.kuv.now += 16;
    AdvGraphicUpdate(s.ctx);
  }
  EXPECT_TRUE(s.ctx->layers[3].flags & kLayerShake);
}

TEST(LayerSaveBlock, RestoresFollowGraphicDatTransitionsAndReplaySlots) {
  SaveScript s;
  // Layer 1 names an image that graphic.dat now sends elsewhere.
  s.Named(1, "FACE");
  // Layer 2 in a change transition: stored with the new image.
  GraphicObject* changing = s.Named(2, "BACK", 64, 32);
  s.ctx->layers[2].transitionMode = 2;
  s.ctx->layers[2].transitionSource = s.kuv.table.KuvSpriteCreate(s.kuv.renderList, 8, 8, 0);
  (void)changing;
  // A copy into 11 from 10 replays; one into 10 from 11 finds 11 not back yet.
  s.Named(10, "CHARA");
  s.Named(11, "CHARA");
  s.ctx->layers[11].flags = kLayerChildren;
  s.ctx->layers[11].childOps[0] = {kChildCopy, 10, {7}, {}, 0, 0};
  s.ctx->layers[10].flags = kLayerChildren;
  s.ctx->layers[10].childOps[0] = {kChildCopy, 11, {8}, {}, 0, 0};
  const std::string bytes = s.Save();

  std::string table, error;
  ASSERT_TRUE(graphicdat::Build("FACE 0x2000 face_big - 0 3 0 0 100 0 0 0\n", false, &table, &error)) << error;
  std::ofstream(s.folder.path() + "/graphic.dat", std::ios::binary) << table;
  ASSERT_EQ(AdvGraphicInfoLoad(), 1);
  static std::vector<int> copies;
  copies.clear();
  s.kuv.table.KuvCopySpriteToSpriteRGB = [](KuvHandle, int x, int, KuvHandle, int, int, int, int) {
    copies.push_back(x);
    return 1;
  };
  s.Load(bytes);
  ASSERT_NE(s.SpriteOf(1), nullptr);
  EXPECT_EQ(s.SpriteOf(1)->name, "face_big.png");
  EXPECT_EQ(s.Object(1)->info.flags, 0x2000u);
  EXPECT_NE(std::find(s.SpriteOf(1)->ops.begin(), s.SpriteOf(1)->ops.end(), "SetRenderMode 4"),
            s.SpriteOf(1)->ops.end());
  ASSERT_NE(s.SpriteOf(2), nullptr);
  EXPECT_EQ(s.SpriteOf(2)->name, "BACK.png");
  EXPECT_EQ(s.ctx->layers[2].transitionMode, 0);
  EXPECT_EQ(copies, std::vector<int>{7});
  AdvGraphicInfoFree();
}

TEST(LayerSaveBlock, AClearTransitionAndAMissingRecordComeBackEmpty) {
  SaveScript s;
  s.Named(4, "BACK");
  s.ctx->layers[4].transitionMode = 1;
  GraphicObject* numbered = s.Named(7, "BACK");
  numbered->lFileNo = 5000;  // File.dat holds no such record
  const std::string bytes = s.Save();
  s.Load(bytes);
  EXPECT_EQ(s.Object(4), nullptr);
  EXPECT_EQ(s.Object(7), nullptr);
}

// The load's last steps: a movie layer plays again with its loop word, a
// layer of an .ani player starts that player, a plain layer does neither.
TEST(LayerSaveBlock, AMovieLayerPlaysAgainAndAnAniLayerStartsItsPlayer) {
  SaveScript s;
  s.Named(2, "BACK");
  s.ctx->layers[2].flags |= kLayerMovie;
  s.ctx->layers[2].movieLoop = 1;
  s.Named(5, "CHARA")->dwAnimeNo = 7;
  s.Named(6, "BACK");
  const std::string bytes = s.Save();
  static std::vector<std::string> calls;
  calls.clear();
  s.kuv.table.KuvMSpritePlay = [](KuvHandle, int loop) {
    calls.push_back("play " + std::to_string(loop));
    return 1;
  };
  AdvGraphicLater().animStart = [](int32_t player) { calls.push_back("ani " + std::to_string(player)); };
  EXPECT_EQ(s.Load(bytes, false), bytes.size());
  EXPECT_EQ(calls, (std::vector<std::string>{"play 1", "ani 7"}));
  ASSERT_NE(s.Object(5), nullptr);
  EXPECT_EQ(s.Object(5)->dwAnimeNo, 7);
  EXPECT_EQ(s.ctx->layers[2].movieLoop, 1);
  AdvGraphicLaterReset();
}

// The stored scene with one word replaced.
std::string Patched(std::string bytes, size_t at, uint32_t value) {
  host::StoreLe32(bytes.data() + at, value);
  return bytes;
}

TEST(LayerSaveBlock, DamagedBlocksRestoreWithoutOverrun) {
  SaveScript s;
  BuildScene(s);
  s.Named(9, "BACK");
  const std::string good = s.Save();
  const size_t layer3 = 128 + 3 * 4;
  const size_t words = layer3 + 4 + 372 + 152 + 132;
  const size_t slots = words + 32;
  const size_t texts = slots + 640;
  const size_t firstLength = texts + 4 + 32;
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string longText = good;
  std::string length300;
  Put32(length300, 300);
  longText.replace(firstLength, 4 + 5, length300 + std::string(300, 'y'));
  const Case cases[] = {
      {"text length 300", longText},
      {"text count 2^31", Patched(good, texts, 0x80000000u)},
      {"slot source 999", Patched(good, slots + 4, 999)},
      {"mode 99", Patched(good, slots, 99)},
      {"animation number 200", Patched(good, words, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t end = s.Load(c.bytes);
    EXPECT_LE(end, c.bytes.size());
    host::ByteCursor check = host::ByteCursor::Reader(c.bytes);
    const bool ok = AdvGraphicCheck(s.ctx, check);
    if (ok) {
      EXPECT_EQ(check.position(), end) << "the check passes over what the load reads";
    }
  }
  // A long text is passed over whole: the layer and the one after come back.
  s.Load(cases[0].bytes);
  EXPECT_TRUE(s.Traced("error layerEx over string count=300"));
  EXPECT_NE(s.Object(3), nullptr);
  EXPECT_NE(s.Object(9), nullptr);
  // An animation number past the players is none.
  s.Load(cases[4].bytes);
  EXPECT_TRUE(s.Traced("*** ERROR load layer=3 dwAnimeNo=200 / lFileNo=268435458 / szFileName=CHARA"));
  ASSERT_NE(s.Object(3), nullptr);
  EXPECT_EQ(s.Object(3)->dwAnimeNo, 0);
  // A shake of amplitude 0 shakes by at most 1 instead of dividing by 0.
  s.Load(Patched(good, words + 16, 0));
  ASSERT_NE(s.Object(3), nullptr);
  EXPECT_EQ(s.ctx->layers[3].shakeAmplitude, 1);
  AdvGraphicUpdate(s.ctx);
  // A count past the bytes ends the block: nothing half-built.
  s.Load(cases[1].bytes);
  EXPECT_EQ(s.Object(3), nullptr);
  EXPECT_EQ(s.Object(9), nullptr);
  // Cut at every byte.
  for (size_t n = 0; n < good.size(); n += (n < texts + 120 ? 1 : 37)) {
    const std::string cut = good.substr(0, n);
    ASSERT_LE(s.Load(cut, false), n);
    host::ByteCursor check = host::ByteCursor::Reader(cut);
    EXPECT_FALSE(AdvGraphicCheck(s.ctx, check)) << n;
  }
}

TEST(LayerSaveBlock, IsRegisteredAsBlock14) {
  SaveScript s;
  s.Named(0, "CHARA");
  SaveState& save = s.ctx->save;
  std::vector<uint8_t> buffer(kSaveBufferBytes);
  save.buffer1 = buffer.data();
  save.position = 0;
  AdvSnapshotCapture(s.ctx);
  const uint32_t length = save.position;
  EXPECT_TRUE(AdvSnapshotCheck(s.ctx, buffer.data(), length));
  AdvScriptReset(s.ctx);
  save.lengthMark = length;
  save.position = 0;
  AdvSnapshotRestore(s.ctx);
  EXPECT_EQ(save.position, length);
  ASSERT_NE(s.Object(0), nullptr);
  EXPECT_STREQ(s.Object(0)->szFileName, "CHARA");
  save.buffer1 = nullptr;
}

}  // namespace
