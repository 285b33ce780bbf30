// The system settings group through the real command table over the platform
// double: skip and auto with their icons and buttons, the settings words, the
// two stacks, the numbered variables, date and time.
#include <cstdlib>
#include <ctime>

#include "host/input_query.h"
#include "host/local_time.h"
#include "program/engine/system/system_files.h"
#include "program/engine/vm/script_thread.h"
#include "program/message/settings/settings_commands.h"
#include "program/message/window/text_icon_select.h"
#include "program/message/window/text_window_objects.h"
#include "tests/program/message/button/button_fixture.h"

namespace {

// Each test builds a fresh world, runs settings commands by code and operands, then compares the
// result variable, the trace lines and the state left in the context, the system words or the
// platform double. The embedded script supplies labels for the buttons, the label stack and the
// scene skip. Tests preset state directly where a command depends on it, so the order of presets
// and runs matters within a test. The clock, key and time zone sources belong to the whole
// process, and the tests that replace them put them back before they end.
struct SettingsWorld : ButtonWorld {
  SettingsWorld() : ButtonWorld(kSource) {}
  // The two adds under @count stand on either side of scene_skip, so T[0] ends at 2 when each runs
  // once; a part run twice would give a higher total.
  static constexpr const char* kSource =
      ".file AAAA\n.file BTN_A\n.file BTN_B\n.file BTN_C\n.file CLICK\n.file HOVER\n.file FONT1\n"
      "@start:\nnop\nnop\nend\n"
      "@click_a:\nnop\nend\n@hover_a:\nnop\nend\n@leave_a:\nnop\nend\n"
      "@click_b:\nnop\nend\n@hover_b:\nnop\nend\n@leave_b:\nnop\nend\n"
      "@count:\nmov W2, 0\nadd T[W2], 1\nscene_skip 7\nadd T[W2], 1\nend\n";
  // Returned by reference, so a test can preset a word before a command as well as read it
  // afterwards.
  int32_t& Word(int n) { return gs->system.words[n]; }
  // A wait icon with a sprite of its own, for AdvTextSelectIcon to show.
  KuvHandle Icon(int index) {
    // The window keeps the object's id, while the caller gets the sprite handle that Shown needs.
    // Index 0 is the waiting icon, 1 the skip icon and 2 the auto icon, placed in system slots 8,
    // 9 and 10.
    GraphicObject* o = AdvGraphicAlloc(kSectionSystem, 8 + index);
    o->hSprite = kuv.table.KuvSpriteCreate(kuv.table.KuvRenderGetActive(), 16, 16, 100);
    ctx->textWindow.waitIcons[index].object = AdvTextObjectId(o);
    return o->hSprite;
  }
  bool Shown(KuvHandle s) { return kuv.SpriteOf(s)->info.visible != 0; }
};

TEST(SettingsCommands, AutoSetTimeTakesTheSpeedUnsignedAndLimitsItTo100) {
  SettingsWorld w;
  // Taken as unsigned, -5 becomes 4294967291, which is above the limit and so ends at 100 like 150
  // does. A signed comparison would have let it through or stopped it at 0.
  for (auto [speed, stored] : {std::pair{-5, 100}, {150, 100}, {40, 40}, {0, 0}}) {
    w.Run(CMD_auto_set_time, {speed});
    EXPECT_EQ(w.Word(kSysAutoSpeed), stored) << speed;
    w.Run(CMD_auto_get_time, {});
    EXPECT_EQ(w.Result(), stored);
  }
}

TEST(SettingsCommands, SkipOnAnUnreadPageIsRefusedWithMessageOneUnlessUnreadMaySkip) {
  SettingsWorld w;
  // Both presets are needed for the refusal: a page already read, or a set skip-unread word, lets
  // skip go on.
  w.ctx->textWindow.pageRead = 0;
  w.Word(kSysSkipUnread) = 0;
  w.Run(CMD_skip_set, {1});
  EXPECT_EQ(w.ctx->state.skipOn, 0);
  // The refusal reaches the script as a message: slot 1 is flagged and one message is pending,
  // while the mode itself stays off.
  EXPECT_EQ(w.ctx->messages.slots[1].flag, 1);
  EXPECT_EQ(w.ctx->messages.slots[1].parameter, 0);
  EXPECT_EQ(w.ctx->messages.pending, 1);
  EXPECT_TRUE(w.Traced(10, "cancel skip_set"));

  // Off is never refused; without a button group only the trace says so.
  w.ctx->messages = MessageState{};
  // Set by hand because the refused command left it at 0, and switching off from 0 would prove
  // nothing.
  w.ctx->state.skipOn = 1;
  w.Run(CMD_skip_set, {0});
  EXPECT_EQ(w.ctx->state.skipOn, 0);
  EXPECT_EQ(w.ctx->messages.pending, 0);
  EXPECT_TRUE(w.Traced(10, "not skip button"));

  // The page is still unread here, so this word alone makes the difference from the first attempt.
  w.Word(kSysSkipUnread) = 1;
  w.Run(CMD_skip_set, {1});
  EXPECT_EQ(w.ctx->state.skipOn, 1);
  w.Run(CMD_skip_is, {});
  EXPECT_EQ(w.Result(), 1);
}

TEST(SettingsCommands, SkipAndAutoSetTheirButtonRowsAndIcons) {
  SettingsWorld w;
  w.Init(3);
  w.Set(3, 5, "BTN_A", "click_a");
  w.Set(3, 6, "BTN_B", "click_b");
  // A style entry holds a button slot number: entry 0 names the slot skip_set drives, entry 1 the
  // one auto_set drives.
  w.Group(3).styles[0] = 5;
  w.Group(3).styles[1] = 6;
  w.ctx->textWindow.buttonGroup = 3;
  // With the page marked as read, skip_set passes its check whatever the skip-unread word holds.
  w.ctx->textWindow.pageRead = 1;
  w.ctx->textWindow.visible = 1;
  const KuvHandle click = w.Icon(0), skip = w.Icon(1), autoIcon = w.Icon(2);
  // The entry is looked up again on every call, so a check sees the row as the latest command left
  // it.
  auto row = [&](int i) { return FakeButtonSets::EntryOf(w.Group(3).buttonSet, w.Sprite(3, i))->row; };

  // 256 is on: skip, its icon and its button all say so.
  w.Run(CMD_skip_set, {256});
  // Any nonzero operand is stored as 1. 256 is a telling value because its low byte is 0, so
  // cutting it to a byte would read it as off.
  EXPECT_EQ(w.ctx->state.skipOn, 1);
  EXPECT_EQ(row(5), 3);
  EXPECT_EQ(w.ctx->textWindow.iconIndex, 1);
  EXPECT_TRUE(w.Shown(skip));
  EXPECT_TRUE(w.Traced(10, "skip_set 256"));
  w.Run(CMD_skip_set, {0});
  EXPECT_EQ(row(5), 0);
  EXPECT_FALSE(w.Shown(skip));
  EXPECT_FALSE(w.Shown(click)) << "icon 0 shows only while the page waits";

  // auto keeps the value it is given; the row is 3 x the value.
  w.Run(CMD_auto_set, {2});
  EXPECT_EQ(w.ctx->state.autoOn, 2);
  // For auto the value itself counts: 2 gives row 3 x 2 = 6, whereas skip's stored 1 gives row 3.
  EXPECT_EQ(row(6), 6);
  EXPECT_TRUE(w.Shown(autoIcon));
  w.Run(CMD_auto_is, {});
  EXPECT_EQ(w.Result(), 2);

  // A style naming a slot without a sprite only warns; the mode is set.
  w.Group(3).styles[0] = 40;
  // Slot 40 was never filled. The warning and the normal trace line both appear, so the command
  // carries on past the missing sprite instead of returning early.
  w.Run(CMD_skip_set, {1});
  EXPECT_EQ(w.ctx->state.skipOn, 1);
  EXPECT_TRUE(w.Traced(16, "*Warnning skip_set SpriteIcon is NULL !!"));
  EXPECT_TRUE(w.Traced(10, "skip_set 1"));
}

TEST(SettingsCommands, SelectIconLeavesEverythingWhileTheCurrentIconIsMissing) {
  SettingsWorld w;
  TextWindow& t = w.ctx->textWindow;
  t.visible = 1;
  // The index starts at 0 and the object of that current icon is looked at before the requested
  // one, so the call ends without moving to 1.
  AdvTextSelectIcon(w.ctx, 1);
  EXPECT_EQ(t.iconIndex, 0) << "no icon 0: nothing changes";
  w.Icon(0);
  const KuvHandle skip = w.Icon(1);
  // In novel mode the index still moves to 1 and the sprite alone stays hidden, so index and
  // visibility have to be checked separately.
  t.novelMode = 1;
  AdvTextSelectIcon(w.ctx, 1);
  EXPECT_EQ(t.iconIndex, 1);
  EXPECT_FALSE(w.Shown(skip)) << "a novel page shows no skip icon";
  t.novelMode = 0;
  t.externalSwitch = 1;
  // The page text is filled in because the trace line for an external switch ends with it.
  std::strcpy(t.pageText, "page");
  AdvTextSelectIcon(w.ctx, 1);
  EXPECT_FALSE(w.Shown(skip));
  EXPECT_TRUE(w.Traced(16, "bExternal = 1 : page"));
  t.externalSwitch = 0;
  // Icon 7 was never made here; asking for it keeps the index at 1 rather than storing a number
  // without an icon.
  AdvTextSelectIcon(w.ctx, 7);
  EXPECT_EQ(t.iconIndex, 1);
  // The same call now shows the sprite, which proves that the two modes hid it earlier and not the
  // way the icon was built.
  AdvTextSelectIcon(w.ctx, 1);
  EXPECT_TRUE(w.Shown(skip));
}

TEST(SettingsCommands, LpopPopsWhatThereIsAndSetsTheUnwindCount) {
  SettingsWorld w;
  w.Run(CMD_lpush, {w.Label("click_a")});
  // Operand 0 puts kCodeBase on top of the click_a address, so the stack now holds two entries in
  // a known order.
  w.Run(CMD_lpush, {0});
  EXPECT_EQ(w.Returns(), 2);
  EXPECT_EQ(w.Top()->value, kCodeBase);
  EXPECT_TRUE(w.Traced(10, "lpush " + std::to_string(kCodeBase)));
  w.Run(CMD_lsize, {});
  EXPECT_EQ(w.Result(), 2);
  // A label the script does not have pushes nothing.
  w.Run(CMD_lpush, {999});
  EXPECT_EQ(w.Returns(), 2);
  EXPECT_TRUE(w.Traced(0, "lpush : label 999 is not in the script"));

  // Three pops are asked for and two entries exist: both go, and the third logs its error once.
  // The unwind count becomes 2, but it is not simply the number popped, since count 0 below pops
  // one entry and leaves it at 0.
  w.Run(CMD_lpop, {3});
  EXPECT_EQ(w.Returns(), 0);
  EXPECT_EQ(w.ctx->state.unwindFramePairs, 2);
  // click_a was pushed first, so its address in the trace shows that the pop went down to the
  // bottom entry.
  EXPECT_TRUE(w.Traced(10, "lpop [" + std::to_string(w.At("click_a")) + "]"));
  // The lines are counted because Traced would also accept an error repeated for the same missing
  // entry.
  auto errors = w.kuv.TraceTexts(0);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), "error : lpop non stack"), 1);
  w.Run(CMD_lpush, {0});
  w.Run(CMD_lpop, {0});
  EXPECT_EQ(w.Returns(), 0) << "count 0 pops one";
  EXPECT_EQ(w.ctx->state.unwindFramePairs, 0);
}

