// The built program saves and loads a game: a script keeps its state one
// way, changes it and comes back, then ends; what it found is in the
// SystemMemory of the system.dat it leaves.
#include "tests/program/engine/save/save_fixture.h"
#include "tests/support/game_folder.h"

namespace {

TEST(RealGameSave, ASlotFileAndThePreviousSnapshotBringTheStateBack) {
  const std::pair<const char*, const char*> ways[] = {{"save 3, 0", "load 3"}, {"save_point 1000", "load 1000"}};
  for (const auto& [keep, back] : ways) {
    SCOPED_TRACE(back);
    GameFolder game(RoundTrip(keep, back));
    ASSERT_EQ(game.Run({"KUV_TRACE=1"}), 0) << game.Output();
    const std::string system = game.Read("save/system.dat");
    EXPECT_EQ(SystemMemoryWord(system, 20), 11) << game.Output();
    EXPECT_EQ(SystemMemoryWord(system, 21), 12);
    EXPECT_EQ(SystemMemoryWord(system, 22), 77);
    EXPECT_EQ(SystemMemoryWord(system, 23), 33);
    EXPECT_EQ(SystemMemoryWord(system, 24), 5) << "string variable 3";
    EXPECT_EQ(SystemMemoryWord(system, 100), 1);
    EXPECT_EQ(SystemMemoryWord(system, 11), 1) << "the after-load routine ran once";
    if (std::string(back) == "load 3") {
      const std::string file = game.Read("save/save003.dat");
      EXPECT_GT(file.size(), 4132u + 128u * 72u * 4u);
      EXPECT_EQ(host::LoadLe32(file.data() + kSnapThumbBytesAt), 128u * 72u * 4u) << "1280x720 / 10";
    }
  }
}

}  // namespace
