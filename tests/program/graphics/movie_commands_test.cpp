// The movie commands over the platform double: full-window video, movie
// sprites on layers and the movie volume, run by the VM from builder-made
// scripts; every movie call is recorded with its arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "host/format.h"
#include "host/sjis.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/hooks/graphic_hooks.h"
#include "tests/program/graphics/display_fixture.h"

namespace {

// Movie sprites and the window video of the double.
struct Movies {
  // The state is 0 after a load, 1 after a play that succeeds, and 2 after a stop or a refused
  // play. Nothing here moves it on with time, so a movie ends only when a test writes the state
  // itself.
  struct Movie {
    int state = 0, loop = 0;
  };
  // Holds only what KuvMSpriteLoad made, which is how the double tells a movie sprite from a plain
  // one. No entry is erased when its sprite goes, so the handle of a cleared layer still answers
  // with its last state.
  std::map<KuvHandle, Movie> movies;
  // Names are matched exactly, with folder, case and extension. A name that is not here makes a
  // load return 0 and a window video fail.
  std::set<std::string> files;   // movie files that load and play ("OP.mpg")
  std::vector<std::string> log;  // "KuvMSpritePlay 1 0"
  // The answer of KuvMSpritePlay for a known movie; KuvVideoPlay goes by files alone.
  int playResult = 1;

  // The lambdas put into the table capture nothing, so they find their data through this pointer.
  // That allows one live Movies at a time.
  static Movies*& Current() {
    static Movies* current = nullptr;
    return current;
  }
  static void Log(const std::string& line) { Current()->log.push_back(line); }
  // Null for a handle that was not loaded as a movie; the entries below turn that into their "not
  // a movie" answer.
  static Movie* Of(KuvHandle h) {
    auto it = Current()->movies.find(h);
    return it == Current()->movies.end() ? nullptr : &it->second;
  }

