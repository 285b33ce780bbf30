// The calc, string, INI and data-file commands in the built program: the
// script writes what it computed into an INI file of the save folder.
#include <gtest/gtest.h>

#include "host/file.h"
#include "tests/support/game_folder.h"

namespace {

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
  EXPECT_NE(ini.find("line=\"1/3/abc/20000/1/5\""), std::string::npos) << ini;
}

}  // namespace
