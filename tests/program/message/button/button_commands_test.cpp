// The commands of group 0x08 through the real command table.
#include "tests/program/message/button/button_fixture.h"

#include "program/graphics/display/display_queue.h"

namespace {

// Follows a group through its life: a second init is traced and leaves the first set in place,
// while uninit frees the set at once but its sprites only at the next run of the display queue.
TEST(ButtonCommands, InitTwiceKeepsTheFirstSetAndUninitReleasesEverything) {
  ButtonWorld w;
  ASSERT_EQ(w.Run(CMD_btn_init, {2, int32_t(w.File("HOVER")), int32_t(w.File("CLICK"))}), 1);
  // Kept so that the check after the second init can tell the same set from a new one.
  const KuvHandle set = w.Group(2).buttonSet;
  ASSERT_NE(set, 0u);
  EXPECT_NE(w.buttons.sets.at(set).hoverSound, 0u);
  EXPECT_NE(w.buttons.sets.at(set).clickSound, 0u);
  EXPECT_EQ(w.Group(2).hoverSoundName, w.File("HOVER"));
  w.Init(2);
  EXPECT_EQ(w.Group(2).buttonSet, set);
  EXPECT_EQ(w.buttons.sets.size(), 1u);
  EXPECT_EQ(w.kuv.TraceTexts(0).size(), 1u);
  w.Set(2, 7, "BTN_A", "click_a");
  const KuvHandle sprite = w.Sprite(2, 7);
  w.Run(CMD_btn_uninit, {2});
  EXPECT_EQ(w.Group(2).used, 0);
  EXPECT_EQ(w.Group(2).records[7].object, 0u);
  EXPECT_TRUE(w.buttons.sets.empty());
  // Until this run the sprite still exists, although its record has been emptied.
  AdvDisplayQueueRun(w.ctx);
  EXPECT_EQ(w.kuv.SpriteOf(sprite), nullptr) << "released at the run";
  // Groups run from 0 to 15, so 16 is the first number refused.
  w.Run(CMD_btn_init, {16, int32_t(kNoText), int32_t(kNoText)});
  EXPECT_TRUE(w.Traced(0, "btn_init  16 over ID"));
}

// Replacing a button leaves two sprites alive for a while: the new one is made hidden, and the
// next queue run shows it and releases the old one.
TEST(ButtonCommands, SetPlacesTheSpriteAndAReplacedButtonsSpriteGoesAtTheRun) {
  ButtonWorld w;
  w.Init(1);
  w.Set(1, 3, "BTN_A", "click_a", "hover_a", "leave_a", 8);
  const KuvHandle old = w.Sprite(1, 3);
  ASSERT_NE(old, 0u);
  // The sum is 4863.
  EXPECT_EQ(w.kuv.SpriteOf(old)->priority, 0 - 3 + 4866);
  EXPECT_EQ(w.SetOf(1).entries.at(0).flags, 8u);
  const ButtonRecord& r = w.Group(1).records[3];
  // The record holds the object's id, not the sprite handle, so the sprite has to be reached
  // through the object.
  EXPECT_EQ(r.object, uint32_t(AdvGraphicButtonId(1, 3)));
  EXPECT_EQ(r.hoverLabel, w.image.labelOffsets.at("hover_a"));
  EXPECT_FALSE(w.kuv.SpriteOf(old)->info.visible) << "shown at the run";
  AdvDisplayQueueRun(w.ctx);
  EXPECT_TRUE(w.kuv.SpriteOf(old)->info.visible);

  w.Set(1, 3, "BTN_B", "click_b");
  const KuvHandle now = w.Sprite(1, 3);
  EXPECT_NE(now, old);
  EXPECT_NE(w.kuv.SpriteOf(old), nullptr) << "the old sprite stays until the run";
  // The button set has no such delay: the old entry is already gone, or both would take the mouse.
  EXPECT_EQ(w.SetOf(1).entries.size(), 1u);
  AdvDisplayQueueRun(w.ctx);
  EXPECT_EQ(w.kuv.SpriteOf(old), nullptr);
  EXPECT_TRUE(w.kuv.SpriteOf(now)->info.visible);

  // A sprite that cannot be made leaves the slot empty and answers 0.
  w.kuv.loadable.clear();
  // The slot held BTN_B until now, so a failed set also loses the button that was there.
  EXPECT_EQ(w.Run(CMD_btn_set, {1, 3, int32_t(w.File("BTN_C")), 0, 0, 0, 1}), 0);
  EXPECT_EQ(w.Group(1).records[3].object, 0u);
}

// Bad arguments are answered in two ways. Some commands answer 0 and trace the line; others trace,
// answer 1 and hand the script -1 as the result. The table fixes which command does which.
TEST(ButtonCommands, BothErrorFamilies) {
  ButtonWorld w;
  w.Init(0);
  struct Case {
    uint32_t code;
    std::vector<int32_t> args;
    int answer;
    int32_t result;  // -12345: untouched
    const char* line;
  };
  // Groups go from 0 to 15 and buttons from 0 to 127, so 16 and 128 are the first values refused.
  // For btn_blt the number traced is the third argument, the layer: 5 has no object here, and gets
  // the same line as 300.
  const std::vector<Case> cases = {
      {CMD_btn_set, {16, 0, 0, 0, 0, 0, 1}, 0, 0, "btn group over error : 16"},
      {CMD_btn_set, {0, 128, 0, 0, 0, 0, 1}, 0, 0, "btn count over error : 128"},
      {CMD_btn_release, {-1, 0}, 0, -12345, "btn group over error : -1"},
      {CMD_btn_release, {0, 200}, 0, -12345, "btn count over error : 200"},
      {CMD_btn_get_link, {0, -1}, 0, -12345, "btn count over error : -1"},
      {CMD_btn_blt, {0, 1, 5, 0, 0, 0, 1, 0, 0, 10, 10}, 0, 0, "btn count over error : 5"},
      {CMD_btn_blt, {0, 1, 300, 0, 0, 0, 1, 0, 0, 10, 10}, 0, 0, "btn count over error : 300"},
      {CMD_btn_slide_get, {17, 0, 10, 0, 0}, 1, -1, "btn_slide_get  17, 0 over ID"},
      {CMD_btn_slide_end, {0, 130}, 1, -1, "btn_slide_end  0, 130 over NO"},
      {CMD_btn_get_push, {20}, 1, -1, "btn_get_push 20"},
      {CMD_btn_is_lock, {-2}, 1, -1, "btn_is_lock  -2 over ID"},
      {CMD_btn_get_status, {0, 128}, 1, -1, "btn_get_status  0, 128, -1 over NO"},
      {CMD_btn_expansion, {0, 1, 5}, 0, -12345, "error : btn_expansion"},
      {CMD_btn_set_child, {0, 3, 128, 0, 0}, 1, -12345,
       "btn_set_child  ArgumentOutOfRange Error: grp=0 parent=3 child=128"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that a line left by an earlier one cannot satisfy the check.
    w.kuv.traces.clear();
    EXPECT_EQ(w.Run(c.code, c.args), c.answer) << c.line;
    EXPECT_EQ(w.Result(), c.result) << c.line;
    EXPECT_TRUE(w.Traced(0, c.line)) << c.line;
  }
}

TEST(ButtonCommands, EnableAllTouchesOnlySlotsWithObjectsAndStatusShowsEachBitAlone) {
  ButtonWorld w;
  w.Init(0);
  w.Set(0, 1, "BTN_A", "click_a");
  w.Set(0, 9, "BTN_B", "click_b");
  AdvDisplayQueueRun(w.ctx);
  w.Run(CMD_btn_get_status, {0, 1});
  EXPECT_EQ(w.Result(), 0) << "a plain button";
  // Button -1 stands for the whole group; empty slots must be passed over, or a button set there
  // later would start out disabled.
  w.Run(CMD_btn_enable, {0, -1, 0});
  for (int i = 0; i < kButtonSlotCount; ++i)
    EXPECT_EQ(w.Group(0).records[i].flags, (i == 1 || i == 9) ? kButtonDisabled : 0u) << i;
  EXPECT_EQ(w.SetOf(0).entries.at(0).ctrl, 0);
  w.Run(CMD_btn_get_status, {0, 1});
  // Disabling shows twice, as 0x08 from the record's flag and as 0x40 from the set entry's ctrl,
  // which is now 0.
  EXPECT_EQ(w.Result(), 0x08 | 0x40);
  w.Run(CMD_btn_enable, {0, -1, 1});

  auto status = [&](int g, int i) {
    w.Run(CMD_btn_get_status, {g, i});
    return w.Result();
  };
  // From here on the conditions are raised one at a time and taken back, so that a bit cannot hide
  // behind another.
  w.Run(CMD_btn_set_invalid_time, {100});
  EXPECT_EQ(status(0, 1), 0x01);
  w.ctx->buttons.lockLength = 0;
  // Group 3 was never initialised, so this gives 0x02 for the group and 0x10 for the missing
  // button. Slot 2 of group 0 below gives 0x10 alone.
  EXPECT_EQ(status(3, 1), 0x02 | 0x10);
  w.Run(CMD_btn_lock, {0, 0});
  EXPECT_EQ(status(0, 1), 0x04);
  w.Run(CMD_btn_unlock, {0});
  EXPECT_EQ(status(0, 2), 0x10);
  // Hiding the sprite gives 0x20; it is shown again before the last check.
  w.kuv.table.KuvSpriteViewCtrl(w.Sprite(0, 1), 0);
  EXPECT_EQ(status(0, 1), 0x20);
  w.kuv.table.KuvSpriteViewCtrl(w.Sprite(0, 1), 1);
  // Sets the entry's ctrl to 0 without the disabled flag, so 0x40 comes without 0x08.
  w.Run(CMD_btn_set_state, {0, 1, 0, 0});
  EXPECT_EQ(status(0, 1), 0x40);
}

TEST(ButtonCommands, TheToggleBelongsToTheGroup) {
  ButtonWorld w;
  w.Init(3);
  w.Set(3, 0, "BTN_A", "click_a");
  w.Set(3, 1, "BTN_B", "click_b");
  // The value is set through button 0 and read through button 1, which works because the group
  // holds it.
  w.Run(CMD_btn_set_toggle, {3, 0, 2});
  w.Run(CMD_btn_get_toggle, {3, 1});
  EXPECT_EQ(w.Result(), 2);
  w.Run(CMD_btn_get_toggle, {3, 5});
  EXPECT_EQ(w.Result(), 0) << "no button there";
  AdvDisplayQueueRun(w.ctx);
  EXPECT_EQ(w.SetOf(3).entries.at(1).row, 6) << "base row value x 3 at the run";
}

TEST(ButtonCommands, ASliderFollowsTheMouseWhileThePrimaryButtonIsHeld) {
  ButtonWorld w;
  w.Init(0);
  w.Set(0, 0, "BTN_A", "click_a");
  w.Run(CMD_btn_set_pos, {0, 0, 100, 50});
  // Static, because the table takes a lambda without captures.
  static int mouseX = 0;
  w.kuv.table.KuvInputGetMouseX = [] { return mouseX; };
  w.kuv.table.KuvSpriteGetInfo(w.Sprite(0, 0), nullptr);
  FakeKuv::Sprite* s = w.kuv.SpriteOf(w.Sprite(0, 0));
  // The knob is held by its middle, so half of this width, 10, is taken off the mouse position.
  s->info.cellWidth = 20;
  w.kuv.keyOn = 1u << 23;
  w.Run(CMD_btn_slide_begin, {0, 0});
  EXPECT_EQ(w.Group(0).slideEnded, 0);
  GraphicObject* o = AdvButtonObject(w.ctx, 0, 0);
  // With the button at x 100, mouse 150 gives 150 - 100 - 10 = 40; 50 gives -60, held at 0; 400
  // gives 290, held at the limit 200.
  for (auto [mouse, expected] : {std::pair{150, 40}, std::pair{50, 0}, std::pair{400, 200}}) {
    mouseX = mouse;
    w.Run(CMD_btn_slide_get, {0, 0, 200, 0, 0});
    EXPECT_EQ(w.Result(), expected) << mouse;
    EXPECT_EQ(o->s.keptPos[0], expected);
    // Cleared first, so that the 1 found below was set by this slide_end.
    w.ctx->cursor.stop = 0;
    w.Run(CMD_btn_slide_end, {0, 0});
    // While the button is held, slide_end answers 0 and stops the script's step, so a script can
    // loop on it and still let frames pass.
    EXPECT_EQ(w.Result(), 0);
    EXPECT_EQ(w.ctx->cursor.stop, 1u) << "the step ends";
  }
  mouseX = -1;
  w.Run(CMD_btn_slide_get, {0, 0, 200, 0, 0});
  EXPECT_EQ(w.Result(), 200) << "outside the screen: the offset as it is";
  w.kuv.keyOn = 0;
  w.kuv.keyPull = 1u << 23;
  w.ctx->cursor.stop = 0;
  w.Run(CMD_btn_slide_end, {0, 0});
  // Once the button is let go the answer is -1 and the step goes on, which is how the loop ends.
  EXPECT_EQ(w.Result(), -1);
  EXPECT_EQ(w.ctx->cursor.stop, 0u);
  // A negative limit holds the knob at 0; slide_set takes a percentage.
  mouseX = 300;
  w.Run(CMD_btn_slide_get, {0, 0, -5, 0, 0});
  EXPECT_EQ(w.Result(), 0);
  // 25 percent of 300 is 75, stored on the vertical axis because the fourth argument is 1.
  w.Run(CMD_btn_slide_set, {0, 0, 300, 1, 25});
  EXPECT_EQ(o->s.keptPos[1], 75);
  EXPECT_FLOAT_EQ(o->s.keptFpos[1], 75.0f);

  // The stepped vertical knob (limit 300: steps of 3) stores offset +
  // (offset mod 3), inside the slider, and answers the offset itself.
  static int mouseY = 0;
  w.kuv.table.KuvInputGetMouseY = [] { return mouseY; };
  // With a height of 0 nothing is taken off for the middle, so the offset is the mouse position
  // less the button's y of 50.
  s->info.cellHeight = 0;
  // 100 leaves 1 when divided by 3 and is stored as 101; 299 leaves 2 and would be 301, so it is
  // held at 300; 99 and 300 leave nothing and stay.
  for (auto [offset, stored] : {std::pair{100, 101}, std::pair{99, 99}, std::pair{299, 300}, std::pair{300, 300}}) {
    mouseY = 50 + offset;
    w.Run(CMD_btn_slide_get, {0, 0, 300, 1, 1});
    EXPECT_EQ(w.Result(), offset);
    EXPECT_EQ(o->s.keptPos[1], stored) << offset;
  }
}

TEST(ButtonCommands, GetPosWritesOnlySlotsInsideTempMemory) {
  ButtonWorld w;
  w.Init(0);
  w.Set(0, 0, "BTN_A", "click_a");
  w.Run(CMD_btn_set_pos, {0, 0, 30, 40});
  // The last two arguments are the memory slots for x and y; -1 for y leaves that value out.
  w.Run(CMD_btn_get_pos, {0, 0, 10, -1});
  EXPECT_EQ(w.ctx->vars.tempMemory[10], 30);
  // The whole memory is compared, so a bad slot number that was bent into the valid range would
  // show as well.
  const std::vector<int32_t> before(w.ctx->vars.tempMemory, w.ctx->vars.tempMemory + kTempMemorySize);
  EXPECT_EQ(w.Run(CMD_btn_get_pos, {0, 0, 4096, -7}), 1);
  EXPECT_EQ(std::vector<int32_t>(w.ctx->vars.tempMemory, w.ctx->vars.tempMemory + kTempMemorySize), before);
}

TEST(ButtonCommands, ExpansionStoresRolesAndNeedsObjectsWhereTheKindSays) {
  ButtonWorld w;
  w.Init(0);
  w.Set(0, 4, "BTN_A", "click_a");
  // The order matters, as the cases share one group. Kind 4 with the empty slot 9 is refused and
  // leaves the 4 stored just before; kind 9 is refused likewise and leaves the -1 of kind 8. Kinds
  // 1, 3 and 10 take 9 without a button there.
  const std::vector<std::tuple<int, int, int, int>> cases = {
      // kind, index, style slot, stored value
      {1, 9, 0, 9}, {3, 9, 1, 9}, {2, 4, 2, 4}, {4, 4, 3, 4}, {4, 9, 3, 4}, {8, -1, 4, -1}, {9, 9, 4, -1},
      {10, 9, 5, 9},
  };
  for (auto [kind, index, slot, stored] : cases) {
    EXPECT_EQ(w.Run(CMD_btn_expansion, {0, index, kind}), 1);
    EXPECT_EQ(w.Group(0).styles[slot], stored) << kind << " " << index;
  }
  EXPECT_TRUE(w.Traced(0, "error : btn_expansion BTN_STYLE_NAME"));
  EXPECT_TRUE(w.Traced(0, "error : btn_expansion BTN_STYLE_REC/REC2"));
}

TEST(ButtonCommands, ReleaseEndsTheHoverOfItsSlotAndAChildFollowsItsParent) {
  ButtonWorld w;
  w.Init(0);
  w.Set(0, 0, "BTN_A", "click_a", "hover_a", "leave_a");
  w.Set(0, 1, "BTN_B", "click_b");
  w.Answer(0, 0, w.Sprite(0, 0));
  w.Frame();
  // Without a hovered button the release below would have no leave label to jump to.
  ASSERT_EQ(w.Group(0).hovered, 0);
  w.Run(CMD_btn_set_child, {0, 0, 1, 5, 6});
  w.Run(CMD_btn_set_pos, {0, 0, 100, 200});
  GraphicObject* child = AdvButtonObject(w.ctx, 0, 1);
  child->s.colour[3] = 0x40;
  AdvEngineHooks().graphic.followersUpdate(w.ctx);
  // The child takes its parent's position in pos, while its own offset stays apart in keptPos.
  EXPECT_EQ(child->s.pos[0], 100);
  EXPECT_EQ(child->s.pos[1], 200);
  EXPECT_EQ(child->s.keptPos[0], 5);
  EXPECT_EQ(child->s.colour[3], 0x40) << "the child keeps its colour";
  // Parent -1 undoes the link.
  w.Run(CMD_btn_set_child, {0, -1, 1, 0, 0});
  EXPECT_EQ(AdvButtonChildParent(0, 1), 0);

  // Put at a known label, so that the jump to leave_a made by the release can be seen.
  w.ctx->cursor.pc = w.At("start");
  w.Run(CMD_btn_release, {0, -1});
  EXPECT_EQ(w.ctx->cursor.pc, w.At("leave_a"));
  // Here 0 is a slot number: button 0 was the one left.
  EXPECT_EQ(w.Group(0).lastLeft, 0);
  EXPECT_FALSE(AdvButtonHoveredIs(w.Group(0)));
  EXPECT_TRUE(w.SetOf(0).entries.empty());
  EXPECT_EQ(w.Group(0).records[0].object, 0u);
}

TEST(ButtonCommands, BltCopiesALayersImageIntoATransparentButton) {
  ButtonWorld w;
  w.Init(0);
  const KuvHandle layerSprite = w.kuv.table.KuvSpriteCreate(w.kuv.renderList, 50, 80, 10);
  ASSERT_TRUE(AdvEngineHooks().layer.objectCreate(w.ctx, 4, layerSprite, 11, 22, 0));
  static int copies = 0;
  // Reset because the static keeps its total when the test is repeated in one process.
  copies = 0;
  w.kuv.table.KuvCopySpriteToSpriteRGB = [](KuvHandle, int, int, KuvHandle, int, int, int width, int height) {
    copies += width * height;
    return 1;
  };
  EXPECT_EQ(w.Run(CMD_btn_blt, {0, 6, 4, w.Label("click_a"), 0, 0, 1, 0, 0, 50, 40}), 1);
  // The full 50 x 80 = 4000 pixels of the layer's sprite are copied, not the 50 x 40 = 2000 that
  // the last two arguments would give.
  EXPECT_EQ(copies, 50 * 80);
  GraphicObject* o = AdvButtonObject(w.ctx, 0, 6);
  ASSERT_NE(o, nullptr);
  // The new button starts with alpha 0 and stays unseen until btn_set_alpha gives it a value. It
  // takes its x of 11 from the layer.
  EXPECT_EQ(o->s.colour[3], 0);
  EXPECT_EQ(o->s.pos[0], 11);
  EXPECT_EQ(o->lFileNo, 0u);
  w.Run(CMD_btn_set_alpha, {0, 6, 200});
  w.Run(CMD_btn_get_alpha, {0, 6});
  EXPECT_EQ(w.Result(), 200);
}

}  // namespace
