// The image loader: extensions in order, loose files and archives, colour
// names, the skipping path and both load-error traces.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kuv/include/kuv.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/render_lock.h"
#include "program/graphics/hooks/graphic_hooks.h"
#include "program/graphics/object/sprite_load.h"
#include "tests/program/graphics/graphics_fixture.h"
#include "tests/program/graphics/real_platform.h"
#include "tests/support/render_list_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/kuvpack/pacwriter.h"
#include "tools/qimwrite/qimwriter.h"

namespace {

namespace fs = std::filesystem;

// Fills a w by h picture with one colour and encodes it in memory as a .qim with no base. A failed
// write is reported by EXPECT only, so the caller still goes on with whatever is in file.
std::string Qim(int w, int h, uint32_t colour) {
  qimwrite::Picture p{w, h, std::vector<uint32_t>(size_t(w) * size_t(h), colour)};
  std::string file, error;
  EXPECT_TRUE(qimwrite::WriteBase(p, {}, &file, &error)) << error;
  return file;
}

// The parent folders are made first because an ofstream does not create them. The stream is a
// temporary, so it is closed, and the bytes are on disk, when the statement ends.
void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The real platform with the software device; the loads and movie loads
// tried are noted.
class LoaderOnFiles : public RenderListTest {
 protected:
  // The order matters: the real platform is bound first and the two noting functions are set after
  // it, so they are the ones the loader meets.
  void SetUp() override {
    RenderListTest::SetUp();
    BindRealPlatform(kuv);
    // The table holds plain function pointers, so the lambda cannot capture the fixture and
    // reaches the list through FakeKuv::Current(). It then forwards to the platform's own
    // function, so the load is real.
    kuv.table.KuvSpriteLoad = [](KuvHandle list, const char* name, int priority) {
      FakeKuv::Current()->loadsTried.emplace_back(name);
      return ::KuvSpriteLoad(list, name, priority);
    };
    AdvGraphicLaterReset();
    // Returning 0 means "no movie", so the loader notes the .mpg try and goes on to the next
    // extension.
    AdvGraphicLater().movieLoad = [](KuvHandle, const char* name, int) -> KuvHandle {
      FakeKuv::Current()->loadsTried.emplace_back(name);
      return 0;
    };
    AdvGraphicModuleInit(&gs->ctx, false);
    root = folder.path();
    // A PNG made by the platform's own encoder.
    KuvHandle s = KuvSpriteCreate(list_, 6, 3, 0);
    // Opaque green, 6 pixels wide: the width tells this PNG from the 8-pixel-wide .qim used beside
    // it.
    KuvSpritePaint(s, nullptr, 0xFF00FF00u);
    ASSERT_EQ(KuvSpriteSaveTextureToPngFile(s, (root / "six.png").c_str()), 1);
    png = ReadFile(root / "six.png");
    // Only the bytes in png are kept; each test writes the files it needs under its own names.
    fs::remove(root / "six.png");
    KuvSpriteRelease(list_, s);
    ASSERT_FALSE(png.empty());
  }
  void TearDown() override {
    AdvGraphicModuleInit(nullptr, false);
    AdvGraphicLaterReset();
    KuvSystemPathUninit();
    RenderListTest::TearDown();
  }
  // An ASSERT here leaves only this helper, not the calling test, which then fails at its own load
  // checks.
  void Search(const std::string& sub) { ASSERT_EQ(KuvSystemPathSet((root / sub).c_str()), 1); }

