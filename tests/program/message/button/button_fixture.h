// The button module over the platform double: sprites, lists, clock and
// input from the double, and a scripted button family whose reaction per
// set the test gives frame by frame. Commands run through the real table.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/vm/vm.h"
#include "program/graphics/later/later_entries.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/main/modules.h"
#include "program/message/button/buttons.h"
#include "tests/support/engine_fixture.h"

// The platform's button sets as a test sees them.
struct FakeButtonSets {
  // An entry starts with ctrl 1 and row 0 whichever of the two entry calls made it. KuvButtonReset
  // puts ctrl to 0, not back to 1, and leaves row and flags alone.
  struct Entry {
    KuvHandle sprite;
    uint32_t flags;
    int ctrl = 1;
    int row = 0;
  };
  struct Set {
    KuvHandle hoverSound = 0, clickSound = 0;
    std::vector<Entry> entries;  // newest first
    KuvHandle answer[3] = {0, 0, 0};  // result, hover, pressed of GetReaction
    // KuvButtonSetReaction just records the sprite here and changes no answer, so a test that
    // wants the press to take effect must set answer itself.
    KuvHandle forced = 0;
    int reactionCalls = 0;
  };
  std::map<KuvHandle, Set> sets;
  // Handles count up and are not reused after a release, so a stale handle finds no set. Starting
  // above zero keeps 0 free to mean "no set".
  KuvHandle next = 0x500;
  int mode = 0;
  int inputClears = 0;

  // The table takes plain function pointers, so the lambdas below can't capture this and find
  // their object through this pointer instead. One instance may be live at a time, since a second
  // one would take over the calls of the first.
  static FakeButtonSets*& Current() {
    static FakeButtonSets* current = nullptr;
    return current;
  }
  // Gives null for a handle that was released or not created, which the lambdas turn into their
  // failure answers. Current() must be set, as it is dereferenced unchecked.
  static Set* SetOf(KuvHandle h) {
    auto it = Current()->sets.find(h);
    return it == Current()->sets.end() ? nullptr : &it->second;
  }
  // The pointer aims into the entries vector, so it is good only until the next entry is added or
  // deleted. If a sprite was entered twice, the newer entry is found, because the search starts at
  // the front.
  static Entry* EntryOf(KuvHandle h, KuvHandle sprite) {
    Set* s = SetOf(h);
    if (!s || !sprite) return nullptr;
    for (Entry& e : s->entries)
      if (e.sprite == sprite) return &e;
    return nullptr;
  }

