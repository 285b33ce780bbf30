// The layer image, transform and query commands over the platform double,
// run by the VM from builder-made scripts.
#include <gtest/gtest.h>

#include <fstream>

#include "program/engine/vm/command_table.h"
#include "program/graphics/data/graphic_data.h"
#include "program/graphics/display/display_queue.h"
#include "program/graphics/object/graphic_object.h"
#include "tests/program/graphics/display_fixture.h"
#include "tools/graphicdat/graphicdat_writer.h"

namespace {

// The first set_priority stands between the two sp_set calls on purpose: layer 5 is made under the
// old base and layer 6 under the new one, so one step shows both.
TEST(GraphCommands, TheEdgeCasesOfImagesAndTransformsInOneScript) {
  DisplayScript s(R"(
    sp_cls_ex 120, 20
    sp_set file(A), 5, 10, 2
    set_priority 1
    get_priority -> W1
    sp_set file(B), 6, 0, 0
    sp_set file(A), 3, 0, 0
    sp_set_scale 3, 150
    sp_get_scale 3 -> W2
    sp_set_alpha 5, 128
    sp_set_color 5, 0x00FF0000
    sp_get_alpha 5 -> W3
    sp_get_color 5 -> W4
    sp_get_rotate 5, 3 -> W5
    sp_lock 5
    sp_text_get_size "abc" -> W6
    mov W7, 1
    set_filter -1, 0
    mov W8, 1
    set_priority -100
    mov W9, 1
    get_priority -> W10
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}, {"B.png", {64, 32}}};
  // A fixed text size makes the packed answer in W6 predictable: height in the upper half, width
  // in the lower, (24 << 16) ^ 100 = 1572964.
  s.kuv.table.KuvFontGetSize = [](const char*, int out[2]) {
    out[0] = 100;
    out[1] = 24;
    return 1;
  };
  // Fills the layers from one below the cleared range up to the last one. sp_cls_ex 120, 20 would
  // run on past layer 127 and has to stop there.
  for (int n = 119; n < 128; ++n) {
    GraphicObject* o = AdvGraphicAlloc(kSectionLayer, n);
    o->hSprite = s.kuv.table.KuvSpriteCreate(s.kuv.renderList, 4, 4, 0);
    AdvLayerAttach(&s.ctx->layers[n], o);
    // These flags give set_filter -1, 0 something to clear on layers that had no command of their
    // own.
    s.ctx->layers[n].flags = kLayerChildren | kLayerShake;
  }
  s.Step();
  // Layers 120-127 were cleared, 119 was not.
  EXPECT_NE(s.Object(119), nullptr);
  for (int n = 120; n < 128; ++n) EXPECT_EQ(s.Object(n), nullptr) << n;
  // One step of set_priority is worth 134 in sprite priority.
  EXPECT_EQ(s.W(1), 134);
  EXPECT_EQ(s.SpriteOf(5)->priority, 4999 - 5) << "shown before the step keeps its place";
  // 4999 - 6 + 134 = 5127; a higher layer number lowers the priority and the base raises it.
  EXPECT_EQ(s.SpriteOf(6)->priority, 4999 - 6 + 134);
  EXPECT_EQ(s.W(2), 150);
  EXPECT_EQ(s.W(3), 128);
  EXPECT_EQ(s.W(4), 0xFF0000);
  EXPECT_EQ(s.W(5), 5) << "axis 3 answers the id";
  EXPECT_EQ(s.W(6), (24 << 16) ^ 100);
  // set_filter -1, 0 cleared every flag word: the lock, child links, shakes.
  EXPECT_EQ(s.W(8), 1);
  for (int n = 0; n < kLayerCount; ++n) EXPECT_EQ(s.ctx->layers[n].flags, 0u) << n;
  // A base that would pass the front is refused and kept.
  EXPECT_EQ(s.W(9), 1);
  EXPECT_EQ(s.W(10), 134);
  EXPECT_TRUE(s.Traced(10, "set_priority -100"));
  // The alpha and colour set by the script sit in the object until they are applied to the sprite.
  // Alpha 128 becomes the top byte, giving 80FF0000.
  AdvGraphicApply(s.Object(5));
  const std::vector<std::string>& ops = s.SpriteOf(5)->ops;
  EXPECT_NE(std::find(ops.begin(), ops.end(), "SetColor 80FF0000"), ops.end());
}