  // Members are destroyed in reverse order, so kuv is there before gs is made and outlives it.
  FakeKuv kuv;
  GameStatePtr gs = NewGameState();
  TempFolder folder{"graphic_loader"};
  fs::path root;
  std::string png;
};

TEST_F(LoaderOnFiles, ExtensionsAreTriedInOrderLooseAndInAnArchive) {
  // Both passes hold the same three images and must give the same results, so an archive is
  // searched just as a loose folder is.
  for (bool archived : {false, true}) {
    SCOPED_TRACE(archived ? "archive" : "loose");
    const std::string sub = archived ? "pac" : "loose";
    if (archived) {
      std::string bytes, error;
      ASSERT_TRUE(kuvpack::BuildPac({{"only.png", png}, {"both.qim", Qim(8, 4, 0xFF0000FFu)}, {"both.png", png}},
                                    &bytes, &error))
          << error;
      WriteFile(root / (sub + ".pac"), bytes);
      // The folder named by the search path exists but stays empty. The images are only in pac.pac
      // beside it, so a hit in this pass must come from the archive.
      fs::create_directories(root / sub);
    } else {
      WriteFile(root / sub / "only.png", png);
      WriteFile(root / sub / "both.qim", Qim(8, 4, 0xFF0000FFu));
      WriteFile(root / sub / "both.png", png);
    }
    Search(sub);
    kuv.loadsTried.clear();
    KuvHandle only = AdvSpriteLoad("only", 0, 0, 10);
    ASSERT_NE(only, 0u);
    EXPECT_EQ(KuvSpriteGetWidth(only), 6);
    // The .png is the last of five tries. The .mpg try goes through movieLoad and the others
    // through KuvSpriteLoad, but both note into one list, so the order across the two is checked
    // as well.
    EXPECT_EQ(kuv.loadsTried, (std::vector<std::string>{"only.qim", "only.mpg", "only.tga", "only.bmp", "only.png"}));
    kuv.loadsTried.clear();
    KuvHandle both = AdvSpriteLoad("both", 0, 0, 10);
    ASSERT_NE(both, 0u);
    EXPECT_EQ(KuvSpriteGetWidth(both), 8) << "the .qim wins";
    // A single entry: the search stops at the first extension that loads, and both.png is never
    // tried.
    EXPECT_EQ(kuv.loadsTried, std::vector<std::string>{"both.qim"});
    KuvSpriteRelease(list_, only);
    KuvSpriteRelease(list_, both);
    KuvSystemPathClear();
  }
}

// With the graphics module's hooks installed, a name found as ".mpg" is a
// movie sprite of the platform's (the movie made with the ffmpeg tool).
TEST_F(LoaderOnFiles, AMovieNameBecomesAMovieSprite) {
  fs::create_directories(root / "mov");
  // Five frames of 16 x 8 grey (0.2 seconds at 25 a second). The size is what the sprite is
  // checked against below.
  const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i color=c=gray:s=16x8:r=25:d=0.2 "
                          "-c:v mpeg1video -f mpeg '" + (root / "mov" / "op.mpg").string() + "'";
  // Without a working ffmpeg on the path this test fails; it is not skipped.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EngineHooks hooks;
  // This has to put the real movie loader in place of the fixture's movieLoad, which returns 0;
  // with that one left, "op" would not load, as no other file of that name exists.
  AdvGraphicHooksInstall(hooks);
  Search("mov");
  KuvHandle movie = AdvSpriteLoad("op", 0, 0, 10);
  ASSERT_NE(movie, 0u);
  EXPECT_EQ(KuvMSpriteCheck(movie), 1);
  EXPECT_EQ(KuvSpriteGetWidth(movie), 16);
  EXPECT_EQ(KuvSpriteGetHeight(movie), 8);
  EXPECT_EQ(KuvSpriteRelease(list_, movie), 1);
  KuvSystemPathClear();
}

TEST_F(LoaderOnFiles, AColourNameGivesAFilledSpriteOfTheAskedSize) {
  KuvHandle s = AdvSpriteLoad("#80FF0000", 16, 8, 0);
  ASSERT_NE(s, 0u);
  int pitch = 0, rows = 0;
  uint32_t* px = KuvSpriteLock(s, &pitch, &rows);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(rows, 8);
  EXPECT_EQ(KuvSpriteGetWidth(s), 16);
  EXPECT_EQ(px[0], 0x80FF0000u);
  // The last pixel, row 7 and column 15. The pitch is used as a count of pixels, not bytes, since
  // px points to 32-bit values.
  EXPECT_EQ(px[size_t(7) * size_t(pitch) + 15], 0x80FF0000u);
  KuvSpriteUnlock(s);
  KuvSpriteRelease(list_, s);
}

TEST_F(LoaderOnFiles, MissingImagesAndDeltasWithoutTheirBaseAreTraced) {
  qimwrite::Picture base{4, 4, std::vector<uint32_t>(16, 0xFF000000u)}, target = base;
  // Pixel 5 of the 4 x 4 picture is column 1, row 1: the one difference the delta has to carry.
  target.pixels[5] = 0xFFFFFFFFu;
  std::string delta, error;
  // The delta names "BASE" as its base, and no such file is written to the folder.
  ASSERT_TRUE(qimwrite::WriteDelta(base, target, "BASE", {}, &delta, &error)) << error;
  WriteFile(root / "d" / "delta.qim", delta);
  Search("d");
  EXPECT_EQ(AdvSpriteLoad("delta", 0, 0, 0), 0u);
  EXPECT_EQ(AdvSpriteLoad("nothing", 0, 0, 0), 0u);
  // One trace for each failed load. The delta's names the base that is missing and no second error
  // follows for "delta" itself; the other gives the name as asked, without an extension.
  EXPECT_EQ(kuv.TraceTexts(0),
            (std::vector<std::string>{"sprite base load error [BASE]", "sprite load error [nothing]"}));
}

using LoaderSkipping = GraphicsTest;

// While skipping, a load still gives a sprite with a name and a size but holds no pixels, so
// scripts that ask for sizes go on working.
TEST_F(LoaderSkipping, OnlySizeRecordsAreMadeCacheFirst) {
  ctx->state.sceneSkip = 1;  // fast-forward
  KuvHandle colour = AdvSpriteLoad("#80FF0000", 32, 16, 0);
  ASSERT_NE(colour, 0u);
  EXPECT_FALSE(kuv.SpriteOf(colour)->pixelsHeld);
  EXPECT_EQ(kuv.SpriteOf(colour)->width, 32);

  kuv.loadable["pic.png"] = {40, 30};
  // "pic.bmp" is only in the info cache and "pic.png" only among the loadable files, so the name
  // of the sprite tells which source answered.
  kuv.infoCache = {"pic.bmp"};
  kuv.useInfoCache = true;
  KuvHandle cached = AdvSpriteLoad("pic", 0, 0, 0);
  ASSERT_NE(cached, 0u);
  EXPECT_EQ(kuv.SpriteOf(cached)->name, "pic.bmp");
  // With the cache off the same request falls through to the file's own size record.
  kuv.useInfoCache = false;
  KuvHandle info = AdvSpriteLoad("pic", 0, 0, 0);
  ASSERT_NE(info, 0u);
  EXPECT_EQ(kuv.SpriteOf(info)->name, "pic.png");
  EXPECT_FALSE(kuv.SpriteOf(info)->pixelsHeld);
  EXPECT_TRUE(kuv.loadsTried.empty()) << "nothing decoded while skipping";
}

TEST(ColourNames, DigitsOfEitherCaseWithAnOptionalPrefix) {
  // Up to eight hex digits are read after "#" or "#0x": nine digits keep the first eight, "12g4"
  // stops at the g and gives 0x12, and no digits give 0. Short values are not filled up with an
  // alpha, so "#abc" is 0x00000ABC.
  const struct {
    const char* name;
    uint32_t value;
  } cases[] = {{"#FF000000", 0xFF000000u},
               {"#0x80ff0000", 0x80FF0000u},
               {"#abc", 0xABCu},
               {"#123456789", 0x12345678u},
               {"#", 0u},
               {"#12g4", 0x12u}};
  for (const auto& c : cases) EXPECT_EQ(AdvColourNameValue(c.name), c.value) << c.name;
}

// A job on the work thread gives up only a lock it holds through the game's
// own calls.
TEST_F(LoaderSkipping, TheLockedLoadYieldsOnlyALockItHolds) {
  kuv.table.KuvIsWorkThreadId = [] { return 1; };
  kuv.loadable["x.qim"] = {1, 1};
  // Returns the lock and load calls since the last use, in order, and empties the record so that
  // the next check starts afresh.
  auto lockCalls = [&] {
    std::vector<std::string> out;
    for (const std::string& c : kuv.calls)
      if (c.rfind("KuvRenderLock", 0) == 0 || c == "KuvSpriteLoad") out.push_back(c);
    kuv.calls.clear();
    return out;
  };
  EXPECT_NE(AdvSpriteLoadLocked("x", 0, 0, 0), 0u);
  // No lock is held here, so the load must not leave or enter one, even on the work thread.
  EXPECT_EQ(lockCalls(), std::vector<std::string>{"KuvSpriteLoad"});
  AdvRenderLockEnter();
  EXPECT_NE(AdvSpriteLoadLocked("x", 0, 0, 0), 0u);
  AdvRenderLockLeave();
  // The outer pair is the test's own Enter and Leave. Between them the load gives the lock up,
  // loads, and takes it back, so the caller still holds it on return.
  EXPECT_EQ(lockCalls(), (std::vector<std::string>{"KuvRenderLockEnter", "KuvRenderLockLeave", "KuvSpriteLoad",
                                                   "KuvRenderLockEnter", "KuvRenderLockLeave"}));
}

}  // namespace
