/*
 * Checks how script values are stored and how text and file operands are turned into bytes,
 * including what refused input leaves behind. The simpler tests work on an empty game state with
 * the platform double, whose traces show the refusals. The operand tests load a small built
 * script, so that offsets and record numbers come from real tables, and attach their own bit maps
 * to the state. Such maps belong to the test and are detached again before they go out of scope.
 */
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include "tests/support/engine_fixture.h"
#include "program/engine/state/script_vars.h"
#include "host/file.h"
#include "host/sjis.h"
#include "kuv/include/kuv.h"
#include "tools/kuvpack/pacwriter.h"

namespace {

// A heap copy of the whole state, to show that a refused call touched nothing.
std::vector<uint8_t> Snapshot(const GameState* gs) {
  // The raw bytes include padding and pointers, so this serves only to compare one object with
  // itself before and after a call. Data behind the pointers is not covered.
  const auto* p = reinterpret_cast<const uint8_t*>(gs);
  return std::vector<uint8_t>(p, p + sizeof(GameState));
}

// Members are built in the order they are declared: ctx is taken from gs and has to stay below it.
class Vars : public ::testing::Test {
 protected:
  FakeKuv kuv;
  GameStatePtr gs = NewGameState();
  GameContext* ctx = &gs->ctx;
};

TEST_F(Vars, ArgumentsPopLastFirst) {
  AdvArgPush(ctx, 1);
  AdvArgPush(ctx, 2);
  AdvArgPush(ctx, 3);
  EXPECT_EQ(AdvArgPop(ctx), 3);
  EXPECT_EQ(AdvArgPop(ctx), 2);
  EXPECT_EQ(AdvArgPop(ctx), 1);
  EXPECT_TRUE(kuv.traces.empty());
  // Popping an empty stack gives 0 and a trace, and the index does not go below 0.
  EXPECT_EQ(AdvArgPop(ctx), 0);
  EXPECT_EQ(ctx->vars.argIndex, 0);
  EXPECT_EQ(kuv.TraceTexts(0), std::vector<std::string>{"not stack"});
}

TEST_F(Vars, FullStackTracesAndKeepsTheValueOut) {
  // The trace comes with the push that fills the last of the 64 places, not only with the first
  // value lost, so 63 pushes are the most that stay silent.
  for (int i = 0; i < 63; ++i) AdvArgPush(ctx, i);
  EXPECT_TRUE(kuv.traces.empty());
  AdvArgPush(ctx, 63);  // fills the stack: stored and traced
  AdvArgPush(ctx, 64);  // not stored
  EXPECT_EQ(kuv.TraceTexts(0), (std::vector<std::string>{"stack over", "stack over"}));
  EXPECT_EQ(ctx->vars.argIndex, 64);
  EXPECT_EQ(ctx->vars.argStack[63], 63);
  EXPECT_EQ(AdvArgPop(ctx), 63);
}

TEST_F(Vars, ResultGoesToTheNamedRegisterOrNowhere) {
  ctx->vars.resultIndex = 254;
  AdvSetResult(ctx, -7);
  EXPECT_EQ(ctx->vars.workRegisters[254], -7);
  // Register 254 is accepted above, and 255 is the first index refused. Comparing the whole state
  // also catches a stray write elsewhere in it; the traces are kept in the double and do not
  // disturb the comparison.
  for (int bad : {255, -1, 0x7FFFFFFF}) {
    ctx->vars.resultIndex = bad;
    auto before = Snapshot(gs.get());
    AdvSetResult(ctx, 5);
    EXPECT_EQ(Snapshot(gs.get()), before) << bad;
  }
  EXPECT_EQ(kuv.TraceTexts(0).size(), 3u);
}

TEST_F(Vars, StringVariablesOutsideSixteenAreEmpty) {
  std::strcpy(ctx->vars.stringVariables[15], "last");
  EXPECT_STREQ(AdvGetVarString(ctx, 15), "last");
  EXPECT_STREQ(AdvGetVarString(ctx, 16), "");
  EXPECT_STREQ(AdvGetVarString(ctx, -1), "");
  EXPECT_EQ(kuv.TraceTexts(0), (std::vector<std::string>{"AdvGetVarString(16): Out of Range",
                                                         "AdvGetVarString(-1): Out of Range"}));
}

// Only words 0 to 255 are saved, so word 256 keeps the -1 written after the push. The stack has 32
// levels: a pop at depth 0 and the 33rd push are traced and leave the depth alone.
TEST_F(Vars, MemoryStackSavesTheFirst256TempWords) {
  ScriptVars& v = ctx->vars;
  for (int i = 0; i < kTempMemorySize; ++i) v.tempMemory[i] = i;
  AdvMemoryStackPush(&v);
  for (int i = 0; i < kTempMemorySize; ++i) v.tempMemory[i] = -1;
  AdvMemoryStackPop(&v);
  EXPECT_EQ(v.tempMemory[0], 0);
  EXPECT_EQ(v.tempMemory[255], 255);
  EXPECT_EQ(v.tempMemory[256], -1);
  EXPECT_EQ(v.memoryStack.depth, 0);
  EXPECT_EQ(v.memoryStack.levels[0][255], 0);  // the level is cleared
  AdvMemoryStackPop(&v);
  for (int i = 0; i < 33; ++i) AdvMemoryStackPush(&v);
  EXPECT_EQ(v.memoryStack.depth, 32);
  EXPECT_EQ(kuv.TraceTexts(0), (std::vector<std::string>{"pop memory stack none", "push memory stack over"}));
}

// Texts and file names against a builder-made Text.dat and File.dat.
class Operands : public ::testing::Test {
 protected:
  // The state is reached through the loaded script, so gs and ctx are set only once s has been
  // built. With three files and two texts, each map needs a single byte.
  Operands()
      : s(R"(
.text "first"
.text "日本語"
.file BG01
.file CG_A
.file ZZZ
)") {
    gs = s.gs.get();
    ctx = s.ctx;
    // Bit maps as the system file gives them: count / 4 + 1 and count / 8 + 1 bytes.
    gs->fileSeenBits = seen;
    gs->fileSeenBytes = sizeof seen;
    gs->textReadBits = read;
    gs->textReadBytes = sizeof read;
  }
  // The maps are members declared after s and are destroyed before it, so the state must let go of
  // them here.
  ~Operands() override {
    gs->fileSeenBits = nullptr;
    gs->textReadBits = nullptr;
  }
  LoadedScript s;
  GameState* gs;
  GameContext* ctx;
  uint8_t seen[1] = {};
  uint8_t read[1] = {};
};

