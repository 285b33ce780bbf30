// The .ani player over one layer object of the platform double, with
// programs assembled by tools/aniwrite and a clock the test drives.
#pragma once
#include <string>

#include "program/graphics/anim/ani_player.h"
#include "tests/program/graphics/graphics_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/aniwrite/aniwrite_writer.h"

class AniTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    kuv.ServeFilesFrom(folder.path());
    o = Layer(3);
  }
  void TearDown() override {
    AdvAnimReleaseAll();
    EXPECT_EQ(AdvAnimLoadedCount(), 0);
    EXPECT_EQ(kuv.liveBlocks, 1) << "only the tagged list's head is left";
    GraphicsTest::TearDown();
  }
  static std::string Assemble(const std::string& source) {
    std::string bytes, error;
    EXPECT_TRUE(aniwrite::Build(source, &bytes, &error)) << error;
    return bytes;
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(folder.path() + "/" + name + ".ani", std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
  }
  // Writes name.ani from its source and loads it for the object.
  int Load(const std::string& source, const std::string& name = "test") {
    WriteFile(name, Assemble(source));
    return AdvAnimLoad(name.c_str(), o);
  }
  // Loads and starts; the player's slot.
  int32_t Play(const std::string& source) {
    EXPECT_EQ(Load(source), 1);
    const int32_t slot = o->dwAnimeNo;
    AdvAnimPlayerStart(slot);
    return slot;
  }
  // One frame at now + ms: the frame channels cleared, then the pass.
  void Frame(uint32_t ms) {
    kuv.now += ms;
    AdvGraphicClearFrameChannels();
    AdvAnimPass();
  }
  int32_t X() const { return AdvGraphicPosX(o); }

  TempFolder folder{"ani"};
  GraphicObject* o = nullptr;
};