TEST(GraphCommands, TempMemoryIndicesOutsideTheTableWriteNothing) {
  struct Case {
    const char* call;
    int at;  // the TempMemory word that must stay as it was
  };
  // TempMemory ends at word 4095. An offset from 4095 needs 4096 as well, and a rect from 4093
  // needs 4093 to 4096. In the second and third rows only one index is bad, yet the good one,
  // 4095, must stay unwritten too. -2 is refused, as only -1 means skip.
  for (const Case& c : {Case{"sp_get_offset 5, 4095", 4095}, Case{"sp_get_pos 5, 4096, 4095, -1", 4095},
                        Case{"sp_get_pos 5, 4095, -2, -1", 4095}, Case{"sp_get_rect 5, 4093", 4093}}) {
    SCOPED_TRACE(c.call);
    DisplayScript s(std::string("sp_set file(A), 5, 10, 2\nsp_set_offset 5, 3, 4\n") + c.call + "\nend\n");
    s.kuv.loadable = {{"A.png", {64, 32}}};
    // A marker value that none of the calls would write, so any write to the word shows.
    s.T(c.at) = 77;
    s.Step();
    EXPECT_EQ(s.T(c.at), 77);
  }
  DisplayScript s(R"(
    sp_set file(A), 5, 10, 2
    sp_set_offset 5, 3, 4
    sp_get_offset 5, 4094
    sp_get_pos 5, 10, 11, -1
    sp_set_pos_move 5, 1, 2, 3
    sp_get_pos 5, 20, 21, 22
    sp_set_rect 5, 1, 2, 30, 20
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}};
  // Marks the word after the two that the first sp_get_pos fills, to show that its -1 touches
  // nothing.
  s.T(12) = 9;
  s.Step();
  // The pair 4094 and 4095 is the last one that fits.
  EXPECT_EQ(s.T(4094), 3);
  EXPECT_EQ(s.T(4095), 4);
  // Grid x step 10 on 1280: 640 - 32; y type 2 on 720: 720 - 32; plus the offset.
  EXPECT_EQ(s.T(10), 608 + 3);
  EXPECT_EQ(s.T(11), 688 + 4);
  EXPECT_EQ(s.T(12), 9) << "-1 skips its value";
  // The move adds 1, 2 and 3 to the position read before: 611 + 1, 692 + 2 and 0 + 3.
  EXPECT_EQ(s.T(20), 612);
  EXPECT_EQ(s.T(21), 694);
  EXPECT_EQ(s.T(22), 3);
  EXPECT_EQ(s.Object(5)->s.rectOn, 1);
}

