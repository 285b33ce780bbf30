// The tips table: the field tokenizer, kana rows, both sorts and the access
// file, through builder-made scripts where the commands are concerned.
#include <fstream>
#include <sstream>

#include "host/sjis.h"
#include "program/engine/state/engine_state.h"
#include "program/engine/tips/tips_table.h"
#include "tests/program/engine/commands/command_fixture.h"

namespace {

// Checks the tips table from its parts up to the commands: fields, records, kana rows and reading
// order first, then scripts that read, sort, search and save. Fields calls the tokenizer until it
// reports no more, carrying the position from call to call, and keeps the token of that last call
// too, since the final field arrives together with the false result. The script tests write
// TIPS.CSV and, where needed, the access file before the frame, because the whole script runs in
// it.
std::vector<std::string> Fields(const std::string& data) {
  std::vector<std::string> out;
  size_t position = 0;
  std::string token;
  for (bool more = true; more;) {
    more = AdvTipsCsvReadField(data.data(), &position, data.size(), &token);
    out.push_back(token);
  }
  return out;
}

TEST(TipsTable, FieldsDropSpacesQuotesAndComments) {
  using V = std::vector<std::string>;
  // Quotes are dropped and do not protect a comma. What they do is keep later spaces, and only
  // within the same field: the space before b is lost because b starts a new field. A two-byte
  // character keeps later spaces in the same way. CR LF ends a field, but a lone LF is part of the
  // text.
  const struct {
    std::string data;
    V fields;
  } cases[] = {
      {" x y ,b", {"xy", "b"}},
      {"\"a, b\",c", {"a", "b", "c"}},
      {"\"a b\"", {"a b"}},  // spaces after a quote stay
      {"a\r\n// note\r\nb,c", {"a", "b", "c"}},
      {"a\r\n// x\r\n\x82\xa0,c", {"a", "\x82\xa0", "c"}},  // a two-byte character after a comment stays whole
      {"a\nb,c", {"a\nb", "c"}},
      {"\x82\xa0 x,\x82", {"\x82\xa0 x", "\x82"}},  // a lead byte at the end stays inside the data
      {"a,,b", {"a", "", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Fields(c.data), c.fields) << c.data;
}

// Ten fields make two records and leave two over. Records are numbered from 0 in file order.
TEST(TipsTable, RecordsAreGroupsOfFourFieldsAndAShortLastGroupIsDropped) {
  const std::string data = "w0,r0,t0,u0\r\nw1,r1,t1,u1\r\nw2,r2";
  auto records = AdvTipsCsvParse(data.data(), data.size());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].number, 1);
  EXPECT_EQ(records[1].word, "w1");
  EXPECT_EQ(records[1].text4, "u1");
}

TEST(TipsTable, KanaRowsFollowTheSyllabary) {
  // The rows run from 0 to 9. Voiced and small kana count with the row of their plain form, so が
  // goes with か and ゃ with や, and ヴ goes with the vowels.
  const struct {
    const char* reading;
    int32_t row;
  } cases[] = {{"が", 1}, {"ン", 9}, {"ゃ", 7}, {"あ", 0}, {"を", 9}, {"ヴ", 0}, {"パ", 5}};
  for (const auto& c : cases) EXPECT_EQ(AdvTipsKanaRow(host::Utf8ToSjis(c.reading)), c.row) << c.reading;
  EXPECT_EQ(AdvTipsKanaRow("abc"), -1);
  // A single byte is too short for a two-byte character and must give -1 as well.
  EXPECT_EQ(AdvTipsKanaRow("a"), -1);
}

TEST(TipsTable, ReadingsCompareByCharacterAndAPrefixComesFirst) {
  EXPECT_TRUE(AdvTipsReadingLess("z", SJ("あ")));
  EXPECT_TRUE(AdvTipsReadingLess(SJ("か"), SJ("かき")));
  // Equal readings must not be less than each other, as a sort needs a strict order.
  EXPECT_FALSE(AdvTipsReadingLess(SJ("かき"), SJ("かき")));
  EXPECT_TRUE(AdvTipsReadingLess(SJ("が"), SJ("ン")));
}

// Binary mode in both directions keeps CR LF and the raw bytes of the access file as they are.
struct TipsTask : MainTask {
  explicit TipsTask(const std::vector<std::string>& lines) : MainTask(Lines(lines)) {}
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder.path() + "/" + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream f(folder.path() + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  std::string Access() const { return folder.path() + "/acc.dat"; }
};

// Four records with readings in the rows 1, 9, 7 and none, in an order that both the row values
// and the sort can be told from. The comment line must not become a record.
const std::string kTable = SJ("学校,がっこう,a,b\r\nン,ンー,c,d\r\n// a comment line\r\nや,ゃ,e,f\r\nABC,abc,g,h\r\n");

TEST(TipsCommands, ATableIsReadSortedSearchedAndCopiedOut) {
  TipsTask t({
      "strcpy $s0, \"tips.csv\", -1",
      "strcpy $s1, $s9, -1",
      "tips_csv_read $s0, $s1 -> W1",
      "tips_csv_get 0, 4, 0 -> W2",
      "tips_csv_get 1, 4, 0 -> W3",
      "tips_csv_get 2, 4, 0 -> W4",
      "tips_csv_get 3, 4, 0 -> W5",
      "tips_csv_search \"ABC\" -> W6",
      "tips_csv_search \"none\" -> W7",
      "tips_csv_sort",
      "tips_csv_get 0, 4, 0 -> W8",
      "tips_csv_get 0, 0, 0 -> W9",
      "strcpy $s2, \"<\", -1",
      "tips_csv_get 3, 1, $s2 -> W10",
      "tips_csv_get 4, 0, 0 -> W11",
      "tips_csv_get 3, 9, $s3 -> W12",
  });
  // The path of the access file is only known at run time, so it is put into slot 9 before the
  // script starts.
  std::strcpy(t.ctx->vars.stringVariables[9], t.Access().c_str());
  t.Write("TIPS.CSV", kTable);
  t.W(11) = 99;
  t.Frame();
  // The script asks for tips.csv and the file is TIPS.CSV, so the name is matched in upper case.
  // The result is the number of records.
  EXPECT_EQ(t.W(1), 4);
  EXPECT_EQ(t.W(2), 1);
  EXPECT_EQ(t.W(3), 9);
  EXPECT_EQ(t.W(4), 7);
  EXPECT_EQ(t.W(5), -1);
  EXPECT_EQ(t.W(6), 3);
  EXPECT_EQ(t.W(7), -1);
  EXPECT_TRUE(HasTrace(t.kuv, 0, "tips_csv_search not found [none]"));
  EXPECT_EQ(t.W(8), -1) << "the Latin reading sorts first";
  // ABC was record 3 when the table was read. In the same way ンー, last after the sort, still
  // answers with its number 1.
  EXPECT_EQ(t.W(9), 3) << "the number moves with its record";
  EXPECT_EQ(Slot(t, 2), "<" + SJ("ンー")) << "fields are appended to the variable";
  EXPECT_EQ(t.W(10), 1);
  // W11 held 99 before the run, so the 0 for a record beyond the table is a real answer.
  EXPECT_EQ(t.W(11), 0);
  EXPECT_EQ(t.W(12), 1);
}

TEST(TipsCommands, AccessFlagsRoundTripAndAShortFileLeavesTheRestAtZero) {
  TipsTask t({
      "strcpy $s0, \"tips.csv\", -1",
      "tips_csv_read $s0, $s9 -> W1",
      "tips_csv_get 0, 5, 0 -> W2",
      "tips_csv_get 0, 6, 0 -> W3",
      "tips_csv_get 1, 5, 0 -> W4",
      "tips_acc_set 1, 0, 12 -> W5",
      "tips_acc_set 1, 6, -1",
      "tips_acc_set 3, 2, 7",
      "tips_acc_set 4, 0, 1 -> W6",
      "tips_acc_save",
      "tips_csv_read $s0, $s9",
      "tips_csv_get 1, 5, 0 -> W7",
      "tips_csv_get 1, 6, 0 -> W8",
  });
  std::strcpy(t.ctx->vars.stringVariables[9], t.Access().c_str());
  t.Write("TIPS.CSV", kTable);
  // The file holds two characters per record, each the flag plus the character 0. This one covers
  // record 0 only, with the flags 2 and 3.
  t.Write("acc.dat", "23");
  t.Frame();
  EXPECT_EQ(t.W(1), 4);
  EXPECT_EQ(t.W(2), 2);
  EXPECT_EQ(t.W(3), 3);
  EXPECT_EQ(t.W(4), 0);
  EXPECT_EQ(t.W(5), 0);
  EXPECT_EQ(t.W(6), -1);
  // 12 is stored as the character <, twelve after 0, and -1 as the one just before 0. The 7 for
  // selector 2 of record 3 is stored nowhere, and record 4 does not exist, so the last two records
  // stay 0000.
  EXPECT_EQ(t.Read("acc.dat"), std::string("23<\x2f") + "0000");
  // The second read takes the flags from the saved file, so 12 and -1 have been through both
  // conversions.
  EXPECT_EQ(t.W(7), 12);
  EXPECT_EQ(t.W(8), -1);
}

TEST(TipsCommands, AnEmptyReadingFailsTheReadButKeepsTheTable) {
  TipsTask t({
      "strcpy $s0, \"tips.csv\", -1",
      "strcpy $s1, \"none.csv\", -1",
      "tips_csv_read $s0, $s9 -> W1",
      "tips_csv_get 1, 0, $s2 -> W2",
      "tips_csv_read $s1, $s9 -> W3",
      "tips_csv_get 1, 0, 0 -> W4",
  });
  t.Write("TIPS.CSV", "a,ra,x,y\r\nb,,x,y\r\n");
  t.Frame();
  EXPECT_EQ(t.W(1), 0);
  EXPECT_TRUE(HasTrace(t.kuv, 0, "tips_csv error line 1 : TIPS.CSV"));
  EXPECT_EQ(Slot(t, 2), "b");
  EXPECT_EQ(t.W(3), 0);
  EXPECT_TRUE(HasTrace(t.kuv, 0, "tips_csv_read error : NONE.CSV"));
  EXPECT_EQ(t.W(4), 1) << "a missing file keeps the old table";
}

TEST(TipsCommands, ListGroupsAreSortedOnlyBetweenSeparatorsAndAtTheEnd) {
  std::string table;
  const char* readings[] = {"か", "あ", "う", "お", "え", "い"};
  for (const char* r : readings) table += "w," + host::Utf8ToSjis(r) + ",x,y\r\n";
  TipsTask t({
      "strcpy $s0, \"tips.csv\", -1",
      "tips_csv_read $s0, $s9",
      "favsetmem 0, 5", "favsetmem 1, 3", "favsetmem 2, 10000",
      "favsetmem 3, 4", "favsetmem 4, 2", "favsetmem 5, -1",
      "favsetmem 6, 1", "favsetmem 7, 0",
      "tips_list_sort",
  });
  t.Write("TIPS.CSV", table);
  t.Frame();
  const int32_t* m = AdvFavoriteMemory();
  // The entries are record numbers ordered by their readings: い, お for 5, 3 stays, and え, う for 4,
  // 2 is turned round. 10000 separates the groups and -1 ends the list. Without the separator the
  // four would mix to 5, 2, 4, 3.
  EXPECT_EQ(std::vector<int32_t>(m, m + 8), (std::vector<int32_t>{5, 3, 10000, 2, 4, -1, 1, 0}));
}

}  // namespace
