// Graphic objects: layouts, ids, the pool, the transform push, following and
// the velocity fold.
#include <cstring>

#include "program/engine/system/system_files.h"
#include "tests/program/graphics/graphics_fixture.h"

namespace {

// Appends the raw bytes of v in host order, so the type of the argument sets the width. Callers
// cast to int32_t where four bytes are wanted, and the int16_t and float loops rely on the type of
// their loop variable.
template <typename T>
void Put(std::string& bytes, const T& v) {
  bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
}

TEST(GraphicLayout, TheSavedPartIsWrittenInTheTablesOrder) {
  EXPECT_EQ(sizeof(GraphicInfo), 132u);
  EXPECT_EQ(sizeof(LayerChildOp), 80u);
  // Value initialisation zeroes the whole record. The comparison at the end covers raw bytes, so
  // the last four bytes, which no assignment below touches, have to start as 0.
  GraphicSaved s{};
  // The eight arrays get number ranges that do not overlap (1-3, 11-13, up to 71.5-73.5), so two
  // arrays swapped in the layout would change the bytes.
  for (int k = 0; k < 3; ++k) {
    s.pos[k] = 1 + k;
    s.keptPos[k] = 11 + k;
    s.rot[k] = 21 + k;
    s.keptRot[k] = 31 + k;
    s.fpos[k] = 41.5f + k;
    s.keptFpos[k] = 51.5f + k;
    s.frot[k] = 61.5f + k;
    s.keptFrot[k] = 71.5f + k;
  }
  s.rectOn = 1;
  s.rect = KuvRect{2, 3, 4, 5};
  s.scale[0] = 0.5f;
  s.scale[1] = 2.0f;
  s.keptScale[0] = 0.25f;
  s.keptScale[1] = -1.0f;
  const uint8_t bgra[4] = {10, 20, 30, 40};
  std::memcpy(s.colour, bgra, 4);
  s.keptColour = ColourOffset{-1, 2, -3, 4};
  s.aspectType = 3;

  std::string want;
  for (int k = 0; k < 3; ++k) Put(want, int32_t(1 + k));
  for (int k = 0; k < 3; ++k) Put(want, int32_t(11 + k));
  for (int k = 0; k < 3; ++k) Put(want, int32_t(21 + k));
  for (int k = 0; k < 3; ++k) Put(want, int32_t(31 + k));
  for (int32_t v : {1, 2, 3, 4, 5}) Put(want, v);
  for (float v : {0.5f, 2.0f, 0.25f, -1.0f}) Put(want, v);
  want.append(reinterpret_cast<const char*>(bgra), 4);
  for (int16_t v : {-1, 2, -3, 4}) Put(want, v);  // A, R, G, B
  Put(want, int32_t(3));
  for (float base : {41.5f, 51.5f, 61.5f, 71.5f})
    for (int k = 0; k < 3; ++k) Put(want, base + float(k));
  Put(want, int32_t(0));
  // 12 ints, 5 rect ints and 4 scale floats make 84 bytes; colour 4, colour offsets 8 and aspect
  // type 4 bring it to 100; 12 floats and a final int give 152. This guards the expected string
  // itself before it is compared.
  ASSERT_EQ(want.size(), 152u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s), sizeof s), want);
}

using GraphicIds = GraphicsTest;

TEST_F(GraphicIds, KindsDecodeToPoolIndicesAndBadOnesAreTraced) {
  // The top byte selects the range: 1 gives indices 0-15, 0 gives 16-143, 2 gives 144-2191. With
  // top byte 2 the next byte picks a block of 128: 0x2F0007F is 144 + 15 * 128 + 127 = 2191. With
  // top byte 0 that byte is ignored, so 0xFF0005 is 16 + 5 = 21.
  const struct {
    uint32_t id;
    int index;
  } cases[] = {{0x7F, 143},    {0x0, 16},  {0x100000F, 15}, {0x2F0007F, 2191}, {0x2000000, 144},
               {0xFF0005, 21}, {0x80, -1}, {0x3000005, -1}, {0x1000010, -1},   {0x2000080, -1}};
  for (const auto& c : cases) {
    // Traces pile up across calls. Clearing them for each id lets the check below demand exactly
    // one line for a refused id and none for an accepted one.
    kuv.traces.clear();
    EXPECT_EQ(AdvGraphicIndex(c.id), c.index) << std::hex << c.id;
    char line[64];
    std::snprintf(line, sizeof line, "fail original image no : 0x%08X", c.id);
    EXPECT_EQ(kuv.TraceTexts(0), c.index < 0 ? std::vector<std::string>{line} : std::vector<std::string>{})
        << std::hex << c.id;
  }
  EXPECT_EQ(AdvGraphicButtonId(16, 0), -1);
  EXPECT_EQ(AdvGraphicButtonId(0, 128), -1);
  // The largest accepted pair, 15 and 127, has to come back as the last pool index, which ties the
  // id builder to the decoder.
  EXPECT_EQ(AdvGraphicIndex(uint32_t(AdvGraphicButtonId(15, 127))), 2191);
  EXPECT_EQ(AdvGraphicGetObject(-1), nullptr);
}