// An operand is an offset into Text.dat, a flagged string variable number or kNoText. The result
// starts with the 4-byte unit word, zero for a variable, and then come the characters.
TEST_F(Operands, TextOperands) {
  std::strcpy(ctx->vars.stringVariables[2], "var");
  uint32_t first = s.image.textOffsets.at("first");
  uint32_t second = s.image.textOffsets.at(SJ("日本語"));
  struct Case {
    uint32_t operand;
    uint32_t capacity;
    int result;
    std::string expected;  // the whole destination
  };
  // For the first case, the unit word, "first" and its terminator take 10 bytes, and the other 2
  // come from the next entry. Capacity 6 leaves one character and the terminator. Refused operands
  // return 0 and give a destination of zeros.
  const Case cases[] = {
      // capacity bytes from the offset: the next entry's unit word follows.
      {first, 12, 1, std::string("\0\0\0\0first\0\x01\0", 12)},
      {first, 6, 1, std::string("\0\0\0\0f\0", 6)},  // cut, still terminated
      {second, 16, 1, std::string("\x01\0\0\0", 4) + SJ("日本語") + std::string(6, '\0')},
      {kStringVarFlag | 2, 10, 1, std::string("\0\0\0\0var\0\0\0", 10)},
      {kStringVarFlag | 2, 6, 1, std::string("\0\0\0\0v\0", 6)},
      {kNoText, 5, 1, std::string(5, '\0')},
      {kStringVarFlag | 16, 5, 0, std::string(5, '\0')},
      {15, 5, 0, std::string(5, '\0')},                   // inside the header
      {ctx->data.textSize, 5, 0, std::string(5, '\0')},  // past the image
      {0xA0000000, 5, 0, std::string(5, '\0')},
  };
  for (const Case& c : cases) {
    // The filler shows destination bytes that the call did not write, as the whole capacity is
    // compared.
    std::string dest(c.capacity, '\x55');
    EXPECT_EQ(AdvGetText(dest.data(), ctx, c.operand, c.capacity), c.result) << std::hex << c.operand;
    EXPECT_EQ(dest, c.expected) << std::hex << c.operand;
  }
}

