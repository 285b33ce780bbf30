// graphic.dat: the writer's bytes, lookups, the record applied, damaged files.
#include <cstring>
#include <fstream>

#include "host/bytes.h"
#include "program/graphics/data/graphic_data.h"
#include "tests/program/graphics/graphics_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/graphicdat/graphicdat_writer.h"

namespace {

// Turns text records into the bytes of a graphic.dat. A refused build counts as a test failure but
// does not stop the test, so the caller goes on with whatever bytes came back.
std::string Dat(const std::string& source, bool scramble = false) {
  std::string bytes, error;
  EXPECT_TRUE(graphicdat::Build(source, scramble, &bytes, &error)) << error;
  return bytes;
}

// The key starts as all zeroes because a lookup compares the whole name field, tail included. A
// name as long as the field would fill it and leave no terminator.
GraphicInfo Key(const char* name) {
  GraphicInfo k{};
  std::strncpy(k.name, name, sizeof k.name);
  return k;
}

// Each test writes its own graphic.dat into a temporary folder, loads it through the platform
// double and asks for records by name.
class GraphicData : public GraphicsTest {
 protected:
  // The base goes first, since it sets up the double and the modules; then the double is pointed
  // at the folder that Load writes to.
  void SetUp() override {
    GraphicsTest::SetUp();
    kuv.ServeFilesFrom(folder.path());
  }
  // The table is freed before the count, so a block left over from a load shows up here. The base
  // comes last because it releases the list head that is the one expected block.
  void TearDown() override {
    AdvGraphicInfoFree();
    EXPECT_EQ(kuv.liveBlocks, 1) << "only the tagged list's head is left";
    GraphicsTest::TearDown();
  }
  // The stream is a temporary, closed at the end of its statement, so the bytes are on disk before
  // the load reads them. The result is the load's own: 1 for a table taken, 0 for none.
  int Load(const std::string& bytes) {
    std::ofstream(folder.path() + "/graphic.dat", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return AdvGraphicInfoLoad();
  }
  int Find(const char* name, GraphicInfo* out) { return AdvGraphicFindInfo(Key(name).name, out); }

  TempFolder folder{"graphic_dat"};
};

const char kSource[] =
    "// name flags file anime priority render x y scale colour cx cy\n"
    "bg01 0x1FE000 BG01_A walk 2 0 10 -20 50 0x80FF0000 3 4\n"
    "\n"
    "plain 0 PLAIN_FILE - -1 5 7 8 100 0 0 0\n"
    "bg01 0x2000 SECOND - 0 9 0 0 100 0 0 0\n";

TEST_F(GraphicData, TheWriterPinsTheLayout) {
  const std::string bytes = Dat(kSource);
  // The records begin after 16 header bytes and 255 buckets of 8 bytes: 16 + 2040 = 2056. Each
  // record takes 132 bytes.
  ASSERT_EQ(bytes.size(), 2056u + 3 * 132);
  EXPECT_EQ(host::LoadLe32(bytes.data() + 12), 3u);
  // Bucket 'b' holds both bg01 records in source order, 'p' the third.
  EXPECT_EQ(host::LoadLe16(bytes.data() + 16 + 'b' * 8), 2u);
  EXPECT_EQ(host::LoadLe32(bytes.data() + 16 + 'b' * 8 + 4), 0u);
  EXPECT_EQ(host::LoadLe16(bytes.data() + 16 + 'p' * 8), 1u);
  // A bucket holds a 16-bit count and, 4 bytes in, a byte offset counted from the first record.
  // Two records of 132 bytes come before "plain", hence 264.
  EXPECT_EQ(host::LoadLe32(bytes.data() + 16 + 'p' * 8 + 4), 264u);
  const char* r = bytes.data() + 2056;
  EXPECT_EQ(std::string(r, 5), std::string("bg01\0", 5));
  EXPECT_EQ(host::LoadLe32(r + 32), 0x1FE000u);
  EXPECT_STREQ(r + 36, "BG01_A");
  EXPECT_STREQ(r + 68, "walk");
  // Name, flags, file and anime take 32 + 4 + 32 + 32 = 100 bytes; these eight words fill the
  // remaining 32.
  const int32_t words[] = {2, 0, 10, -20, 50, int32_t(0x80FF0000u), 3, 4};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(int32_t(host::LoadLe32(r + 100 + 4 * k)), words[k]) << k;
  EXPECT_STREQ(r + 132 + 36, "SECOND");

  // Refused are a name of 33 bytes, a first byte of 0xFF, for which the 255 buckets have no place,
  // and a line with columns missing. A name of 32 bytes still fits, filling its field to the end.
  std::string bytes2, error;
  EXPECT_FALSE(graphicdat::Build(std::string(33, 'n') + " 0 - - 0 0 0 0 100 0 0 0\n", false, &bytes2, &error));
  EXPECT_FALSE(graphicdat::Build("\xFFname 0 - - 0 0 0 0 100 0 0 0\n", false, &bytes2, &error));
  EXPECT_FALSE(graphicdat::Build("short 0 -\n", false, &bytes2, &error));
  EXPECT_TRUE(graphicdat::Build(std::string(32, 'n') + " 0 - - 0 0 0 0 100 0 0 0\n", false, &bytes2, &error));
}

TEST_F(GraphicData, LookupsPlainAndScrambled) {
  GraphicInfo out;
  // The filler proves that a failed lookup clears the whole output and does not just leave it
  // alone.
  std::memset(&out, 0x55, sizeof out);
  EXPECT_EQ(AdvGraphicInfoLoad(), 0) << "no file";
  EXPECT_EQ(Find("bg01", &out), 0);
  const GraphicInfo zero{};
  EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0);