TEST(GraphCommands, QuestionsAboutLayersAndIds) {
  DisplayScript s(R"(
    sp_set $s1, 5, 10, 2
    is_sp 5 -> W1
    is_sp 6 -> W2
    is_sp 0x1000003 -> W3
    get_filename 5, $s2 -> W4
    get_filename 0x7000000, $s3 -> W5
    sp_get_width 5 -> W6
    sp_get_height 5 -> W7
    sp_get_width 6 -> W8
    sp_get_show 5 -> W9
    run 0, 0, 0
    sp_get_show 5 -> W10
    is_sp -1 -> W11
    mov W12, 1
    get_filename 5, 20 -> W13
    sp_get_value 5 -> W14
    sp_set_value 5, 42
    sp_get_value 5 -> W15
    end
  )");
  s.kuv.loadable = {{"CG01.png", {64, 32}}};
  // The script hands over string variable 1, so it must be filled before the first step. The name
  // goes in as cg01 and comes back as CG01, the spelling that also finds the file.
  std::strcpy(s.ctx->vars.stringVariables[1], "cg01");
  // is_sp -1 must answer 0, and a starting 99 tells a written 0 from a word that was never
  // touched.
  s.W(11) = 99;
  s.Step();
  EXPECT_EQ(s.W(1), 1);
  EXPECT_EQ(s.W(2), 0);
  EXPECT_EQ(s.W(3), 0);
  EXPECT_EQ(uint32_t(s.W(4)), 0x10000001u) << "the operand of a name held by the object";
  EXPECT_STREQ(s.ctx->vars.stringVariables[2], "CG01");
  EXPECT_EQ(s.W(5), -1);
  EXPECT_TRUE(s.Traced(0, "not image : get_filename"));
  EXPECT_EQ(s.W(6), 64);
  EXPECT_EQ(s.W(7), 32);
  // Layer 6 holds no image, and its width is -1 rather than 0.
  EXPECT_EQ(s.W(8), -1);
  // The show of sp_set is still queued here. The run command applies it, so the same question
  // answers 1 in the next step.
  EXPECT_EQ(s.W(9), 0);
  s.Step();
  EXPECT_EQ(s.W(10), 1);
  EXPECT_EQ(s.W(11), 0);
  EXPECT_TRUE(s.Traced(0, "error paramater is_sp -1"));
  EXPECT_EQ(s.W(12), 1);
  EXPECT_TRUE(s.Traced(0, "get_filename"));
  EXPECT_EQ(s.W(14), 0);
  EXPECT_EQ(s.W(15), 42);
}

TEST(GraphCommands, LayersOutOfRangeAreRefused) {
  // Each call gets a script of its own, so the trace and the empty sprite list belong to that call
  // alone. -1 stands for all layers in set_filter, but -2 is out of range.
  for (const char* call : {"sp_set file(A), 128, 0, 0", "sp_cls 200", "sp_cls_ex -1, 3", "sp_show 128",
                           "set_filter -2, 1", "sp_set_center -2, 0, 0", "sp_load file(A), 128, 1"}) {
    SCOPED_TRACE(call);
    DisplayScript s(std::string(call) + "\nend\n");
    s.kuv.loadable = {{"A.png", {64, 32}}};
    s.Step();
    EXPECT_TRUE(s.Traced(0, "graph error"));
    // The image could be loaded, so an empty list shows that the layer was refused before anything
    // was created.
    EXPECT_TRUE(s.kuv.sprites.empty());
  }
}

TEST(GraphCommands, SetFilterSetsTheOptionAndItsBit) {
  DisplayScript s(R"(
    sp_set file(A), 2, 10, 2
    set_filter 2, 7
    set_filter 2, 13
    set_filter 2, 99
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}};
  // The table holds plain function pointers, so the lambda cannot capture and writes to a static.
  // It outlives the test, hence the clear before use.
  static std::vector<int> options;
  options.clear();
  s.kuv.table.KuvSpriteSetOption = [](KuvHandle, int option) {
    options.push_back(option);
    return 1;
  };
  s.Step();
  // Index 7 maps to option 0x305 and 13 to -1, while 99 falls back to the option of index 0.
  EXPECT_EQ(options, (std::vector<int>{0x305, -1, 0}));
  EXPECT_EQ(s.ctx->layers[2].flags, 0u) << "index 99 counts as 0";
}

