// The file, dialog, system, debug and reset commands in the built program,
// run headless on a game folder made by the fixture builder.
#include <gtest/gtest.h>

#include "program/engine/vm/command_list.h"
#include "tests/support/game_folder.h"

namespace {

// Runs one script in the built program and checks it from outside, through its exit code, its
// trace output and the files it leaves. Each answer goes from W1 into the S word that W2 names,
// because S is what the test can read back from save/system.dat after the run. The order of the
// commands matters: append_file comes before a file is named, both saves precede the rename, and
// get_stack_pos follows debug_printf and the refused set_stack_pos, so that one word covers both.
TEST(RealGameCommands, FilesSeenFlagsStackAndResetRunInTheBuiltProgram) {
  GameFolder game(R"(
    .file BG01
    append_file "early" -> W1
    mov W2, 0
    mov S[W2], W1
    set_file_seen file(BG01)
    set_file_seen file(BG01)
    get_file_flag file(BG01), none, none, none, none, none, none, none -> W1
    mov W2, 1
    mov S[W2], W1
    update_access file(BG01)
    get_file_flag file(BG01), none, none, none, none, none, none, none -> W1
    mov W2, 2
    mov S[W2], W1
    text_file_save "out.txt", "a\\nb" -> W1
    text_file_save "out.txt", "c" -> W1
    dir_exist "DATA" -> W1
    mov W2, 3
    mov S[W2], W1
    dir_exist "nothing" -> W1
    mov W2, 4
    mov S[W2], W1
    rename_file "out.txt", "moved.txt" -> W1
    mov W2, 5
    mov S[W2], W1
    debug_printf "%d %x %q", 1, 2, 3, 4, 5, 6, 7
    set_stack_pos 100
    get_stack_pos -> W1
    mov W2, 6
    mov S[W2], W1
    state_reset
    edit $s1, "title", "text", 10 -> W1
    mov W2, 7
    mov S[W2], W1
    get_os_version 0 -> W1
    mov W2, 8
    mov S[W2], W1
    get_max_texture_width -> W1
    mov W2, 9
    mov S[W2], W1
    is_3d -> W1
    mov W2, 10
    mov S[W2], W1
    wait 50, 0
    end
  )");
  // A failed run may leave no system.dat to read, so the test stops here and shows the output
  // instead.
  ASSERT_EQ(game.Run({"KUV_TRACE=1"}), 0) << game.Output();
  const std::string system = game.Read("save/system.dat");
  const std::string out = game.Output();
  struct Word {
    int n;
    int32_t value;
    const char* what;
  };
  // Word 1 is 3 because the seen bit 1 and the new bit 2 are both set, and marking BG01 twice
  // still gives 3. update_access takes the 2 away, which leaves 1 in word 2.
  const Word words[] = {
      {0, 0, "append_file before any name"},
      {1, 3, "seen and new"},
      {2, 1, "update_access leaves seen"},
      {3, 1, "dir_exist of a folder, letter case aside"},
      {4, 0, "dir_exist of nothing"},
      {5, 1, "rename_file"},
      {6, 0, "set_stack_pos refused, every debug_printf value popped"},
      {7, 0, "edit unanswered headless: cancelled"},
      {8, 10, "get_os_version"},
  };
  for (const Word& w : words) EXPECT_EQ(SystemMemoryWord(system, w.n), w.value) << w.what;
  // The GL device answers its texture limit; the software device 0.
  if (SystemMemoryWord(system, 10))
    EXPECT_GE(SystemMemoryWord(system, 9), 2048);
  else
    EXPECT_EQ(SystemMemoryWord(system, 9), 0);
  EXPECT_NE(out.find("trace[0] append_file open error "), std::string::npos) << out;
  EXPECT_NE(out.find("set_stack_pos : 100 is outside the argument stack"), std::string::npos);
  EXPECT_NE(out.find("cansel edit"), std::string::npos);
  EXPECT_FALSE(game.Exists("out.txt"));
  // The doubled backslash of the script reaches text_file_save as a backslash and an n, which it
  // writes as CR LF. The second save adds its c at the end without a line end.
  EXPECT_EQ(game.Read("moved.txt"), "a\r\nbc");
  // The commands of these groups are built: none says otherwise.
  for (const char* name : {"append_file", "set_file_seen", "get_file_flag", "update_access", "text_file_save",
                           "dir_exist", "rename_file", "debug_printf", "set_stack_pos", "get_stack_pos",
                           "state_reset", "edit", "get_os_version", "get_max_texture_width"})
    EXPECT_EQ(out.find(std::string(name) + " : not built"), std::string::npos) << name;
}

}  // namespace