TEST(SettingsCommands, MemoryStackRestoresTheFirst256IntsAndZeroesTheLevel) {
  SettingsWorld w;
  int32_t* t = w.ctx->vars.tempMemory;
  // Filling 300 ints goes past the 256 that are kept, so both sides of the limit can be seen:
  // t[255] comes back as 256 and t[256] stays at -1.
  for (int i = 0; i < 300; ++i) t[i] = i + 1;
  w.Run(CMD_push_memory_stack, {});
  for (int i = 0; i < 300; ++i) t[i] = -1;
  w.Run(CMD_pop_memory_stack, {});
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(t[255], 256);
  EXPECT_EQ(t[256], -1) << "only 256 ints are kept";
  EXPECT_EQ(w.ctx->vars.memoryStack.depth, 0);
  // Before the pop this int held 11, so 0 shows that the level was wiped and not merely left
  // behind by the lower depth.
  EXPECT_EQ(w.ctx->vars.memoryStack.levels[0][10], 0);
  w.Run(CMD_pop_memory_stack, {});
  EXPECT_TRUE(w.Traced(0, "pop memory stack none"));
}

TEST(SettingsCommands, NumberedVariablesOutsideTempMemoryAreNotWritten) {
  SettingsWorld w;
  // The four stubbed coordinates all differ, so a swapped axis or a value from the other command
  // would be noticed. The lambdas capture nothing, as the table holds plain function pointers.
  w.kuv.table.KuvInputGetMouseX = [] { return 123; };
  w.kuv.table.KuvInputGetMouseY = [] { return 45; };
  w.kuv.table.KuvWindowGetPos = [](int* x, int* y) {
    *x = 7;
    *y = 8;
    return 1;
  };
  int32_t* t = w.ctx->vars.tempMemory;
  // The two operands are checked one by one: 5000 drops x, yet y still reaches slot 3. The next
  // call does the reverse with -1.
  w.Run(CMD_get_mouse_pos, {5000, 3});
  EXPECT_EQ(t[3], 45);
  w.Run(CMD_get_mouse_pos, {2, -1});
  EXPECT_EQ(t[2], 123);
  w.Run(CMD_get_window_pos, {4095, -7});
  EXPECT_EQ(t[4095], 7);
  // Slots 2, 3 and 4095 are the ones written so far. A bad index wrapped round instead of dropped
  // would show here, for example 5000 - 4096 = 904. ASSERT stops at the first hit instead of
  // reporting thousands.
  for (int i = 4; i < 4095; ++i) ASSERT_EQ(t[i], 0) << i;
  // Headless, the monitor is the stand-in desktop.
  w.Run(CMD_get_monitor_size, {10, 11});
  EXPECT_EQ(t[10], 1920);
  EXPECT_EQ(t[11], 1080);
  w.Run(CMD_get_system_metrics, {80});
  EXPECT_EQ(w.Result(), 1);
  w.Run(CMD_get_system_metrics, {43});
  EXPECT_EQ(w.Result(), 3);
  w.Run(CMD_get_system_metrics, {1000});
  EXPECT_EQ(w.Result(), 0);
}

