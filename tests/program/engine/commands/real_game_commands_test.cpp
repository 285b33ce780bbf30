// The calc, string, INI and data-file commands in the built program: the
// script writes what it computed into an INI file of the save folder.
#include <gtest/gtest.h>

#include "host/file.h"
#include "tests/support/game_folder.h"

namespace {

// Runs whole scripts in the built program instead of a test fixture. A GameFolder takes the script
// and its data files, Run() starts the game and must return 0, and the test then reads what the
// script left behind. Since W values cannot be seen from outside, the script formats them into one
// line and stores it in an INI file, whose text is compared. Data files have to be written before
// Run().
TEST(RealGameCommands, AScriptComputesFormatsAndKeepsItsResultInItsIniFile) {
  GameFolder game(R"(
    strcpy $s0, "conf.ini", -1
    set_ini_string "Sound", "name", "abc", $s0 -> W1
    get_private_profile_string "Sound", "name", "x", $s1, $s0 -> W2
    sqrt 40000 -> W3
    strcpy $s3, "table.txt", -1
    open_file $s3 -> W4
    read_file W4, 0, 2 -> W5
    mov W6, 1
    wsprint $s2, "%d/%d/%s/%d/%d/%d", W1, W2, $s1, W3, W5, T[W6], 0, 0
    set_ini_string "Result", "line", $s2, $s0
    close_file W4
    end
  )");
  game.Write("TABLE.TXT", "4, 5 // the second\n");
  ASSERT_EQ(game.Run(), 0) << game.Output();
  std::string ini;
  ASSERT_TRUE(host::ReadWholeFile(game.Save("CONF.INI"), ini)) << game.Output();
  EXPECT_NE(ini.find("name=\"abc\""), std::string::npos) << ini;
  // sqrt gives the root times 100, so 40000 becomes 200 * 100 = 20000. The last number is T[1],
  // the second value of the table.
  EXPECT_NE(ini.find("line=\"1/3/abc/20000/1/5\""), std::string::npos) << ini;
}

TEST(RealGameCommands, VmemBlocksAndTheTipsTableAnswerInTheBuiltProgram) {
  GameFolder game(R"(
    vmem_create 7, 4, 0
    vmem_set16 7, 3, 0x1234
    vmem_set16 7, 2, 0x1234
    vmem_get8 7, 2 -> W1
    vmem_get8 7, 3 -> W2
    vmem_get8 7, -1 -> W3
    vmem_create 8, 9, 0
    strcpy $s4, "ten.bin", -1
    vmem_file_load 8, $s4 -> W4
    strcpy $s5, "tips.csv", -1
    tips_csv_read $s5, $s6 -> W5
    tips_csv_get 0, 4, 0 -> W6
    tips_csv_get 1, 4, 0 -> W7
    tips_csv_sort
    tips_csv_get 0, 0, 0 -> W8
    strcpy $s0, "out.ini", -1
    wsprint $s2, "%d/%d/%d/%d/%d/%d/%d/%d", W1, W2, W3, W4, W5, W6, W7, W8
    set_ini_string "Result", "line", $s2, $s0
    end
  )");
  // Ten bytes for a block of nine: the load is refused and W4 is 0.
  game.Write("TEN.BIN", "0123456789");
  game.Write("TIPS.CSV", "a,\x82\xaa,x,y\r\nb,\x83\x93,x,y\r\nc,Abc,x,y\r\n");
  ASSERT_EQ(game.Run(), 0) << game.Output();
  std::string ini;
  ASSERT_TRUE(host::ReadWholeFile(game.Save("OUT.INI"), ini)) << game.Output();
  // The 16-bit write at offset 3 does not fit into 4 bytes. The one at 2 stores the low byte
  // first, so 0x34 = 52 and 0x12 = 18 are read back. Offset -1 reads as 0. Three rows are loaded,
  // and after the sort the row read last, index 2, comes first because "Abc" sorts before the
  // kana.
  EXPECT_NE(ini.find("line=\"52/18/0/0/3/1/9/2\""), std::string::npos) << ini;
}

TEST(RealGameCommands, FavouritesAndThePlayerNameInTheBuiltProgram) {
  GameFolder game(R"(
    fav_set_capacity 4
    strcpy $s9, "fav.txt", -1
    fav_set_file $s9
    favadd 3, "a", "v", "t"
    favadd 7, "b", "v", "t"
    favadd -1, "c", "v", "t" -> W1
    favdel 0
    favaddex -1, "d", "voice01", "x<i>y</i>" -> W2
    favadd -1, "e", "v", "t" -> W3
    favsave -> W4
    player_name_set_direct "abc"
    player_name_get_str $s1 -> W5
    stand_edit 4, 3, 2 -> W6
    strcpy $s0, "out.ini", -1
    wsprint $s2, "%d/%d/%d/%d/%d/%d/%s", W1, W2, W3, W4, W5, W6, $s1, 0
    set_ini_string "Result", "line", $s2, $s0
    end
  )");
  std::string mix(64, '\0');
  mix.replace(0, 3, "one");
  mix.replace(32, 3, "two");
  game.Write("voice01.mix", mix);
  ASSERT_EQ(game.Run(), 0) << game.Output();
  std::string ini;
  ASSERT_TRUE(host::ReadWholeFile(game.Save("OUT.INI"), ini)) << game.Output();
  // Numbers 3 and 7 are followed by 8 and 9. The deleted entry still takes one of the four places,
  // so the last favadd gives -1.
  EXPECT_NE(ini.find("line=\"8/9/-1/1/0/0/abc\""), std::string::npos) << ini;
  // Saving leaves out the deleted entry 3; the last voice carries both names of the mix file in
  // upper case.
  EXPECT_EQ(game.Read("fav.txt"),
            "000007,0,\"b\",\"v\",\"t\"\r\n000008,0,\"c\",\"v\",\"t\"\r\n"
            "000009,0,\"d\",\"voice01|ONE|TWO\",\"xy\"\r\n");
}

}  // namespace
