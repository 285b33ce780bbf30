// What start-up installs: every command group over the placeholders and every
// module's functions into its hook table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program/engine/run/engine_hooks.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/later/later_entries.h"
#include "program/main/modules.h"
#include "tests/support/fake_kuv.h"

namespace {

// The hook entries allowed to be stand-ins once every module is installed:
// none. A new hook entry gets its module's function in modules.cpp.
const std::vector<std::string> kStandInsAllowed = {};

// Sorted, so that a comparison does not depend on the order in which the hook table lists its
// entries.
std::vector<std::string> StandInsSorted() {
  std::vector<std::string> left = AdvEngineHookStandIns();
  std::sort(left.begin(), left.end());
  return left;
}

// The allowed list is empty, so one hook entry without a module's function fails the test, and the
// failure prints that entry's name. The command check below it looks at a different table: a code
// that nobody installed is found as AdvCommandNotBuilt.
TEST(Modules, OnlyModulesNotBuiltYetKeepTheirStandIns) {
  FakeKuv kuv;
  AdvModulesInstall();
  EXPECT_EQ(StandInsSorted(), kStandInsAllowed);
  // The engine's own command groups are in the table.
  for (uint32_t code : {uint32_t(CMD_wait), uint32_t(CMD_create_thread), uint32_t(CMD_get_message),
                        uint32_t(CMD_work_process_start), uint32_t(CMD_skip_point_set), uint32_t(CMD_sleep),
                        uint32_t(CMD_favsetmem), uint32_t(CMD_save), uint32_t(CMD_history_load),
                        uint32_t(CMD_move_file), uint32_t(CMD_app_exec), uint32_t(CMD_get_file_flag),
                        uint32_t(CMD_save_texture_png24), uint32_t(CMD_edit), uint32_t(CMD_get_3d_info),
                        uint32_t(CMD_debug_printf), uint32_t(CMD_debug_output_history), uint32_t(CMD_state_reset)})
    EXPECT_NE(AdvCommandTable().Find(code), AdvCommandNotBuilt) << std::hex << code;
}

// With every module installed no named command is left unbuilt.
TEST(Modules, EveryNamedCommandIsBuilt) {
  FakeKuv kuv;
  AdvModulesInstall();
  size_t count = 0;
  const CommandInfo* list = CommandList(&count);
  std::vector<std::string> unbuilt;
  // Codes without a name are passed over; they may stay unbuilt. The names are collected rather
  // than checked one by one, so a failure shows the whole list at once.
  for (size_t i = 0; i < count; ++i)
    if (list[i].named && AdvCommandTable().Find(list[i].code) == AdvCommandNotBuilt) unbuilt.push_back(list[i].name);
  EXPECT_EQ(unbuilt, std::vector<std::string>{});
}

TEST(Modules, TheCalcStringIniAndDataFileCommandsAreBuilt) {
  FakeKuv kuv;
  AdvModulesInstall();
  // The range takes in both ends and every code between them, so a command added inside it is
  // checked without a change here, and a gap in the numbers would fail.
  for (uint32_t code = CMD_random; code <= CMD_calc_f64; ++code)
    EXPECT_NE(AdvCommandTable().Find(code), AdvCommandNotBuilt) << std::hex << code;
  // These codes are listed one by one instead of as a range, so a new command of this kind has to
  // be added by hand to be checked here. The test above still catches it if it is named.
  for (uint32_t code :
       {CMD_file_string_find, CMD_strcatf, CMD_strgetcf, CMD_string, CMD_strcpyf, CMD_wsprint, CMD_strreplace,
        CMD_strlenf, CMD_open_file, CMD_read_file, CMD_close_file, CMD_set_file_pointer, CMD_file_string,
        CMD_get_private_profile_string, CMD_get_ini_int, CMD_set_ini_string, CMD_set_ini_int, CMD_strslim,
        CMD_strcut, CMD_strcpy, CMD_strcat, CMD_is_string_operand, CMD_get_char, CMD_strlen, CMD_strcmp_nocase,
        CMD_substr, CMD_get_str_char, CMD_string_select, CMD_cat_str_char, CMD_str_indexof,
        CMD_get_active_string_add_no})
    EXPECT_NE(AdvCommandTable().Find(uint32_t(code)), AdvCommandNotBuilt) << std::hex << code;
}

// Five ranges, each checked from its first to its last code, then four single codes that are
// listed on their own.
TEST(Modules, TheFavouriteTipsVmemAndPlayerNameCommandsAreBuilt) {
  FakeKuv kuv;
  AdvModulesInstall();
  for (uint32_t code = CMD_fav_set_file; code <= CMD_fav_reload; ++code)
    EXPECT_NE(AdvCommandTable().Find(code), AdvCommandNotBuilt) << std::hex << code;
  for (uint32_t code = CMD_tips_csv_read; code <= CMD_tips_acc_save; ++code)
    EXPECT_NE(AdvCommandTable().Find(code), AdvCommandNotBuilt) << std::hex << code;
  // 0x1200A0 is left out and may be unbuilt; each other code from CMD_vmem_create to
  // CMD_vmem_file_exist must have its function.
  for (uint32_t code = CMD_vmem_create; code <= CMD_vmem_file_exist; ++code)
    if (code != 0x1200A0) EXPECT_NE(AdvCommandTable().Find(code), AdvCommandNotBuilt) << std::hex << code;
  for (uint32_t code = CMD_player_name_set_begin; code <= CMD_player_name_set_direct; ++code)
    EXPECT_NE(AdvCommandTable().Find(code), AdvCommandNotBuilt) << std::hex << code;
  for (uint32_t code = CMD_stand_edit; code <= CMD_set_input_mode; ++code)
    EXPECT_NE(AdvCommandTable().Find(code), AdvCommandNotBuilt) << std::hex << code;
  for (uint32_t code : {uint32_t(CMD_favaddex), uint32_t(CMD_tips_list_sort), uint32_t(CMD_is_playername),
                        uint32_t(CMD_player_name_get_str)})
    EXPECT_NE(AdvCommandTable().Find(code), AdvCommandNotBuilt) << std::hex << code;
}

// The tips and text settings are checked as one run of codes, so this depends on
// CMD_tips_set_process being numbered before CMD_text_animation_set_mode; the other way round the
// loop would check nothing.
TEST(Modules, TheTipsAndLayoutSettingCommandsAreBuilt) {
  FakeKuv kuv;
  AdvModulesInstall();
  for (uint32_t code = CMD_tips_set_process; code <= CMD_text_animation_set_mode; ++code)
    EXPECT_NE(AdvCommandTable().Find(code), AdvCommandNotBuilt) << std::hex << code;
  for (uint32_t code : {uint32_t(CMD_text_set_line_interval), uint32_t(CMD_text_set_letter_spacing),
                        uint32_t(CMD_text_set_wrap_mode)})
    EXPECT_NE(AdvCommandTable().Find(code), AdvCommandNotBuilt) << std::hex << code;
}

TEST(Modules, AStandInSaysOnceThatItsModuleIsNotBuiltAndAnswersNothingThere) {
  FakeKuv kuv;
  // Every entry a stand-in, as before any module is installed.
  AdvEngineHooksReset();
  // A reference to the shared table, not a copy: the function set through it below is seen by
  // AdvEngineHookStandIns.
  EngineHooks& hooks = AdvEngineHooks();
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(hooks.system.allMosaicIs(nullptr), 0);
    hooks.platform.endUpdate();
  }
  EXPECT_EQ(kuv.TraceTexts(0),
            (std::vector<std::string>{"AdvAllMosaicIs : not built", "KuvEndUpdate : not built"}));