TEST(GraphCommands, ShowHideAndDrawAreQueuedAndAppliedByRun) {
  DisplayScript s(R"(
    sp_create 7, file(#FF00FF00), 10, 20, 30, 40
    sp_hide 7
    mov W1, 1
    run 0, 0, 0
    sp_show 7
    sp_draw 8
    run 0, 0, 0
    end
  )");
  s.Step();
  EXPECT_EQ(s.W(1), 1);
  ASSERT_NE(s.SpriteOf(7), nullptr);
  // Both the show of the create and the hide wait in the queue, and run applies them in the order
  // they were queued.
  EXPECT_FALSE(s.SpriteOf(7)->info.visible) << "the hide after the create wins";
  EXPECT_EQ(s.SpriteOf(7)->width, 30);
  EXPECT_EQ(s.Object(7)->s.pos[0], 10);
  // An image made from a colour has no file, so its name stays empty.
  EXPECT_STREQ(s.Object(7)->szFileName, "");
  s.Step();
  EXPECT_TRUE(s.SpriteOf(7)->info.visible);
  // Layer 8 was never filled; drawing it is traced and skipped, and the script goes on.
  EXPECT_TRUE(s.Traced(10, "sp_draw skip"));
}

// The work thread of these tests: the posted job runs when the test says.
struct PostedJob {
  ProcessFunc fn = nullptr;
  void* arg = nullptr;
};
// A single slot: a second job posted before the first has run would replace it, so a test must run
// the held job before it posts another.
PostedJob g_job;

// Answers 1, as if the job had been taken, but only stores it. The script goes on while the load
// stays undone until RunHeldJob.
void HoldJobs(FakeKuv& kuv) {
  g_job = {};
  kuv.table.KuvAttachWorkProcess = [](ProcessFunc fn, void* arg) {
    g_job = {fn, arg};
    return 1;
  };
}
void RunHeldJob() {
  ASSERT_NE(g_job.fn, nullptr);
  // The slot is emptied before the call, so a job that posts another while it runs does not have
  // the new one wiped.
  PostedJob job = g_job;
  g_job = {};
  job.fn(job.arg);
}

// The replaced load function clears the layer after the sprite exists but before the job can
// publish it, which fixes the order of a race that threads would hit only by chance.
TEST(GraphCommands, ALoadWhoseLayerIsClearedDuringTheDecodeReleasesItsSprite) {
  DisplayScript s(R"(
    sp_load file(A), 4, 0
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}};
  HoldJobs(s.kuv);
  // The replacement cannot capture, so the context and the original load function reach it through
  // statics, set before the table entry is replaced.
  static GameContext* ctx = nullptr;
  static KuvHandle (*load)(KuvHandle, const char*, int) = nullptr;
  ctx = s.ctx;
  load = s.kuv.table.KuvSpriteLoad;
  // The game thread clears the layer while the work thread decodes.
  s.kuv.table.KuvSpriteLoad = [](KuvHandle list, const char* name, int priority) {
    KuvHandle sprite = load(list, name, priority);
    if (sprite) AdvLayerClear(&ctx->layers[4]);
    return sprite;
  };
  // Taken before the job is posted, so the count at the end shows that the job's own block was
  // freed.
  const int blocks = s.kuv.liveBlocks;
  s.Step();
  RunHeldJob();
  EXPECT_TRUE(s.kuv.sprites.empty()) << "the late sprite was released";
  EXPECT_EQ(s.kuv.released, std::vector<std::string>{"A.png"});
  EXPECT_EQ(s.Object(4), nullptr);
  EXPECT_EQ(s.kuv.liveBlocks, blocks) << "the job's block is freed, nothing was queued";
}

TEST(GraphCommands, AClearedLayerIsNotWaitedForAndItsJobLoadsNothing) {
  DisplayScript s(R"(
    sp_load file(A), 4, 0
    sp_cls 4
    sp_load_wait 4
    mov W1, 1
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}};
  HoldJobs(s.kuv);
  s.Step();
  EXPECT_EQ(s.W(1), 1);
  // The clear drops the pending load, so the wait returns at once with time 0 although the job has
  // not run.
  EXPECT_TRUE(s.Traced(10, "sp_load_wait  4 : time 0"));
  RunHeldJob();
  // The held job still runs later, but sees that its layer was cleared and does not even try the
  // file.
  EXPECT_TRUE(s.kuv.loadsTried.empty());
  EXPECT_TRUE(s.kuv.sprites.empty());
}

