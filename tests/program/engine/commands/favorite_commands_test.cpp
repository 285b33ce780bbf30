// The favourite-voice list: numbering, capacity, deletion and the list file,
// through builder-made scripts; the list-file reader over cut and odd bytes.
#include <cstring>
#include <fstream>
#include <sstream>

#include "program/engine/favorite/favorite_list.h"
#include "program/engine/state/engine_state.h"
#include "tests/program/engine/commands/command_fixture.h"

namespace {

// Checks the favourite list from two sides. Script tests build a FavoriteTask, run their lines
// with one Frame() and then look at the W results, the global list and the saved file. The
// FavoriteList tests call the parser and the voice expansion directly on byte strings. The list
// and its capacity are globals that outlive a test, so the fixture resets both on entry and exit.
// It also puts the list file's path into string variable 9, which the scripts name as $s9.
struct FavoriteTask : MainTask {
  explicit FavoriteTask(const std::vector<std::string>& lines) : MainTask(Lines(lines)) {
    AdvFavoriteList().Clear();
    AdvFavoriteCapacity() = 0;
    std::strcpy(ctx->vars.stringVariables[9], List().c_str());
  }
  ~FavoriteTask() {
    AdvFavoriteList().Clear();
    AdvFavoriteCapacity() = 0;
  }
  std::string List() const { return folder.path() + "/fav.txt"; }
  std::string Read(const std::string& path) const {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
};

TEST(FavoriteCommands, NumbersCapacityDeletionAndTheListFile) {
  FavoriteTask t({
      "fav_set_file $s9",
      "favadd -1, \"n\", \"v\", \"t\" -> W1",
      "fav_set_capacity 10",
      "favadd -1, \"n\", \"v\", \"t\" -> W2",
      "fav_set_file $s9",
      "favadd 3, \"A\", \"v3\", \"<b>one</b> two\" -> W3",
      "favadd 7, \"B\", \"v7\", \"x\" -> W4",
      "favadd -5, \"C\", \"v8\", \"y<open\" -> W5",
      "favsetflag 2, 0x1FF -> W6",
      "favdel 1 -> W7",
      "favdel 3 -> W8",
      "favsearchno -1 -> W9",
      "favsave -> W10",
      "fav_reload",
      "favsearchno 8 -> W11",
      "favget 0, 4, $s1 -> W12",
      "favget 1, 1, 0 -> W13",
      "favget 2, 0, 0 -> W14",
      "favget 1, 2, 0 -> W15",
      "favget 1, 9, $s2 -> W16",
  });
  // A value no command here returns, so an untouched W15 can be told from a 0 or -1 result.
  t.W(15) = 99;
  t.Frame();
  EXPECT_EQ(t.W(1), -1) << "nothing is added before the capacity is set";
  EXPECT_EQ(t.W(2), 0) << "a negative number into an empty list gives 0";
  EXPECT_EQ(t.W(3), 3);
  EXPECT_EQ(t.W(4), 7);
  // The second fav_set_file dropped the entry numbered 0, so the list holds 3 and 7; a negative
  // number then takes the highest plus one, 7 + 1 = 8.
  EXPECT_EQ(t.W(5), 8);
  EXPECT_EQ(t.W(6), 1);
  EXPECT_EQ(t.W(7), 1);
  EXPECT_EQ(t.W(8), 0);
  // favdel 1 removed index 1, number 7, by marking it: it keeps its place until the reload.
  EXPECT_EQ(t.W(9), 1) << "-1 finds the deleted entry";
  EXPECT_EQ(t.W(10), 1);
  // The deleted entry is not written. Tags are gone from the texts, and an unclosed one takes the
  // rest with it, so "y<open" ends as "y". Flag 0x1FF comes out as -1, its low byte read as
  // signed.
  EXPECT_EQ(t.Read(t.List()), "000003,0,\"A\",\"v3\",\"one two\"\r\n000008,-1,\"C\",\"v8\",\"y\"\r\n");
  EXPECT_EQ(t.W(11), 1) << "the reload closes up the list";
  EXPECT_EQ(t.W(12), 1);
  EXPECT_EQ(Slot(t, 1), "one two");
  // This -1 is the stored flag of entry 8, not an error.
  EXPECT_EQ(t.W(13), -1);
  EXPECT_EQ(t.W(14), -1) << "the reload dropped the deleted entry";
  EXPECT_EQ(t.W(15), 99) << "a text field without a string variable leaves the result";
  EXPECT_EQ(t.W(16), -1);
}

TEST(FavoriteCommands, TextsAreCutToTheirFieldsAndAMixFileExpandsTheVoice) {
  const std::string longName(300, 'n');
  FavoriteTask t({
      "fav_set_capacity 4",
      "favadd 1, \"" + longName + "\", \"" + std::string(200, 'v') + "\", \"t\"",
      "favaddex 2, \"n\", \"voice01\", \"t\" -> W1",
      "favaddex 3, \"n\", \"a|b\", \"t\"",
      "favaddex 4, \"n\", \"nomix\", \"t\"",
      "favaddex 5, \"n\", \"v\", \"t\" -> W2",
  });
  std::string mix(64, '\0');
  std::memcpy(&mix[0], "abc_1", 5);
  // 0x61 is also the letter a, but here it is the second byte of a Shift-JIS character and must
  // not be turned into upper case; only the x after it may change.
  std::memcpy(&mix[32], "\x82\x61x", 3);
  std::ofstream(t.folder.path() + "/VOICE01.mix", std::ios::binary) << mix;
  // This file exists so that "a|b" staying as it is comes from the bar already in the voice, not
  // from a missing mix file.
  std::ofstream(t.folder.path() + "/A|B.mix", std::ios::binary) << mix;
  t.Frame();
  const FavoriteList& list = AdvFavoriteList();
  ASSERT_EQ(list.count, 4);
  EXPECT_EQ(std::string(list.entries[0].name), std::string(254, 'n'));
  EXPECT_EQ(std::string(list.entries[0].voice), std::string(127, 'v'));
  EXPECT_EQ(t.W(1), 2);
  EXPECT_EQ(std::string(list.entries[1].voice), "voice01|ABC_1|\x82\x61X");
  EXPECT_EQ(std::string(list.entries[2].voice), "a|b");
  EXPECT_EQ(std::string(list.entries[3].voice), "nomix");
  EXPECT_EQ(t.W(2), -1) << "the capacity is reached";
}

TEST(FavoriteList, TheReaderStopsAtTheEndOfItsData) {
  // An entry cut off at any field still counts as one, with the fields not reached left empty. A
  // number too large stops at INT32_MAX. An overlong name is cut to 254 bytes, yet reading goes on
  // behind its closing quote, so voice and text stay in their places.
  const struct {
    std::string data;
    int32_t count;
    int32_t number;
    std::string name, voice, text;
  } cases[] = {
      {"000012,1,\"A\",\"B\",\"C\"\r\n", 1, 12, "A", "B", "C"},
      {"000012,1,\"A\",\"B\",\"C", 1, 12, "A", "B", "C"},
      {"000012,1,\"A\",\"B", 1, 12, "A", "B", ""},
      {"99999999999999,", 1, INT32_MAX, "", "", ""},
      {"-7", 1, -7, "", "", ""},
      {"5,0,\"" + std::string(400, 'x') + "\",\"v\",\"t\"\r\n", 1, 5, std::string(254, 'x'), "v", "t"},
  };
  for (const auto& c : cases) {
    FavoriteList list;
    EXPECT_EQ(list.Parse(c.data.data(), c.data.size()), c.count) << c.data;
    EXPECT_EQ(list.entries[0].number, c.number) << c.data;
    EXPECT_EQ(std::string(list.entries[0].name), c.name) << c.data;
    EXPECT_EQ(std::string(list.entries[0].voice), c.voice) << c.data;
    EXPECT_EQ(std::string(list.entries[0].text), c.text) << c.data;
  }
}

TEST(FavoriteList, AMixRecordWithoutANulStaysInsideItsRecord) {
  // 40 bytes are one full 32-byte record and a rest of 8, which adds nothing.
  std::string mix(40, 'q');
  EXPECT_EQ(AdvFavoriteVoiceSet("v", mix), "v|" + std::string(32, 'Q'));
  // 300 bytes hold 9 full records, of which 8 are used: 1 byte for "v" and 8 times a bar with 32
  // letters, 265 in all.
  EXPECT_EQ(AdvFavoriteVoiceSet("v", std::string(300, 'a')).size(), 1 + 8 * 33u) << "at most 8 records";
}

}  // namespace