// 2026-03-04 05:06:07.089 UTC.
void FixedClock(int64_t* seconds, int64_t* nanoseconds) {
  *seconds = 1772600767;
  *nanoseconds = 89'500'000;
}

TEST(SettingsCommands, DateAndTimeComeFromTheLocalClock) {
  SettingsWorld w;
  // The text is copied into saved before setenv runs, because setenv may invalidate the pointer
  // from getenv. After that the pointer serves just to tell whether the variable existed.
  const char* was = std::getenv("TZ");
  const std::string saved = was ? was : "";
  // In UTC the fixed seconds give the same local date on every machine; tzset makes the C library
  // take up the new zone.
  setenv("TZ", "UTC", 1);
  tzset();
  host::SetRealtimeSource(FixedClock);
  w.Run(CMD_get_date_int, {});
  // Year x 10000 + month x 100 + day: 20260000 + 300 + 4.
  EXPECT_EQ(w.Result(), 20260304);
  w.Run(CMD_get_time_int, {});
  // Hour x 10000000 + minute x 100000 + second x 1000 + milliseconds: 50000000 + 600000 + 7000 +
  // 89. The extra half millisecond is cut off, and the hour 05 loses its leading zero.
  EXPECT_EQ(w.Result(), 50607089);
  // The -1 leaves out the day. Months count from 1, so March is 3.
  w.Run(CMD_get_date, {0, 1, -1});
  EXPECT_EQ(w.ctx->vars.tempMemory[0], 2026);
  EXPECT_EQ(w.ctx->vars.tempMemory[1], 3);
  // The checks above are EXPECTs, so a failed one still reaches this restore and later tests get
  // their own clock and zone.
  host::SetRealtimeSource(nullptr);
  if (was) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(SettingsCommands, SettingsWordsReachTheRecordAndThePlatform) {
  SettingsWorld w;
  w.Run(CMD_set_window_mode, {1});
  w.Run(CMD_set_effect_enable, {0});
  w.Run(CMD_set_skip_unread, {1});
  w.Run(CMD_aspect_position_enable, {1});
  w.Run(CMD_set_allmosaicthumbnail, {1});
  w.Run(CMD_set_hide_cursor_time, {3000});
  EXPECT_EQ(w.Word(kSysWindowMode), 1);
  EXPECT_EQ(w.Word(kSysTransitions), 0);
  EXPECT_EQ(w.Word(kSysSkipUnread), 1);
  EXPECT_EQ(w.Word(kSysAspectPosition), 1);
  EXPECT_EQ(w.Word(kSysCursorHideTime), 3000);
  // This setting is read through the engine hook that other modules use, not through a system
  // word.
  EXPECT_EQ(AdvEngineHooks().system.allMosaicIs(w.ctx), 1);
  // These three settings must also be passed on to the platform; a stored word alone would not
  // change the window, the effects or the cursor.
  for (const char* call : {"KuvWindowChangeMode", "KuvEffectEnable", "KuvCursorSetAutoHideTime"})
    EXPECT_NE(std::find(w.kuv.calls.begin(), w.kuv.calls.end(), call), w.kuv.calls.end()) << call;
  w.Run(CMD_get_hide_cursor_time, {});
  EXPECT_EQ(w.Result(), 3000);
  w.Run(CMD_get_window_mode, {});
  EXPECT_EQ(w.Result(), 1);

  // input_clear also drops the window's advance request.
  w.ctx->textWindow.advanceRequest = 1;
  w.Run(CMD_input_clear, {});
  EXPECT_EQ(w.ctx->textWindow.advanceRequest, 0);

  // key_canncel keeps both masks.
  w.Run(CMD_key_canncel, {8, 16});
  // The first operand goes to the saved mask and the second to the one in force; the unequal
  // values would reveal a swap.
  EXPECT_EQ(w.ctx->state.keyCancelSaved, 8);
  EXPECT_EQ(w.ctx->state.keyCancel, 16);
}

// The array is static because its address is handed back and must outlive the call.
const uint8_t* KeyADown(int* count) {
  static uint8_t keys[512] = {};
  keys[4] = 1;  // SDL's scancode of A
  *count = 512;
  return keys;
}

TEST(SettingsCommands, AsyncKeysReadOnlyWhileTheWindowIsActive) {
  SettingsWorld w;
  host::SetKeyStateSource(KeyADown, [] { return 0u; });
  // 0x41 is the letter A, which the stub holds down throughout, so the 0 comes from the inactive
  // window. The trace writes the code in decimal, as 65.
  w.Run(CMD_get_async_key, {0x41});
  EXPECT_EQ(w.Result(), 0) << "inactive";
  EXPECT_FALSE(w.Traced(10, "[0] get_async_key 65"));
  w.kuv.table.IsActive = [] { return 1; };
  w.Run(CMD_get_async_key, {0x41});
  EXPECT_EQ(w.Result(), 1);
  EXPECT_TRUE(w.Traced(10, "[1] get_async_key 65"));
  // B is up in the stub, which shows that the letter is translated to its own scancode and that
  // not every key reads as down.
  w.Run(CMD_get_async_key, {0x42});
  EXPECT_EQ(w.Result(), 0);
  host::SetKeyStateSource(nullptr, nullptr);
}

TEST(SettingsCommands, FontNamesGetTheirExtensionsAndTheFileIsMarkedSeen) {
  SettingsWorld w;
  // Static, so that the captureless stubs can reach it; it is cleared at once because it would
  // keep its entries if the test ran again in the same process.
  static std::vector<std::string> loaded;
  loaded.clear();
  w.kuv.table.KuvFontLoad = [](const char* n) {
    loaded.push_back(std::string("font ") + n);
    return 1;
  };
  w.kuv.table.KuvExFontLoad = [](const char* n) {
    loaded.push_back(std::string("ex ") + n);
    return 1;
  };
  w.kuv.table.KuvSetCursor = [](const char* n, int kind, int x, int y) {
    // For kind 1 the name pointer carries a number and not the address of a text, so it is printed
    // as an integer; reading it as a string would crash.
    loaded.push_back(kind == 1 ? "arrow " + std::to_string(reinterpret_cast<uintptr_t>(n))
                               : "cursor " + std::string(n) + " " + std::to_string(x) + "," + std::to_string(y));
    return 1;
  };
  // The same name operand gets .dat here and .tga from load_font_ex, so the extension depends on
  // the command and not on the file entry.
  w.Run(CMD_load_font, {int32_t(w.File("FONT1"))});
  w.Run(CMD_load_font_ex, {int32_t(w.File("FONT1"))});
  w.Run(CMD_set_cursor, {int32_t(w.File("BTN_A")), 3, 4});
  w.Run(CMD_set_cursor, {int32_t(kNoText), 3, 4});
  EXPECT_EQ(loaded, (std::vector<std::string>{"font FONT1.dat", "ex FONT1.tga", "cursor BTN_A.tga 3,4",
                                              "arrow 32512"}));
  EXPECT_TRUE(w.Traced(10, "set_cursor NULL"));
  EXPECT_TRUE(w.Traced(10, "load_font_ex FONT1.tga"));
}

TEST(SettingsCommands, SceneSkipRunsTheScriptOutsideAStepAndNeverNests) {
  SettingsWorld w;
  // The cursor is placed by hand because the command is run outside a step, and the script it runs
  // has to start at @count.
  w.ctx->cursor.pc = w.At("count");
  w.ctx->cursor.count = 2;
  // Operand 3 would remain as the count if the script did not reach its own scene_skip 7, which
  // overwrites it.
  w.Run(CMD_scene_skip, {3});
  EXPECT_EQ(w.ctx->state.sceneSkip, 1);
  EXPECT_EQ(w.ctx->state.sceneSkipCount, 7) << "the script's own scene_skip came last";
  EXPECT_EQ(w.ctx->cursor.count, 0u);
  // The run reached the script's own scene_skip inside its step, which went
  // on through the same instructions: each add ran once.
  EXPECT_EQ(w.ctx->vars.tempMemory[0], 2);
  // During a scene skip the answer is a mask with all bits but 0x20 set, 0xFFFFFFDF, so callers
  // cannot compare it with 1.
  EXPECT_EQ(AdvSkipIs(w.ctx), ~0x20u);
  w.ctx->vars.resultIndex = 1;
  w.Run(CMD_is_history_skip, {});
  EXPECT_EQ(w.Result(), 0);
}

TEST(SettingsCommands, TheGroupIsRegisteredButItsEmptySlot) {
  SettingsWorld w;
  int registered = 0;
  for (uint32_t code = CMD_skip_set; code <= CMD_get_on_pad; ++code) {
    const CommandHandler h = AdvCommandTable().Find(code);
    if (code == 0x00090040) {
      // The gap in the code range has a handler of its own, distinct from the one that marks a
      // command as not built, and it is left out of the count.
      EXPECT_EQ(h, AdvCommandUnnamed);
      continue;
    }
    EXPECT_NE(h, AdvCommandNotBuilt) << std::hex << code;
    ++registered;
  }
  // The fixed total catches a command that is added to or dropped from the range, which the loop
  // by itself would accept.
  EXPECT_EQ(registered, 68);
}

}  // namespace