  // A module's own function replaces the stand-in and leaves the list.
  const size_t before = AdvEngineHookStandIns().size();
  hooks.system.allMosaicIs = [](GameContext*) { return 1; };
  std::vector<std::string> left = AdvEngineHookStandIns();
  // The list knows an entry by its place in the table, "system.allMosaicIs", while the trace above
  // uses the function's name, "AdvAllMosaicIs".
  EXPECT_EQ(std::count(left.begin(), left.end(), "system.allMosaicIs"), 0);
  EXPECT_EQ(left.size(), before - 1);
  AdvModulesInstall();
  EXPECT_EQ(StandInsSorted(), kStandInsAllowed);
}

// The loader's movie path reaches the platform's movie sprites.
TEST(Modules, TheGraphicsModuleMakesMovieSpritesThroughThePlatform) {
  FakeKuv kuv;
  AdvModulesInstall();
  // Set after the install, so the movie loader must look the platform's function up when it is
  // called. The fake gives 42 only for list 7, "op.mpg" and priority 3, so that answer proves all
  // three arguments arrive unchanged and in order.
  kuv.table.KuvMSpriteLoad = [](KuvHandle list, const char* name, int priority) -> KuvHandle {
    return std::string(name) == "op.mpg" && list == 7 && priority == 3 ? 42u : 0u;
  };
  // Looks at the name only; the different answer, 43, shows that the size record goes to this
  // function and not to the loader above.
  kuv.table.KuvMSpriteInfoCreate = [](const char* name, int, int, int) -> KuvHandle { return name ? 43u : 0u; };
  EXPECT_EQ(AdvGraphicLater().movieLoad(7, "op.mpg", 3), 42u);
  EXPECT_EQ(AdvGraphicLater().movieInfoCreate("op.mpg", 0, 0, 0), 43u);
  // These entries are shared by the whole process, so they are put back before the next test.
  AdvGraphicLaterReset();
}

}  // namespace

// The codes are given as numbers here, not by CMD_ names, so the test is tied to the values that
// compiled scripts carry.
TEST(Modules, TheLayerTransitionFaceAnimationChildAndShakeCommandsAndThePlayerAreBuilt) {
  FakeKuv kuv;
  AdvModulesInstall();
  for (uint32_t code : {0x03000Du, 0x030013u, 0x030014u, 0x030017u, 0x030021u, 0x030027u, 0x030031u, 0x030032u,
                        0x030033u, 0x030034u, 0x030039u, 0x03005Cu})
    EXPECT_NE(AdvCommandTable().Find(code), AdvCommandNotBuilt) << std::hex << code;
  // An animation that cannot be found gives 0, and the null second argument is accepted on that
  // path.
  EXPECT_EQ(AdvGraphicLater().animLoad("missing", nullptr), 0);
}