TEST(GraphCommands, SpLoadWaitRetriesUntilThePublishAndNotLongerThan3s) {
  DisplayScript s(R"(
    sp_load file(A), 5, 0
    sp_load_wait 5
    mov W1, 1
    sp_load file(A), 6, 0
    sp_load_wait 6
    mov W2, 1
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}};
  HoldJobs(s.kuv);
  // The first step posts the job and reaches the wait; the second one tries the wait again. With
  // the job still held, W1 must stay 0.
  s.Step();
  s.Step();
  EXPECT_EQ(s.W(1), 0);
  RunHeldJob();
  EXPECT_EQ(s.SpriteOf(5)->width, 64);
  s.Step();
  EXPECT_EQ(s.W(1), 1) << "the frame after the publish goes on";
  // A step is 16 ms of the clock, and two steps passed between the start of the wait and its end.
  EXPECT_TRUE(s.Traced(10, "sp_load_wait  5 : time 32"));
  // A job that never ends: the wait gives up after 3000 ms of the clock.
  for (int frame = 0; frame < 200 && !s.W(2); ++frame) s.Step();
  EXPECT_EQ(s.W(2), 1);
  EXPECT_TRUE(s.Traced(10, "sp_load_wait  6 : time 30")) << ::testing::PrintToString(s.kuv.TraceTexts(10));
  // The job that outlasted its wait is still held, so it is run before the script and its context
  // go away.
  RunHeldJob();
}

TEST(GraphCommands, ALoadWithTheNowFlagPublishesBeforeTheNextCommand) {
  DisplayScript s(R"(
    sp_load file(B), 6, 1
    sp_get_width 6 -> W1
    sp_load file(MISSING), 7, 1
    is_sp 7 -> W2
    sp_load_wait 6
    end
  )");
  s.kuv.loadable = {{"B.png", {64, 32}}};
  // A starting 9 shows that is_sp really wrote the 0 for the failed load.
  s.W(2) = 9;
  s.Step();
  EXPECT_EQ(s.W(1), 64);
  EXPECT_EQ(s.W(2), 0);
  EXPECT_TRUE(s.Traced(10, "sp_load_wait  6 : time 0"));
  EXPECT_EQ(s.ctx->layers[6].flags, kLayerAsyncLoad);
  EXPECT_FALSE(s.SpriteOf(6)->info.visible) << "sp_load queues no show";
}