  explicit FakeButtonSets(KuvApi& t) {
    Current() = this;
    t.KuvButtonCreateEx = [](KuvHandle hover, KuvHandle click) -> KuvHandle {
      const KuvHandle h = Current()->next++;
      Current()->sets[h] = Set{hover, click, {}, {0, 0, 0}, 0, 0};
      return h;
    };
    t.KuvButtonRelease = [](KuvHandle h) { return Current()->sets.erase(h) ? 1 : 0; };
    t.KuvButtonEntry = [](KuvHandle h, KuvHandle sprite) {
      Set* s = SetOf(h);
      if (!s) return 0;
      // No check for duplicates: entering a sprite twice gives two entries, and KuvButtonDelete
      // then removes the newer one and leaves the other.
      s->entries.insert(s->entries.begin(), Entry{sprite, 1});
      return 1;
    };
    t.KuvButtonEntryEx = [](KuvHandle h, KuvHandle sprite, uint32_t flags) {
      Set* s = SetOf(h);
      if (!s) return 0;
      s->entries.insert(s->entries.begin(), Entry{sprite, flags});
      return 1;
    };
    t.KuvButtonDelete = [](KuvHandle h, KuvHandle sprite) {
      Set* s = SetOf(h);
      if (!s) return 0;
      for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
        if (it->sprite == sprite) {
          s->entries.erase(it);
          return 1;
        }
      return 0;
    };
    t.KuvButtonCtrl = [](KuvHandle h, KuvHandle sprite, int state) {
      Entry* e = EntryOf(h, sprite);
      if (!e) return 0;
      e->ctrl = state;
      return 1;
    };
    t.KuvButtonGetCtrl = [](KuvHandle h, KuvHandle sprite) {
      Entry* e = EntryOf(h, sprite);
      // A missing entry and one whose ctrl is 0 both read as 0 here, whereas KuvButtonGetPos
      // answers -1 for a missing entry and so keeps it apart from row 0.
      return e ? e->ctrl : 0;
    };
    t.KuvButtonSetPos = [](KuvHandle h, KuvHandle sprite, int row) {
      Entry* e = EntryOf(h, sprite);
      if (!e) return 0;
      e->row = row;
      return 1;
    };
    t.KuvButtonGetPos = [](KuvHandle h, KuvHandle sprite) {
      Entry* e = EntryOf(h, sprite);
      return e ? e->row : -1;
    };
    t.KuvButtonReset = [](KuvHandle h, KuvHandle sprite) {
      Entry* e = EntryOf(h, sprite);
      if (!e) return 0;
      e->ctrl = 0;
      return 1;
    };
    t.KuvButtonSetReaction = [](KuvHandle h, KuvHandle sprite) {
      if (Set* s = SetOf(h)) s->forced = sprite;
      return 0;
    };
    t.KuvButtonIsProcessing = [](KuvHandle h) {
      Set* s = SetOf(h);
      // A set counts as processing while the pressed part of its answer is nonzero, so the third
      // argument of ButtonWorld::Answer steers this as well.
      return s && s->answer[2] ? 1 : 0;
    };
    t.KuvButtonGetHitSprite = [](KuvHandle h, int, int) -> KuvHandle {
      Set* s = SetOf(h);
      // The coordinates are ignored; the scripted hover sprite is the hit, so tests need not place
      // the mouse.
      return s ? s->answer[1] : 0;
    };
    t.KuvButtonGetReaction = [](KuvHandle h, KuvHandle* out) -> KuvHandle {
      Set* s = SetOf(h);
      if (!s) return 0;
      // Counted before the answer is given, so a test can prove that a locked or skipped group was
      // not asked at all.
      ++s->reactionCalls;
      if (out)
        for (int k = 0; k < 3; ++k) out[k] = s->answer[k];
      return s->answer[0];
    };
    t.KuvButtonMode = [](int mode) { Current()->mode = mode; };
    t.KuvInputClear = [] { ++Current()->inputClears; };
  }
  ~FakeButtonSets() { Current() = nullptr; }
};

// A loaded script with the button, layer and graphic modules reset around it. The constructor
// brings shared engine state to a known start and the destructor undoes it, so tests can follow
// one another in one process. The helpers run commands, script the reactions and step frames.
struct ButtonWorld : LoadedScript {
  static constexpr const char* kDefaultSource =
      // Record 0 names an image that is not served unless a test adds it.
      ".file AAAA\n.file BTN_A\n.file BTN_B\n.file BTN_C\n.file CLICK\n.file HOVER\n"
      "@start:\nnop\nnop\nend\n"
      "@click_a:\nnop\nend\n@hover_a:\nnop\nend\n@leave_a:\nnop\nend\n"
      "@click_b:\nnop\nend\n@hover_b:\nnop\nend\n@leave_b:\nnop\nend\n";

  // Built after the LoadedScript base, whose table it fills in, and still alive while the
  // destructor body below runs, so AdvButtonReleaseAll can reach the sets through the table.
  FakeButtonSets buttons{kuv.table};
  StartupSettings saved;

  explicit ButtonWorld(const std::string& source = kDefaultSource) : LoadedScript(source) {
    kuv.ServeLists();
    kuv.ServeClock();
    kuv.ServeSprites();
    kuv.ServeInput();
    kuv.ServeSound();
    kuv.ServeTaskData(gs.get());
    kuv.now = 1000;
    for (const char* name : {"BTN_A.png", "BTN_B.png", "BTN_C.png"}) kuv.loadable[name] = {64, 96};
    kuv.AddSound("CLICK.wav");
    kuv.AddSound("HOVER.wav");
    // The startup settings outlive this object, so they are copied here before the screen size is
    // changed and written back in the destructor.
    saved = AdvStartupSettings();
    AdvStartupSettings().screenWidth = 1280;
    AdvStartupSettings().screenHeight = 720;
    ctx->taggedList = kuv.table.KuvListCreate();
    AdvModulesInstall();
    AdvGraphicLaterReset();
    AdvGraphicModuleInit(ctx, false);
    AdvLayerModuleInit();
    AdvScriptReset(ctx);
    ctx->textWindow.buttonGroup = kTextNoButtonGroup;
    ctx->cursor.pc = kCodeBase + image.labelOffsets.at("start");
    // Points command results at work register 1, the register that Run seeds and Result reads.
    ctx->vars.resultIndex = 1;
    // Drops what the set-up itself traced, so Traced reports on the test's own commands.
    kuv.traces.clear();
  }
  ~ButtonWorld() {
    // Buttons and tagged entries go first, while the modules and the list they rely on still
    // exist; the list handle is released after that and set to 0 so that nothing uses it again.
    AdvButtonReleaseAll(ctx);
    AdvTaggedListFreeAll(ctx);
    AdvGraphicModuleInit(nullptr, false);
    AdvLayerModuleInit();
    AdvGraphicLaterReset();
    kuv.table.KuvListRelease(ctx->taggedList);
    ctx->taggedList = nullptr;
    AdvEngineHooksReset();
    AdvStartupSettings() = saved;
  }