TEST_F(Operands, TextNearTheImageEndCopiesOnlyWhatIsThere) {
  // An offset inside an entry is accepted. Two bytes are left in the image; the other 62 of the
  // destination must be zeros and not what lies behind the image.
  uint32_t last = ctx->data.textSize - 2;  // the last character of the last text and its terminator
  std::string dest(64, '\x55');
  EXPECT_EQ(AdvGetText(dest.data(), ctx, last, 64), 1);
  EXPECT_EQ(dest, SJ("語").substr(1) + std::string(63, '\0'));
}

TEST_F(Operands, FileNamesFromVariablesAreUpperCasedAndMarked) {
  char name[32];
  std::strcpy(ctx->vars.stringVariables[0], "cg_a");
  ASSERT_EQ(AdvGetFileName(ctx, name, kStringVarFlag | 0, 1), 1);
  EXPECT_EQ(std::string(name, 32), std::string("CG_A") + std::string(28, '\0'));
  // 3 means that both bits of the record's pair are set. The name was found although the variable
  // held it in lower case.
  EXPECT_EQ(AdvFileSeenGet(gs, s.image.fileRecords.at("CG_A")), 3);

  // "http" names stay as written and are not looked up.
  std::strcpy(ctx->vars.stringVariables[1], "http://x/cg_a");
  // Marking is asked for here too, yet a name without a record succeeds.
  ASSERT_EQ(AdvGetFileName(ctx, name, kStringVarFlag | 1, 1), 1);
  EXPECT_STREQ(name, "http://x/cg_a");

  // The second byte of a double-byte character is not a letter to change.
  std::strcpy(ctx->vars.stringVariables[3], "\x83\x61z");
  ASSERT_EQ(AdvGetFileName(ctx, name, kStringVarFlag | 3, 0), 1);
  // 0x61 is the code of "a", but after the lead byte 0x83 it is half of a character. Changing it
  // would name another file; the z behind it is a letter of its own.
  EXPECT_STREQ(name, "\x83\x61Z");

  // At most 31 characters are taken.
  std::memset(ctx->vars.stringVariables[4], 'a', 40);
  ASSERT_EQ(AdvGetFileName(ctx, name, kStringVarFlag | 4, 0), 1);
  // With its terminator the cut name fills the 32-byte buffer exactly.
  EXPECT_EQ(std::string(name), std::string(31, 'A'));
}