TEST(GraphCommands, SetExPositionsPaintAndTextsIntoObjects) {
  DisplayScript s(R"(
    sp_set_ex file(A), 1, 0xFFFF, 0xFFFF, 9
    sp_set_ex file(A), 2, 30, 40, 5
    sp_create 3, file(#FF000000), 0, 0, 8, 8
    sp_paint 3, file(#FF00FF00), 2, 3, 4, 1
    sp_text 0x1000003, "x", 1, 2, 0 -> W1
    mov W2, 1
    sp_text 0x2000000, "x", 1, 2, 0
    mov W3, 1
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}};
  s.Step();
  // 0xFFFF twice keeps the image's own position (0, 0 here) and z 0.
  EXPECT_EQ(s.Object(1)->s.pos[0], 0);
  EXPECT_EQ(s.Object(1)->s.pos[2], 0);
  EXPECT_EQ(s.Object(2)->s.pos[0], 30);
  EXPECT_EQ(s.Object(2)->s.pos[2], 5);
  EXPECT_FLOAT_EQ(s.Object(2)->s.fpos[1], 40.0f);
  // sp_paint fills x, y, width, height.
  const std::vector<uint32_t>& px = s.SpriteOf(3)->pixels;
  // The rectangle 2, 3, 4, 1 covers columns 2 to 5 of row 3 in a sprite 8 wide, so column 6 and
  // row 4 keep the black they were created with.
  EXPECT_EQ(px[3 * 8 + 2], 0xFF00FF00u);
  EXPECT_EQ(px[3 * 8 + 5], 0xFF00FF00u);
  EXPECT_EQ(px[3 * 8 + 6], 0xFF000000u);
  EXPECT_EQ(px[4 * 8 + 2], 0xFF000000u);
  // A text into an object id without a sprite fails: the command returns 0
  // and the script goes on.
  EXPECT_EQ(s.W(2), 1);
  EXPECT_EQ(s.W(3), 1);
  EXPECT_TRUE(s.Traced(0, "sp_text create error[x]"));
}

TEST(GraphCommands, EveryImageTransformQueryAndRunCommandIsBuilt) {
  FakeKuv kuv;
  AdvModulesInstall();
  const uint32_t codes[] = {0x030002, 0x030003, 0x030004, 0x030005, 0x030006, 0x030007, 0x030008, 0x030009, 0x03000B,
                            0x03000C, 0x03000E, 0x03000F, 0x030010, 0x030011, 0x030012, 0x030015, 0x030016, 0x030018,
                            0x030019, 0x03001A, 0x03001B, 0x03001C, 0x03001D, 0x03001E, 0x030020, 0x030022, 0x030023,
                            0x030024, 0x030025, 0x030028, 0x030029, 0x03002A, 0x03002B, 0x03002C, 0x03002D, 0x03002E,
                            0x03002F, 0x030030, 0x030035, 0x030036, 0x03003A, 0x03003B, 0x03003D, 0x03003E, 0x030042,
                            0x030045, 0x030049, 0x03004A, 0x030055, 0x030057, 0x030058, 0x030059, 0x03005A, 0x030065,
                            0x030068, 0x03006B, 0x160000, 0x160001, 0x160002};
  for (uint32_t code : codes) {
    const CommandHandler h = AdvCommandTable().Find(code);
    EXPECT_TRUE(h && h != AdvCommandNotBuilt) << std::hex << code;
  }
  // The installed hooks are global and would otherwise reach into the next test.
  AdvEngineHooksReset();
}

TEST(GraphCommands, SpSetLoadsTheFileOfAGraphicDatRecordWithItsSettings) {
  DisplayScript s(R"(
    sp_set file(FACE), 2, 10, 0
    end
  )");
  std::string bytes, error;
  ASSERT_TRUE(graphicdat::Build("FACE 0x180000 face_big - 2 0 5 -7 50 0x80FF0000 0 0\n", false, &bytes, &error))
      << error;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the table is read from the file.
  std::ofstream(s.folder.path() + "/graphic.dat", std::ios::binary) << bytes;
  ASSERT_EQ(AdvGraphicInfoLoad(), 1);
  s.kuv.loadable = {{"face_big.png", {100, 40}}};
  s.Step();
  GraphicObject* o = s.Object(2);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(s.SpriteOf(2)->name, "face_big.png");
  // The record's priority 2 counts in steps of 134: 4999 - 2 + 268 = 5265.
  EXPECT_EQ(s.SpriteOf(2)->priority, 4999 - 2 + 2 * 134);
  // Grid step 10 is the middle, 640. Half the image's width of 100 is taken off and the record's
  // offset 5 added; the scale of 50 percent does not enter.
  EXPECT_EQ(o->s.pos[0], 640 - 50 + 5);
  EXPECT_EQ(o->s.pos[1], -7);
  EXPECT_FLOAT_EQ(o->s.scale[0], 0.5f);
  EXPECT_EQ(AdvGraphicColour(o), 0x80FF0000u);
  EXPECT_EQ(o->info.flags, 0x180000u);
  AdvGraphicInfoFree();
}

TEST(GraphCommands, TheEndOfAHistorySkipCoversTheScreenBlackOnLayer65) {
  DisplayScript s("end\n");
  GraphicObject* old = AdvGraphicAlloc(kSectionLayer, 65);
  old->hSprite = s.kuv.table.KuvSpriteCreate(s.kuv.renderList, 4, 4, 0);
  AdvLayerAttach(&s.ctx->layers[65], old);
  // The handle is kept apart because the cover replaces the layer's object, after which old must
  // not be read.
  const KuvHandle before = old->hSprite;
  // Called straight through the hook, without a script step, so the release, the show and the
  // flush must all happen inside this one call.
  AdvEngineHooks().history.skipCover(s.ctx);
  ASSERT_NE(s.SpriteOf(65), nullptr);
  EXPECT_EQ(s.SpriteOf(65)->width, 1280);
  EXPECT_EQ(s.SpriteOf(65)->pixels[0], 0xFF000000u);
  EXPECT_TRUE(s.SpriteOf(65)->info.visible);
  EXPECT_EQ(s.kuv.SpriteOf(before), nullptr) << "the old image went with the flush";
  EXPECT_TRUE(s.Traced(10, "force run_no_wait"));
  EXPECT_EQ(s.Queued(), 0);
}

}  // namespace