  uint32_t File(const std::string& name) const { return image.fileRecords.at(name); }
  int32_t Label(const std::string& name) const { return int32_t(image.labelNumbers.at(name)); }
  // Three forms of a label are in use: Label is the number a command takes as argument,
  // labelOffsets holds the offset kept in records and snapshots, and At adds kCodeBase to that
  // offset to match cursor.pc.
  uint32_t At(const std::string& name) const { return kCodeBase + image.labelOffsets.at(name); }

  // A command with its arguments in pop order; the handler's answer.
  int Run(uint32_t code, std::vector<int32_t> args) {
    // Pushed from the back so that the first argument lies on top: {0, 5, 77} is pushed as 77, 5,
    // 0 and popped as 0, 5, 77.
    for (auto it = args.rbegin(); it != args.rend(); ++it) AdvArgPush(ctx, *it);
    // An unlikely value, so that a command which stores no result can be told from one that stores
    // 0.
    ctx->vars.workRegisters[1] = -12345;
    return AdvCommandTable().Find(code)(ctx);
  }
  int32_t Result() const { return ctx->vars.workRegisters[1]; }

  // btn_init of group g without sounds, and btn_set of slot i with labels
  // (names of the default script; "" for none).
  void Init(int g) { ASSERT_EQ(Run(CMD_btn_init, {g, int32_t(kNoText), int32_t(kNoText)}), 1); }
  // The ASSERT in this helper leaves the helper alone, not the test, so a test carries on after a
  // failed btn_set. The same goes for Init.
  void Set(int g, int i, const std::string& image, const std::string& click, const std::string& hover = "",
           const std::string& leave = "", int flags = 1) {
    auto label = [&](const std::string& n) { return n.empty() ? 0 : Label(n); };
    ASSERT_EQ(Run(CMD_btn_set, {g, i, int32_t(File(image)), label(click), label(hover), label(leave), flags}), 1);
  }
  ButtonGroup& Group(int g) { return ctx->buttons.groups[g]; }
  KuvHandle Sprite(int g, int i) { return AdvButtonRecordSprite(&Group(g).records[i]); }
  // Throws if the group has no live set, so call Init first, and fetch the reference again after a
  // load has rebuilt the groups.
  FakeButtonSets::Set& SetOf(int g) { return buttons.sets.at(Group(g).buttonSet); }
  // The reaction group g's set reports from now on.
  void Answer(int g, KuvHandle result, KuvHandle hover, KuvHandle pressed = 0) {
    FakeButtonSets::Set& s = SetOf(g);
    s.answer[0] = result;
    s.answer[1] = hover;
    s.answer[2] = pressed;
  }
  // One frame as the scheduler sees it: the lock's expiry, then the update.
  int Frame(uint32_t ms = 16) {
    kuv.now += ms;
    ButtonSystem& b = ctx->buttons;
    // A lock ends once its full length has passed: one of 50 ms begun at 1016 still holds at 1056
    // (40 ms) and is gone at 1076 (60 ms). AdvButtonUpdate is called after this, so it can act in
    // the very frame in which the lock ends.
    if (b.lockLength != 0 && kuv.now - b.lockStart >= uint32_t(b.lockLength)) b.lockLength = 0;
    return AdvButtonUpdate(ctx);
  }
  int Returns() { return AdvDataEntryCount(ctx, kListReturn); }
  const DataEntry* Top() { return AdvDataEntryGet(ctx, kListReturn, 0); }
  bool Traced(int window, const std::string& text) const {
    // The whole text must match; a message that merely contains it does not count.
    for (const std::string& t : kuv.TraceTexts(window))
      if (t == text) return true;
    return false;
  }
};