// Names with half-width katakana (single bytes of 0x80 or more) before a-z:
// a string variable resolves to the very bytes that the archive writer and
// the script builder stored, and the archive finds its entry by either form.
TEST(FileNames, HighByteNamesResolveAlikeThroughAVariableAnArchiveAndFileDat) {
  const std::string names[] = {SJ("ｱa.png"), SJ("ｱｲb.ogg"), SJ("ｱヂ.png"), SJ("表a.qim"), "cg_b.png"};
  std::vector<kuvpack::PacFile> files;
  std::string source;
  for (const std::string& n : names) {
    files.push_back({n, "data of " + n});
    // The source is UTF-8, and the builder stores the names in Shift-JIS, the form in which the
    // archive gets them directly.
    source += ".file \"" + host::SjisToUtf8(n) + "\"\n";
  }
  std::string pac, error;
  ASSERT_TRUE(kuvpack::BuildPac(files, &pac, &error)) << error;
  std::set<std::string> stored;  // the archive's 32-byte entry names
  const uint32_t count = Le32(pac, 4);
  // Entries of 40 bytes start at byte 2052, and the first 32 bytes of each are the name.
  for (uint32_t j = 0; j < count; ++j) stored.insert(pac.substr(2052 + 40 * j, 32));

  LoadedScript s(source);
  // The search path is given without the extension: no folder "arc" is made, only the archive
  // arc.pac.
  const std::string folder = s.folder.path() + "/arc";
  std::ofstream(folder + ".pac", std::ios::binary) << pac;
  // The search paths are shared by the whole process, so those of an earlier test are dropped
  // before new ones are set.
  KuvSystemPathUninit();
  ASSERT_EQ(KuvSystemPathInit(), 1);
  ASSERT_EQ(KuvSystemPathSet(folder.c_str()), 1);
  uint8_t seen[2] = {};
  s.gs->fileSeenBits = seen;
  s.gs->fileSeenBytes = sizeof seen;

  for (const std::string& n : names) {
    SCOPED_TRACE(host::SjisToUtf8(n));
    std::strcpy(s.ctx->vars.stringVariables[0], n.c_str());
    char name[32];
    ASSERT_EQ(AdvGetFileName(s.ctx, name, kStringVarFlag | 0, 1), 1);
    // All 32 bytes are looked up, so the padding behind the name has to match the archive's as
    // well.
    EXPECT_EQ(stored.count(std::string(name, 32)), 1u);
    const int32_t record = AdvFileFind(&s.ctx->data, name);
    ASSERT_GE(record, 0) << "not in File.dat";
    EXPECT_EQ(AdvFileSeenGet(s.gs.get(), uint32_t(record)), 3);
    // Both the upper-cased result and the name as written must open the same entry.
    for (const char* asked : {static_cast<const char*>(name), n.c_str()}) {
      FileWindow w{};
      KuvFile h = KuvFileCreate(asked, &w);
      ASSERT_NE(h, KUV_INVALID_FILE);
      EXPECT_EQ(w.size, ("data of " + n).size());
      host::CloseHandle(h);
    }
  }
  s.gs->fileSeenBits = nullptr;
  KuvSystemPathUninit();
}

TEST_F(Operands, FileRecordsAndRefusals) {
  char name[32];
  uint32_t zzz = s.image.fileRecords.at("ZZZ");
  // A record number serves directly as the operand. With the last argument 0 the name is resolved
  // but not marked as seen.
  ASSERT_EQ(AdvGetFileName(ctx, name, zzz, 0), 1);
  EXPECT_STREQ(name, "ZZZ");
  EXPECT_EQ(AdvFileSeenGet(gs, zzz), 0);
  ASSERT_EQ(AdvGetFileName(ctx, name, zzz, 1), 1);
  EXPECT_EQ(AdvFileSeenGet(gs, zzz), 3);
  // A seen file keeps its pair: clearing "new" by hand stays cleared.
  seen[0] &= uint8_t(~(2u << (2 * zzz)));
  ASSERT_EQ(AdvGetFileName(ctx, name, zzz, 1), 1);
  // ZZZ is record 2, so its "new" bit is 2 << 4 = 0x20. Clearing it turns the pair from 3 into 1,
  // and marking again does not bring it back.
  EXPECT_EQ(AdvFileSeenGet(gs, zzz), 1);

  // Naming no file is a success with an empty name, unlike the refused operands below, which also
  // clear the name but return 0.
  for (uint32_t none : {kNoText, kNoStringVar}) {
    std::memset(name, 'x', 32);
    EXPECT_EQ(AdvGetFileName(ctx, name, none, 1), 1);
    EXPECT_EQ(std::string(name, 32), std::string(32, '\0'));
  }
  // The records are 0 to 2, so 3 is the first beyond the table, as 16 is the first string variable
  // beyond its array. Marking is asked for, yet the map must not change.
  for (uint32_t bad : {3u, 0x0FFFFFFEu, kStringVarFlag | 16u}) {
    uint8_t seenBefore = seen[0];
    std::memset(name, 'x', 32);
    EXPECT_EQ(AdvGetFileName(ctx, name, bad, 1), 0) << std::hex << bad;
    EXPECT_EQ(std::string(name, 32), std::string(32, '\0'));
    EXPECT_EQ(seen[0], seenBefore);
  }
}