TEST_F(GraphicIds, AllocationOutOfRangeGivesNullAndTheLiveListStaysNewestFirst) {
  EXPECT_EQ(AdvGraphicAlloc(0, 16), nullptr);
  EXPECT_EQ(AdvGraphicAlloc(1, 128), nullptr);
  EXPECT_EQ(AdvGraphicAlloc(3, 0), nullptr);
  EXPECT_EQ(AdvGraphicAlloc(2, -1), nullptr);
  // The four refused calls must not have linked anything.
  EXPECT_EQ(AdvGraphicFirst(), nullptr);
  GraphicObject* last = AdvGraphicAlloc(2, 16 * 128 - 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->index, 2191);
  GraphicObject* a = AdvGraphicAlloc(0, 3);
  GraphicObject* b = AdvGraphicAlloc(1, 0);
  // The allocator's first argument is not the top byte of an id: Alloc(1, 0) is index 16, the one
  // that id 0x0 decodes to.
  EXPECT_EQ(b->index, 16);
  // A new object starts at scale 1 and full alpha rather than all zeros, which would draw nothing.
  EXPECT_EQ(b->s.scale[0], 1.0f);
  EXPECT_EQ(b->s.colour[3], 255);
  EXPECT_EQ(AdvGraphicFirst(), b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(a->next, last);
  // Unlinking the head and the middle keeps the list whole.
  AdvGraphicRelease(b);
  EXPECT_EQ(AdvGraphicFirst(), a);
  AdvGraphicRelease(last);
  // The object named last was linked first, so it is the tail here, and its release has to clear
  // the link that a held to it.
  EXPECT_EQ(a->next, nullptr);
  // An object allocated again is not linked twice.
  AdvGraphicAlloc(0, 3);
  // Pushing an object that is already linked would make a->next point to a itself, and a walk of
  // the list would not end.
  EXPECT_EQ(AdvGraphicFirst(), a);
  EXPECT_EQ(a->next, nullptr);
}

using GraphicApply = GraphicsTest;

TEST_F(GraphicApply, CallsInOrderWithRotationByDeviceAspectAndRectBySwitch) {
  GraphicObject* o = Layer(0);
  o->s.pos[0] = 10;
  o->s.rot[2] = 90;
  o->s.frot[2] = 45.5f;
  AdvGraphicApply(o);
  // The 45.5 in frot does not show up: without the 3D device the integer rotation is pushed.
  EXPECT_EQ(Ops(o),
            (std::vector<std::string>{"SetPos 10 0 0", "SetRotateEx 0 0 90", "SetScale 1 1", "SetColor FFFFFFFF"}));
  Ops(o).clear();
  AdvGameStateOf(ctx)->system.words[kSysDisplaySwitch] = 1;
  o->s.aspectType = 2;
  o->s.rectOn = 1;
  o->s.rect = KuvRect{1, 2, 3, 4};
  o->frame.actionRect[2] = 10;
  AdvGraphicModuleInit(ctx, true);  // the 3D device: float rotation
  o = Layer(0);
  o->s.aspectType = 2;
  o->s.rectOn = 1;
  o->s.rect = KuvRect{1, 2, 3, 4};
  o->frame.actionRect[2] = 10;
  o->s.frot[2] = 45.5f;
  AdvGraphicApply(o);
  // SetPos 0 0 0 shows that the earlier position of 10 is gone after the module init. The aspect
  // conversion comes between position and rotation, and the action offset widens the rect from 3
  // to 3 + 10 = 13.
  EXPECT_EQ(Ops(o), (std::vector<std::string>{"SetPos 0 0 0", "ConvertAspectPosition 2", "SetRotateExFloat 0 0 45.5",
                                              "SetScale 1 1", "SetColor FFFFFFFF", "SetRect 1 2 13 4"}));
}

TEST_F(GraphicApply, SumsOfEveryChannelWithClampedColoursAndShakeOnlyOnXY) {
  GraphicObject* o = Layer(0);
  // At rest the base is pushed as it is.
  o->s.pos[0] = 5;
  o->s.pos[1] = 6;
  o->s.pos[2] = 7;
  AdvGraphicApply(o);
  EXPECT_EQ(Ops(o)[0], "SetPos 5 6 7");

  // Each position channel gets a value of its own, so one left out or added twice changes the
  // total of 20, or 120 with the shake.
  o->s.keptPos[0] = 1;
  o->frame.actionPos[0] = 2;
  o->frame.stepPos[0] = 3;
  o->velocity.pos[0] = 4;
  o->ani.pos[0] = 5;
  o->frame.shake[0] = 100;
  o->frame.shake[1] = -50;
  // Scale offsets are added to the base of 1, not multiplied: 1 + 0.5 = 1.5 and 1 - 0.25 = 0.75.
  o->s.keptScale[0] = 0.5f;
  o->ani.scale[1] = -0.25f;
  o->s.keptColour.r = 10;          // 255 + 10 stays 255
  o->frame.actionColour.g = -300;  // 255 - 300 gives 0
  o->velocity.colour.a = -55;
  o->ani.colour.b = -5;
  EXPECT_EQ(AdvGraphicPosX(o), 5 + 1 + 2 + 3 + 4 + 5 + 100);
  EXPECT_EQ(AdvGraphicPosY(o), 6 - 50);
  EXPECT_EQ(AdvGraphicPosZ(o), 7);
  int32_t x = 0, y = 0;
  // This getter takes a pool index instead of an object; layer 0 sits at 16.
  AdvGraphicPosNoShakeAt(16, &x, &y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 6);
  // Packed as A, R, G, B: 255 - 55 = 0xC8, 255 clamped = 0xFF, 0 clamped = 0x00, 255 - 5 = 0xFA.
  EXPECT_EQ(AdvGraphicColour(o), 0xC8FF00FAu);
  Ops(o).clear();
  AdvGraphicApply(o);
  EXPECT_EQ(Ops(o), (std::vector<std::string>{"SetPos 120 -44 7", "SetRotateEx 0 0 0", "SetScale 1.5 0.75",
                                              "SetColor C8FF00FA"}));
  // A colour offset far out of the 16-bit range does not wrap to the opposite colour.
  o->s.keptColour.a = 32767;
  o->frame.stepColour.a = 32767;
  // With the velocity of -55 still set the sum is 255 - 55 + 32767 + 32767 = 65734, so it has to
  // be added in a wider type and clamped afterwards.
  EXPECT_EQ(AdvGraphicColourA(o), 255);
  // The frame step zeroes action, step and shake; velocity and .ani stay.
  AdvGraphicClearFrameChannels();
  EXPECT_EQ(AdvGraphicPosX(o), 5 + 1 + 4 + 5);
  EXPECT_EQ(AdvGraphicPosY(o), 6);
}

TEST_F(GraphicApply, FollowingTakesTheParentsSumsAndScalesAboutItsCentre) {
  GraphicObject* parent = Layer(3, 200, 100);
  GraphicObject* child = Layer(70, 100, 50);
  parent->s.pos[0] = 300;
  parent->s.pos[1] = 40;
  parent->frame.shake[0] = 9;  // shake is not followed
  parent->s.rot[2] = 15;
  parent->s.keptColour.r = -100;
  parent->s.aspectType = 4;
  AdvGraphicFollowParent(child, parent);
  EXPECT_EQ(child->s.pos[0], 300 + 50 - 50);  // d = 50 at scale 1: no move
  EXPECT_EQ(AdvGraphicPosX(child), 300 + 0) << "a child without offsets sits at the parent's position";
  EXPECT_EQ(child->s.pos[1], 40);
  EXPECT_EQ(child->s.rot[2], 15);
  // The parent's sum 255 - 100 goes into the child's base colour, whose bytes are B, G, R, A, so
  // red is at index 2.
  EXPECT_EQ(child->s.colour[2], 155);
  EXPECT_EQ(child->s.aspectType, 4);

  parent->s.scale[0] = 0.5f;
  parent->s.scale[1] = 0.5f;
  AdvGraphicFollowParent(child, parent);
  // d = (300 + 100) - (300 + 50) = 50; 50 - trunc(25) = 25 to the right.
  EXPECT_EQ(child->s.pos[0], 325);
  EXPECT_EQ(child->s.scale[0], 0.5f);
  // The float position holds just the shift of 25, as the parent's fpos is not set here; the 300
  // is in the integer position.
  EXPECT_FLOAT_EQ(child->s.fpos[0], 25.0f);
}

TEST_F(GraphicApply, TheVelocityFoldKeepsThePushedTransform) {
  GraphicObject* o = Layer(1);
  o->s.rectOn = 1;
  o->velocity.pos[0] = 7;
  o->velocity.pos[2] = -3;
  o->velocity.rot[1] = 12;
  o->velocity.rect[3] = 8;
  o->velocity.scale[0] = 0.5f;
  // Before the fold this sum clamps to 0, and the folded base has to give 0 as well.
  o->velocity.colour.g = -300;
  o->velocity.fpos[1] = 2.5f;
  o->velocity.frot[0] = 1.5f;
  AdvGraphicApply(o);
  std::vector<std::string> before = Ops(o);
  // These two are read through their getters because the integer push does not log float channels.
  const float fy = AdvGraphicFPosY(o), frx = AdvGraphicFRotX(o);
  Ops(o).clear();
  AdvGraphicVelocityFold();
  const TransformChannel zero{};
  // The fold has to add the velocity to the lasting part and also zero it. Zeroing alone would
  // drop the 7 from the position, and adding alone would push it twice.
  EXPECT_EQ(std::memcmp(&o->velocity, &zero, sizeof zero), 0);
  AdvGraphicApply(o);
  EXPECT_EQ(Ops(o), before);
  EXPECT_EQ(AdvGraphicFPosY(o), fy);
  EXPECT_EQ(AdvGraphicFRotX(o), frx);
}

TEST_F(GraphicApply, ClearQueuesTheReleaseAndReleaseFreesNow) {
  GraphicObject* a = Layer(0);
  // The handle is copied first because the clear sets hSprite to 0, and the test still has to look
  // the sprite up.
  const KuvHandle sprite = a->hSprite;
  // 129 is one above the accepted range, so the trace below proves that the clear also tries to
  // unload the animation.
  a->dwAnimeNo = 129;
  AdvGraphicClear(a);
  EXPECT_EQ(Queued(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x030005, sprite}}));
  EXPECT_NE(kuv.SpriteOf(sprite), nullptr) << "the picture stays until the next run";
  EXPECT_EQ(kuv.TraceTexts(0), std::vector<std::string>{"*** ERROR AdvAnimUnload 129 (1-128)"});
  EXPECT_EQ(AdvGraphicFirst(), nullptr);
  EXPECT_EQ(a->hSprite, 0u);

  // With no memory for the request the sprite goes at once.
  GraphicObject* b = Layer(1);
  // A null from the allocator means the release request cannot be queued. Freeing at once is what
  // keeps the sprite from leaking.
  kuv.table.KuvMemoryAlloc = [](int, int) -> void* { return nullptr; };
  const KuvHandle bs = b->hSprite;
  AdvGraphicClear(b);
  EXPECT_EQ(kuv.SpriteOf(bs), nullptr);

  GraphicObject* c = Layer(2);
  const KuvHandle cs = c->hSprite;
  AdvGraphicRelease(c);
  EXPECT_EQ(kuv.SpriteOf(cs), nullptr);
  // Both calls have to accept null; the test passes here by returning.
  AdvGraphicClear(nullptr);
  AdvGraphicRelease(nullptr);
}

}  // namespace