  // Replaces the movie and volume entries in the table of a FakeKuv that is already set up; its
  // other entries stay as they are. Most replacements log before they look at the handle, so a
  // call on a wrong sprite shows up in the log too.
  explicit Movies(FakeKuv& kuv) {
    Current() = this;
    KuvApi& t = kuv.table;
    t.KuvMSpriteLoad = [](KuvHandle list, const char* name, int priority) -> KuvHandle {
      Log(host::Format("KuvMSpriteLoad %s", name));
      if (!Current()->files.count(name)) return 0;
      // The handle comes from the double's ordinary sprite maker, so the usual sprite calls work
      // on it and SpriteOf can show what was done to it.
      const KuvHandle h = FakeKuv::Current()->table.KuvSpriteCreate(list, 64, 48, priority);
      Current()->movies[h] = {};
      return h;
    };
    // A size record: no movie in it.
    t.KuvMSpriteInfoCreate = [](const char* name, int, int, int priority) -> KuvHandle {
      Log(host::Format("KuvMSpriteInfoCreate %s", name));
      if (!Current()->files.count(name)) return 0;
      // Made on list 0 and not entered in movies, so KuvMSpriteCheck answers 0 for it and a play
      // on it would return 0.
      return FakeKuv::Current()->table.KuvSpriteCreate(0, 64, 48, priority);
    };
    t.KuvMSpriteCheck = [](KuvHandle h) { return Of(h) ? 1 : 0; };
    t.KuvMSpritePlay = [](KuvHandle h, int loop) {
      Log(host::Format("KuvMSpritePlay %u %d", h, loop));
      Movie* m = Of(h);
      if (!m) return 0;
      m->loop = loop;
      // A refused play leaves 2, the same state as a stop, and not the 0 of a movie that was never
      // played.
      m->state = Current()->playResult ? 1 : 2;
      return Current()->playResult;
    };
    t.KuvMSpriteStop = [](KuvHandle h) {
      Log(host::Format("KuvMSpriteStop %u", h));
      if (Movie* m = Of(h)) m->state = 2;
      return 1;
    };
    t.KuvMSpriteSetLoop = [](KuvHandle h, int flag) {
      Log(host::Format("KuvMSpriteSetLoop %u %d", h, flag));
      if (Movie* m = Of(h)) m->loop = flag;
      return 1;
    };
    t.KuvMSpriteSetLoopPoint = [](KuvHandle h, uint32_t start, uint32_t end) {
      Log(host::Format("KuvMSpriteSetLoopPoint %u %u %u", h, start, end));
      return Of(h) ? 1 : 0;
    };
    t.KuvMSpriteGetState = [](KuvHandle h) { return Of(h) ? Of(h)->state : 0; };
    t.KuvMSpriteLock = [](KuvHandle h) {
      Log(host::Format("KuvMSpriteLock %u", h));
      return 1;
    };
    t.KuvMSpriteUnlock = [](KuvHandle h) {
      Log(host::Format("KuvMSpriteUnlock %u", h));
      return 1;
    };
    t.KuvMSpriteSetVolumeEx = [](KuvHandle h, int volume) {
      Log(host::Format("KuvMSpriteSetVolumeEx %u %d", h, volume));
      return 1;
    };
    t.KuvVideoPlay = [](const char* name, int mode) {
      Log(host::Format("KuvVideoPlay %s %d", name, mode));
      return Current()->files.count(name) ? 1 : 0;
    };
    t.KuvSetVideoVolumeType = [](int type) {
      Log(host::Format("KuvSetVideoVolumeType %d", type));
      return 0;
    };
    t.KuvSoundSetVolume = [](int volume, int type) {
      Log(host::Format("KuvSoundSetVolume %d %d", volume, type));
      return 1;
    };
  }
  // The table keeps the replaced entries, and those that log or look up a movie go through
  // Current(), so they must not be called after this.
  ~Movies() { Current() = nullptr; }
};

// A script run with the movie double in place. The base is built first, because Movies needs its
// kuv; the hooks are installed last, when the movie entries are already in the table.
struct MovieScript : DisplayScript {
  explicit MovieScript(const std::string& source) : DisplayScript(source), movies(kuv) {
    // The loader's movie entries as the game sets them.
    AdvGraphicHooksInstall(AdvEngineHooks());
  }
  Movies movies;
  // Steps until the script has passed its end (W20 set) or max steps.
  int StepsToEnd(int max = 20) {
    // Steps before it looks, so the count includes the frame in which W20 is set; a script that
    // does it in its first frame gives 1. The result is -1 if W20 is still 0 after max steps.
    for (int n = 1; n <= max; ++n) {
      Step();
      if (W(20)) return n;
    }
    return -1;
  }
  KuvHandle Sprite(int layer) { return Object(layer) ? Object(layer)->hSprite : 0; }
};

TEST(MovieCommands, MoviePlayTriesWmvThenMpgAndSkippingPlaysNothing) {
  struct Case {
    const char* what;
    const char* file;           // the operand's name in File.dat
    std::set<std::string> files;
    int skip;                   // 0 none, 1 fast-forward, 2 the MOVIESKIP switch
    bool ducked;
    std::vector<std::string> log;
    const char* trace;          // expected trace (any window), or null
    // 1 when a video was tried, even if neither file was found; 0 when skipping made the command
    // do nothing.
    uint32_t stop;
  };
  // The script passes 0x71234 and the log shows 4660, which is 0x1234: the 0x70000 part does not
  // reach KuvVideoPlay. Names arrive in upper case, and only a dot after the last backslash counts
  // as the start of an extension.
  const std::vector<Case> cases = {
      {"the extension is cut and .wmv comes first", "op.mpg", {"OP.mpg"}, 0, false,
       {"KuvVideoPlay OP.wmv 4660", "KuvVideoPlay OP.mpg 4660"}, "movie_play  OP.mpg", 1},
      {".wmv found first", "op", {"OP.wmv", "OP.mpg"}, 0, false, {"KuvVideoPlay OP.wmv 4660"},
       "movie_play  OP.wmv", 1},
      {"a dot in a folder name stays", "mov.d\\op", {"MOV.D\\OP.mpg"}, 0, false,
       {"KuvVideoPlay MOV.D\\OP.wmv 4660", "KuvVideoPlay MOV.D\\OP.mpg 4660"}, "movie_play  MOV.D\\OP.mpg", 1},
      {"neither file: the script goes on next frame", "op.mpg", {}, 0, false,
       {"KuvVideoPlay OP.wmv 4660", "KuvVideoPlay OP.mpg 4660"}, "error movie_play [OP]", 1},
      {"the ducked BGM is restored first", "op", {"OP.mpg"}, 0, true,
       {"KuvSoundSetVolume 8000 3", "KuvVideoPlay OP.wmv 4660", "KuvVideoPlay OP.mpg 4660"}, nullptr, 1},
      {"fast-forward plays nothing", "op", {"OP.mpg"}, 1, true, {}, nullptr, 0},
      {"MOVIESKIP plays nothing", "op", {"OP.mpg"}, 2, true, {}, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No end: the run stops at the image's end and leaves the stop flag as
    // the command left it.
    MovieScript s(std::string("movie_play file(") + c.file + "), 0x71234\nmov W20, 1\n");
    s.movies.files = c.files;
    if (c.skip == 1) s.ctx->state.sceneSkip = 1;
    if (c.skip == 2) AdvStartupSettings().movieSkip = 1;
    // With ducking on, the log must open with the BGM volume set below, 8000. The two skipping
    // cases are ducked as well and expect an empty log, so a skipped movie does not restore the
    // BGM either.
    s.ctx->sound.bgmAutoVolumeOn = c.ducked;
    s.ctx->sound.bgmVolume = 8000;
    s.ctx->sound.bgmOn = 1;
    s.Step();
    EXPECT_EQ(s.movies.log, c.log);
    if (c.trace) {
      EXPECT_TRUE(s.Traced(10, c.trace) || s.Traced(0, c.trace)) << c.trace;
    }
    EXPECT_EQ(s.ctx->cursor.stop, c.stop);
    EXPECT_EQ(s.W(20), c.stop ? 0 : 1) << "the script went on in the same frame";
    // Both operands are popped on each path, also when nothing is played.
    EXPECT_EQ(s.ctx->vars.argIndex, 0);
  }
}

TEST(MovieCommands, VolumeWordsMuteAndVolumeType) {
  MovieScript s(R"(
    movie_set_volume 50
    movie_get_volume -> W1
    movie_mute 1
    movie_set_volume 120
    movie_get_volume -> W2
    movie_mute 0
    movie_set_volume -5
    movie_get_volume -> W3
    movie_set_volume_type 2
    end
  )");
  s.Step();
  EXPECT_EQ(s.W(1), 50);
  EXPECT_EQ(s.W(2), 100) << "the word keeps 0-10000";
  EXPECT_EQ(s.W(3), 0);
  // Percent times 100 goes to the device: 50 gives 5000. Muting sends 0, and 120 set while muted
  // still sends 0 but is kept as 10000, which the unmute then sends. The last 0 comes from -5,
  // raised to the lower bound.
  EXPECT_EQ(s.movies.log, (std::vector<std::string>{"KuvSoundSetVolume 5000 0", "KuvSoundSetVolume 0 0",
                                                    "KuvSoundSetVolume 0 0", "KuvSoundSetVolume 10000 0",
                                                    "KuvSoundSetVolume 0 0", "KuvSetVideoVolumeType 2"}));
  EXPECT_EQ(s.ctx->movieRun.volume, 0);
  EXPECT_EQ(s.ctx->movieRun.mute, 0);
  // The set command traces the scaled word, the get command the percent.
  EXPECT_TRUE(s.Traced(10, "movie_set_volume  5000"));
  EXPECT_TRUE(s.Traced(10, "[50] movie_get_volume"));
  EXPECT_TRUE(s.Traced(10, "movie_mute 1"));
}

TEST(MovieCommands, MspSetLoadsPlacesAndPlaysTheMovieOnTheLayer) {
  MovieScript s(R"(
    msp_set file(MOV), 3, 10, 20, 0, 1, 100, 2000 -> W1
    msp_set file(GONE), 4, 0, 0, 0, 0, 0, 0 -> W2
    end
  )");
  // GONE is left out, so the second msp_set fails at its load.
  s.movies.files = {"MOV.mpg"};
  s.Step();
  const KuvHandle h = s.Sprite(3);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(s.W(1), 1);
  EXPECT_EQ(s.W(2), 0) << "nothing loaded";
  EXPECT_EQ(s.Object(4), nullptr);
  EXPECT_EQ(s.ctx->vars.argIndex, 0) << "the five pushed back were popped by sp_set_ex";
  EXPECT_TRUE(s.ctx->layers[3].flags & kLayerMovie);
  EXPECT_EQ(s.ctx->layers[3].movieLoop, 1);
  // Only the calls of the first msp_set are compared. Their order matters: the loop points are set
  // before the movie starts to play.
  const std::vector<std::string> first(s.movies.log.begin(), s.movies.log.begin() + 3);
  EXPECT_EQ(first, (std::vector<std::string>{"KuvMSpriteLoad MOV.mpg", host::Format("KuvMSpriteSetLoopPoint %u 100 2000", h),
                                             host::Format("KuvMSpritePlay %u 1", h)}));
  EXPECT_TRUE(s.Traced(10, "sp_set_ex  MOV, 3, 10, 20, 0"));
  EXPECT_TRUE(s.Traced(10, "msp_set loop[1], sp[100], ep[2000]"));
  // The transform reached the sprite at once, before any run.
  const std::vector<std::string>& ops = s.kuv.SpriteOf(h)->ops;
  EXPECT_NE(std::find(ops.begin(), ops.end(), "SetPos 10 20 0"), ops.end());
}

TEST(MovieCommands, MspSetResultWhenThePlayFailsOrWhileFastForwarding) {
  for (bool skipping : {false, true}) {
    SCOPED_TRACE(skipping);
    MovieScript s("msp_set file(MOV), 3, 0, 0, 0, 0, 0, 0 -> W1\nend\n");
    s.movies.files = {"MOV.mpg"};
    // Refused in both rounds. Only the normal one depends on it, since fast-forward answers 1
    // without a successful play.
    s.movies.playResult = 0;
    if (skipping) s.ctx->state.sceneSkip = 1;
    s.Step();
    ASSERT_NE(s.Object(3), nullptr);
    // Fast-forward loads a size record, which does not play: still 1.
    EXPECT_EQ(s.W(1), skipping ? 1 : 0);
    EXPECT_EQ(s.Traced(0, "error msp_set loop[0], sp[0], ep[0]"), !skipping);
  }
}

TEST(MovieCommands, MspWaitTurnsLoopingOffAndWaitsForTheEnd) {
  MovieScript s(R"(
    msp_set file(MOV), 3, 0, 0, 0, 1, 0, 0
    msp_wait 3
    msp_get_state 3 -> W1
    mov W20, 1
    end
  )");
  s.movies.files = {"MOV.mpg"};
  s.Step();
  const KuvHandle h = s.Sprite(3);
  // The movie was set to loop and would never end by itself, so the wait's first run has to switch
  // looping off.
  EXPECT_EQ(s.movies.log.back(), host::Format("KuvMSpriteSetLoop %u 0", h));
  EXPECT_EQ(Movies::Of(h)->loop, 0);
  EXPECT_TRUE(s.Traced(10, "msp_wait 3"));
  for (int n = 0; n < 3; ++n) s.Step();
  EXPECT_EQ(s.W(20), 0) << "still playing";
  // The double does not end a movie, so the test does. 6 has the bit 0x04 set, which the real
  // game's test takes as ended; the 2 of a stopped movie lacks it.
  Movies::Of(h)->state = 6;
  // One frame for the wait to see the end, one for the rest of the script.
  EXPECT_LE(s.StepsToEnd(), 2);
  EXPECT_EQ(s.W(1), 6);
  EXPECT_EQ(s.ctx->movieRun.waitLayer, 0);
  EXPECT_EQ(s.ctx->vars.argIndex, 0);
}

// The double keeps state 1 for the old handle after the clear, so the wait cannot end by the
// movie's state. It has to notice that the layer holds no movie any more.
TEST(MovieCommands, MspWaitEndsWhenTheLayerNoLongerHoldsTheMovie) {
  struct Case {
    const char* what;
    void (*change)(MovieScript& s);
  };
  const Case cases[] = {
      {"cleared", [](MovieScript& s) { AdvLayerClear(&s.ctx->layers[3]); }},
      {"a new image in its place",
       [](MovieScript& s) {
         AdvLayerClear(&s.ctx->layers[3]);
         GraphicObject* o = AdvGraphicAlloc(kSectionLayer, 3);
         o->hSprite = s.kuv.table.KuvSpriteCreate(s.kuv.renderList, 8, 8, 0);
         AdvLayerAttach(&s.ctx->layers[3], o);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MovieScript s("msp_set file(MOV), 3, 0, 0, 0, 0, 0, 0\nmsp_wait 3\nmov W20, 1\nend\n");
    s.movies.files = {"MOV.mpg"};
    s.Step();
    s.Step();
    // Two frames have passed and the script is still held, so it is the change below that frees
    // it.
    ASSERT_EQ(s.W(20), 0);
    c.change(s);
    EXPECT_LE(s.StepsToEnd(), 2);
    EXPECT_EQ(s.ctx->vars.argIndex, 0);
  }
}

TEST(MovieCommands, MspWaitWhileSkippingAndOnLayersWithoutAMovie) {
  // Skip on: the first run waits a frame, the next one ends.
  {
    MovieScript s("msp_set file(MOV), 3, 0, 0, 0, 0, 0, 0\nmsp_wait 3\nmov W20, 1\nend\n");
    s.movies.files = {"MOV.mpg"};
    s.ctx->state.skipOn = 1;
    EXPECT_EQ(s.StepsToEnd(), 3) << "msp_set and the first run, the run that ends, the rest";
  }
  // Fast-forward: no step back and no wait word left, so the next msp_wait
  // pops its own layer.
  {
    MovieScript s(R"(
      msp_set file(MOV), 3, 0, 0, 0, 0, 0, 0
      msp_set file(MOV), 4, 0, 0, 0, 0, 0, 0
      msp_wait 3
      msp_wait 4
      mov W20, 1
      end
    )");
    s.movies.files = {"MOV.mpg"};
    s.ctx->state.sceneSkip = 1;
    // A single step must carry the script through both waits to its end.
    s.Step();
    EXPECT_EQ(s.W(20), 1);
    EXPECT_EQ(s.ctx->movieRun.waitLayer, 0);
    EXPECT_EQ(s.ctx->vars.argIndex, 0);
  }
  // Not a movie sprite, an empty layer, a layer outside the table: done at once.
  {
    MovieScript s(R"(
      msp_wait 5
      msp_wait 6
      msp_wait 200
      mov W20, 1
      end
    )");
    // Layer 5 gets a plain sprite, layer 6 stays empty and 200 is no layer, one for each wait in
    // the script.
    GraphicObject* o = AdvGraphicAlloc(kSectionLayer, 5);
    o->hSprite = s.kuv.table.KuvSpriteCreate(s.kuv.renderList, 8, 8, 0);
    AdvLayerAttach(&s.ctx->layers[5], o);
    // Three waits take one frame each, and W20 is set in the fourth.
    EXPECT_EQ(s.StepsToEnd(), 4) << "each holds the script for its frame";
    EXPECT_TRUE(s.Traced(10, "not msp 5"));
    EXPECT_EQ(s.ctx->vars.argIndex, 0);
    EXPECT_EQ(s.ctx->movieRun.waitLayer, 0);
  }
}

TEST(MovieCommands, MspQuestionsAndControlsByKindOfLayer) {
  MovieScript s(R"(
    msp_set file(MOV), 3, 0, 0, 0, 0, 0, 0
    msp_get_state 3 -> W1
    msp_get_state 5 -> W2
    msp_get_state 6 -> W3
    msp_get_state 200 -> W4
    msp_set_volume 3, 150 -> W5
    msp_set_volume 3, -20 -> W6
    msp_set_volume 5, 50 -> W7
    msp_set_volume 6, 50 -> W8
    msp_set_volume -1, 50 -> W9
    msp_lock 3
    msp_unlock 3
    msp_play 3, 1
    msp_play 5, 1
    msp_stop 3
    msp_stop 5
    end
  )");
  s.movies.files = {"MOV.mpg"};
  // Attached before the step, because the script already asks about layer 5 in its first frame.
  GraphicObject* o = AdvGraphicAlloc(kSectionLayer, 5);
  o->hSprite = s.kuv.table.KuvSpriteCreate(s.kuv.renderList, 8, 8, 0);
  AdvLayerAttach(&s.ctx->layers[5], o);
  s.Step();
  const KuvHandle h = s.Sprite(3);
  // 1 is the playing movie, 0 a sprite that is no movie, and -1 an empty layer or a number outside
  // the table.
  EXPECT_EQ((std::vector<int32_t>{s.W(1), s.W(2), s.W(3), s.W(4)}), (std::vector<int32_t>{1, 0, -1, -1}));
  // For the movie, 150 and -20 are cut to 100 and 0 and still answer 1. The plain sprite gives 0,
  // the empty layer and layer -1 give -1.
  EXPECT_EQ((std::vector<int32_t>{s.W(5), s.W(6), s.W(7), s.W(8), s.W(9)}),
            (std::vector<int32_t>{1, 1, 0, -1, -1}));
  // Skips the load, loop point and play calls of msp_set. The double logs before it checks the
  // handle, so the missing entries for layer 5 prove that the commands did not call the platform
  // for it.
  const std::vector<std::string> tail(s.movies.log.begin() + 3, s.movies.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      host::Format("KuvMSpriteSetVolumeEx %u 100", h), host::Format("KuvMSpriteSetVolumeEx %u 0", h),
                      host::Format("KuvMSpriteLock %u", h), host::Format("KuvMSpriteUnlock %u", h),
                      host::Format("KuvMSpritePlay %u 1", h), host::Format("KuvMSpriteStop %u", h)}));
  // msp_set stored 0 here; msp_play 3, 1 replaced it, and msp_stop left it alone.
  EXPECT_EQ(s.ctx->layers[3].movieLoop, 1);
  EXPECT_FALSE(s.ctx->layers[5].flags & kLayerMovie);
  for (const char* t : {"error: msp_get_state 200", "error: msp_get_state 6 / no image", "error: msp_set_volume -1",
                        "error: msp_set_volume 6 / no image"})
    EXPECT_TRUE(s.Traced(0, t)) << t;
  EXPECT_TRUE(s.Traced(0, SJ("msp_play : 初期化していないレイヤーを指定しました。")));
  for (const char* t : {"msp_lock 3", "msp_unlock 3", "msp_play 3, 1", "msp_stop 3"})
    EXPECT_TRUE(s.Traced(10, t)) << t;
  EXPECT_FALSE(s.Traced(10, "msp_stop 5"));
}

TEST(MovieCommands, MspClsClearsAsSpClsDoes) {
  MovieScript s(R"(
    msp_set file(MOV), 3, 0, 0, 0, 0, 0, 0
    msp_set file(MOV), 4, 0, 0, 0, 0, 0, 0
    msp_cls 3
    is_sp 3 -> W1
    is_sp 4 -> W2
    msp_cls -1
    is_sp 4 -> W3
    end
  )");
  s.movies.files = {"MOV.mpg"};
  s.Step();
  // Clearing layer 3 leaves layer 4 in place; -1 then clears layer 4 without naming it.
  EXPECT_EQ((std::vector<int32_t>{s.W(1), s.W(2), s.W(3)}), (std::vector<int32_t>{0, 1, 0}));
  EXPECT_TRUE(s.Traced(10, "sp_cls  3"));
  EXPECT_TRUE(s.Traced(10, "msp_cls"));
}

TEST(MovieCommands, EveryCommandOfTheGroupIsBuilt) {
  FakeKuv kuv;
  AdvModulesInstall();
  // Walks the codes as numbers with both ends included, so a code added between the two is checked
  // as well and needs a handler of its own.
  for (uint32_t code = CMD_movie_play; code <= CMD_msp_set_volume; ++code)
    EXPECT_NE(AdvCommandTable().Find(code), AdvCommandNotBuilt) << std::hex << code;
  // Takes the installed hooks out again, so that they do not reach the tests that follow.
  AdvEngineHooksReset();
}

}  // namespace