TEST(FileFind, BinarySearchOverUnsignedBytes) {
  // Names with bytes above 0x7F sort after ASCII.
  std::string source;
  std::vector<std::string> names;
  // These names run from F1000 to F1252 in steps of 7 and take records 0 to 36. The kana name must
  // then be record 37; compared as signed bytes, it would sort before them.
  for (int i = 0; i < 37; ++i) names.push_back("F" + std::to_string(1000 + i * 7));
  names.push_back("\xE3\x81\x82");  // a kana in UTF-8: stored as 0x82 0xA0
  for (auto& n : names) source += ".file " + n + "\n";
  LoadedScript s(source);
  for (auto& [name, record] : s.image.fileRecords) {
    char key[32] = {};
    std::memcpy(key, name.data(), name.size());
    EXPECT_EQ(AdvFileFind(&s.ctx->data, key), int32_t(record)) << name;
  }
  EXPECT_EQ(s.image.fileRecords.at(SJ("あ")), 37u);
  // The absent name falls between F1000 and F1007, so the search has to end between two
  // neighbours.
  char absent[32] = "F1001";
  EXPECT_EQ(AdvFileFind(&s.ctx->data, absent), -1);
  // A set without a loaded table gives "not found" instead of being read.
  DataFileSet empty{};
  EXPECT_EQ(AdvFileFind(&empty, absent), -1);
}

TEST(BitMaps, PairsAndBitsStayInsideTheirMaps) {
  GameStatePtr gs = NewGameState();
  uint8_t seen[2] = {};
  uint8_t read[2] = {};
  gs->fileSeenBits = seen;
  gs->fileSeenBytes = 2;
  gs->textReadBits = read;
  gs->textReadBytes = 2;
  // Each file record has two bits, four records to a byte: record 5 is in byte 1 at shift 2, and 3
  // << 2 = 0x0C. Texts have one bit each, so unit 9 is bit 1 of byte 1.
  EXPECT_EQ(AdvFileSeenMark(gs.get(), 5), 1);
  EXPECT_EQ(seen[1], 0x0C);  // record 5: bits 2 and 3 of byte 1
  EXPECT_EQ(AdvFileSeenClear(gs.get(), 5), 1);
  EXPECT_EQ(seen[1], 0);
  EXPECT_EQ(AdvTextReadSet(gs.get(), 9), 1);
  EXPECT_EQ(read[1], 0x02);
  EXPECT_EQ(AdvTextReadIs(gs.get(), 9), 1);
  EXPECT_EQ(AdvTextReadIs(gs.get(), 8), 0);
  // Two bytes hold file records 0 to 7 and text units 0 to 15, so 8 and 16 are the first numbers
  // refused.
  EXPECT_EQ(AdvFileSeenMark(gs.get(), 8), 0);
  EXPECT_EQ(AdvTextReadSet(gs.get(), 16), 0);
  EXPECT_EQ(AdvTextReadIs(gs.get(), 0xFFFFFFFF), 0);
  gs->fileSeenBits = nullptr;
  gs->textReadBits = nullptr;
}

}  // namespace