  for (bool scramble : {false, true}) {
    SCOPED_TRACE(scramble ? "scrambled" : "plain");
    ASSERT_EQ(Load(Dat(kSource, scramble)), 1);
    ASSERT_EQ(Find("bg01", &out), 1);
    EXPECT_STREQ(out.file, "BG01_A") << "the first of two equal names wins";
    EXPECT_EQ(out.scale, 50);
    ASSERT_EQ(Find("plain", &out), 1);
    EXPECT_EQ(out.flags, 0u);
    EXPECT_STREQ(out.file, "PLAIN_FILE");
    // "bg0" leads to the same bucket as "bg01", so this shows that a mere prefix is no match.
    EXPECT_EQ(Find("bg0", &out), 0);
    // Bytes after the terminator take part in the comparison.
    GraphicInfo key = Key("bg01");
    key.name[10] = 'x';
    EXPECT_EQ(AdvGraphicFindInfo(key.name, &out), 0);
    key = Key("\xFF");
    EXPECT_EQ(AdvGraphicFindInfo(key.name, &out), 0);
  }
}

TEST_F(GraphicData, ARecordAppliesWhatItsFlagsAndTheMaskAllow) {
  ASSERT_EQ(Load(Dat(kSource)), 1);
  std::vector<std::string> anime;
  // The hook is a plain function pointer and its lambda can capture nothing, so it reaches the
  // local vector through this static pointer. TearDown resets the hooks.
  static std::vector<std::string>* seen;
  seen = &anime;
  AdvGraphicLater().animLoad = [](const char* name, GraphicObject*) {
    seen->push_back(name);
    return 1;
  };
  GraphicInfo info;
  GraphicObject* o = Layer(0);
  ASSERT_EQ(Find("plain", &info), 1);
  // Flags of 0 allow nothing, even under the full mask.
  AdvGraphicSetInfo(o, &info, kInfoAll);
  EXPECT_TRUE(Ops(o).empty());
  EXPECT_EQ(o->info.flags, 0u) << "the object's copy is not replaced";

  ASSERT_EQ(Find("bg01", &info), 1);
  // 0x1FE000 sets bits 13 to 20. A render column of 0 arrives as mode 1, and a scale of 50 as 0.5.
  AdvGraphicSetInfo(o, &info, kInfoAll);
  EXPECT_EQ(Ops(o), (std::vector<std::string>{"SetRenderMode 1", "SetColor 80FF0000", "SetScale 0.5 0.5",
                                              "MovePos 10 -20 0", "SetCenterOffset 3 4"}));
  EXPECT_EQ(anime, std::vector<std::string>{"walk"});
  EXPECT_STREQ(o->info.file, "BG01_A");
  Ops(o).clear();
  // Only bit 13 passes both the record's flags and this mask, so the render mode is set alone.
  AdvGraphicSetInfo(o, &info, 0x2000);
  EXPECT_EQ(Ops(o), std::vector<std::string>{"SetRenderMode 1"});
  Ops(o).clear();
  AdvGraphicSetInfo(o, &info, kInfoAll & ~kInfoAnime);
  EXPECT_EQ(Ops(o).size(), 5u);
  EXPECT_EQ(anime.size(), 1u);
}

TEST_F(GraphicData, ShortAndDamagedFilesFailLookupsSafely) {
  GraphicInfo out;
  const std::string good = Dat(kSource);
  // One byte less than the 2056 that header and buckets need.
  EXPECT_EQ(Load(good.substr(0, 2055)), 0) << "shorter than its bucket table";
  std::string damaged = good;
  // The record area has 3 * 132 = 396 bytes, but two records from offset 200 would end at 464. The
  // load still succeeds, as the bucket table is complete; the lookup is what fails.
  host::StoreLe32(damaged.data() + 16 + 'b' * 8 + 4, 200);  // past the end
  host::StoreLe16(damaged.data() + 16 + 'p' * 8, 65535);
  ASSERT_EQ(Load(damaged), 1);
  EXPECT_EQ(Find("bg01", &out), 0);
  EXPECT_EQ(Find("plain", &out), 0);
  // Records cut off at the end of the file.
  ASSERT_EQ(Load(good.substr(0, good.size() - 1)), 1);
  // The lost byte belongs to the third record, at 264 to 395. Both records of bucket 'b' end
  // before it and can still be found.
  EXPECT_EQ(Find("plain", &out), 0);
  EXPECT_EQ(Find("bg01", &out), 1);
}

}  // namespace
