// The save commands run by builder-made scripts through the main task.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <random>

#include "host/msgbox.h"
#include "host/sjis.h"
#include "program/engine/system/system_files.h"
#include "tests/program/engine/save/save_fixture.h"

namespace {

// Runs short scripts through SaveTask and checks what the save commands leave in the W registers,
// the variable memories, the save state and the files of the task's folder. A frame runs the
// script to its next wait_yield, so a test can change files, file times or memory between two
// Frame calls. Tables of cases cover the round trips and the small command results. The
// damaged-file tests keep one good save and feed altered copies of it to the same load instruction
// again and again.
struct WayBack {
  const char* name;
  const char* keep;
  const char* back;
  int afterLoadRuns;
};

class SaveRoundTrip : public testing::TestWithParam<WayBack> {};

TEST_P(SaveRoundTrip, EveryValueIsBackAndTheScriptGoesOnFromTheSavePoint) {
  const WayBack& w = GetParam();
  SaveTask t(RoundTrip(w.keep, w.back));
  // Without this switch history_save writes no file, and the backlog way would have nothing to
  // load. The other two ways run with it on as well.
  t.ctx->state.historyJumpSwitch = 1;
  t.Frames(3);
  // The script notes its findings in SystemMemory because a load does not roll that back, while
  // UserMemory returns to the saved values.
  const int32_t* s = t.ctx->vars.systemMemory;
  EXPECT_EQ(s[20], 11) << "UserMemory[0]";
  EXPECT_EQ(s[21], 12) << "UserMemory[1023]";
  EXPECT_EQ(s[22], 77) << "the argument stack";
  EXPECT_EQ(s[23], 33) << "the frame locals";
  EXPECT_EQ(s[24], 5) << "string variable 3";
  EXPECT_EQ(s[100], 1) << "the return list took the script back to the caller";
  // A jump through a backlog file skips the after-load routine, so its count is 0 there and 1 for
  // the other two ways.
  EXPECT_EQ(s[11], w.afterLoadRuns) << "the after-load routine";
  EXPECT_FALSE(t.Traced(0, "load error"));
  EXPECT_EQ(t.ctx->save.previousLength, 0u) << "a load keeps no previous snapshot";
}

INSTANTIATE_TEST_SUITE_P(Ways, SaveRoundTrip,
                         testing::Values(WayBack{"SlotFile", "save 3, 0", "load 3", 1},
                                         WayBack{"PreviousSnapshot", "save_point 1000", "load 1000", 1},
                                         WayBack{"BacklogJumpFile", "history_save", "history_load 1 -> W9", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaveCommands, ABacklogJumpFileIsCountedAndNamedByItsId) {
  SaveTask t(R"(
    save_point 0
    history_save
    history_save
    is_history_file 2 -> W1
    is_history_file 3 -> W2
    wait_yield
    history_load 2 -> W3
    wait_yield
  )");
  // Must be set before the first frame, which already runs both history_save commands.
  t.ctx->state.historyJumpSwitch = 1;
  t.Frame();
  EXPECT_TRUE(std::filesystem::exists(t.folder.path() + "/hist00000001.dat"));
  EXPECT_TRUE(std::filesystem::exists(t.folder.path() + "/hist00000002.dat"));
  EXPECT_EQ(t.W(1), 1);
  EXPECT_EQ(t.W(2), 0);
  EXPECT_EQ(t.ctx->state.skipPoint[0], 2) << "the skip-point word holds the newest id";
  t.Frame();
  EXPECT_EQ(t.W(3), -1);
  EXPECT_EQ(t.ctx->vars.systemMemory[509], 1) << "the stored counter + 1: the file of the first";
  EXPECT_EQ(t.ctx->cursor.stop, 1u);
  // The id goes into the name as eight hex digits of its 32-bit pattern, so -1 becomes ffffffff.
  EXPECT_EQ(AdvHistoryFilePath(-1), t.folder.path() + "/histffffffff.dat");
}

TEST(SaveCommands, WithBacklogJumpsOffNothingIsWrittenAndTheCountersStay) {
  SaveTask t("save_point 0\nhistory_save\nwait_yield\n");
  t.Frame();
  EXPECT_FALSE(std::filesystem::exists(t.folder.path() + "/hist00000001.dat"));
  EXPECT_EQ(t.ctx->vars.systemMemory[511], 0);
}

// The edge cases of the management and information commands, each a small
// script over a fresh save folder; W1-W4 are checked.
struct CommandCase {
  const char* name;
  const char* script;
  // A list shorter than four leaves the remaining registers unchecked.
  std::vector<int32_t> expected;  // W1, W2, ...
};

class SaveCommandCase : public testing::TestWithParam<CommandCase> {};

TEST_P(SaveCommandCase, GivesItsResults) {
  const CommandCase& c = GetParam();
  // The added loop gives a case without its own wait_yield a place to stop, and keeps the script
  // from running off its end in the second frame.
  SaveTask t(std::string(c.script) + "\n@stay:\nwait_yield\njmp @stay\n");
  // A planted -99 tells a command that wrote nothing from one that answered 0. The UserMemory case
  // relies on it: index 1024, index -1 and the empty slot 4 all leave their register alone.
  for (int r = 1; r <= 4; ++r) t.W(r) = -99;
  t.Frames(2);
  for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(t.W(int(i) + 1), c.expected[i]) << "W" << i + 1;
}

// In MoveSwapsTwoFiles slot 2 is saved with UserMemory[0] at 11 and remembered, slot 3 with 4.
// After the move slot 2 reads 4, slot 3 reads 11, and the remembered slot has followed its file to
// 3. PreviousSnapshotGoneAfterLoad passes its save point twice: the first pass finds S[5] at 0,
// sets it to 1, takes a previous snapshot and loads; the second finds the 1, which the load left
// in place, and asks is_prev_data. A save is remembered only when its second operand is 1, as
// RememberedSlot shows.
INSTANTIATE_TEST_SUITE_P(
    Table, SaveCommandCase,
    testing::Values(
        CommandCase{"RememberedSlot", "save_point 0\nsave 5, 1\nget_new_savefile -> W1\nsave 6, 0\n"
                                      "get_new_savefile -> W2",
                    {5, 5}},
        CommandCase{"DeleteForgetsTheSlot", "save_point 0\nsave 5, 1\ndelete_file 5 -> W1\n"
                                            "get_new_savefile -> W2\nis_save 5 -> W3\ndelete_file 5 -> W4",
                    {1, -1, 0, 0}},
        CommandCase{"CopyMovesTheRememberedSlot", "save_point 0\nsave 5, 1\ncopy_file 7, 5 -> W1\n"
                                                  "get_new_savefile -> W2\nis_save 7 -> W3\ncopy_file 8, 9 -> W4",
                    {1, 7, 1, 0}},
        CommandCase{"MoveSwapsTwoFiles", "mov W2, 0\nmov U[W2], 11\nsave_point 0\nsave 2, 1\nmov U[W2], 4\n"
                                         "save_point 0\n"
                                         "save 3, 0\nmove_file 2, 3 -> W1\nsave_get_usermemory 2, 0 -> W3\n"
                                         "get_new_savefile -> W2\nsave_get_usermemory 3, 0 -> W4",
                    {1, 3, 4, 11}},
        CommandCase{"MoveIntoAnEmptySlotMovesNothing", "save_point 0\nsave 2, 0\nmove_file 2, 4 -> W1\n"
                                                       "is_save 2 -> W2\nis_save 4 -> W3\nmove_file -1, 2 -> W4",
                    {0, 1, 0, 0}},
        CommandCase{"IsSaveOfAnySlot", "is_save -1 -> W1\nsave_point 0\nsave 999, 0\nis_save -1 -> W2\n"
                                       "is_save 1000 -> W3",
                    {0, 1, 0}},
        CommandCase{"NoSaveAfterSavePointClear", "save_point 0\nsave_point_clear\nsave 1, 0\nis_save 1 -> W1\n"
                                                 "is_prev_data -> W2\nsave_point 1000\nis_prev_data -> W3",
                    {0, 0, 1}},
        CommandCase{"PreviousSnapshotGoneAfterLoad", "save_point 0\nsave 1, 0\nmov W2, 5\nmov W3, S[W2]\n"
                                                     "jz @first, W3\nis_prev_data -> W1\njmp @done\n@first:\n"
                                                     "mov S[W2], 1\nsave_point 1000\nload 1\n@done:",
                    {0}},
        CommandCase{"LockWord", "save_point 0\nsave 1, 0\nis_save_lock 1 -> W1\nsave_lock 1, 9\n"
                                "is_save_lock 1 -> W2\nis_save_lock 2 -> W3",
                    {0, 9, 0}},
        CommandCase{"UserMemoryIndexOutsideItsTable", "save_point 0\nsave 1, 0\n"
                                                      "save_get_usermemory 1, 1024 -> W1\n"
                                                      "save_get_usermemory 1, -1 -> W2\n"
                                                      "save_get_usermemory 4, 0 -> W3",
                    {-99, -99, -99}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveCommands, UserMemoryIsReadAfterTheHeaderAndTheRunningThumbnailSize) {
  SaveTask t("save_get_usermemory 4, 7 -> W1\nsave_get_usermemory -1, 0 -> W2\nwait_yield\n");
  // The file is built by hand: 4132 header bytes, the thumbnail, then UserMemory words 0 to 7 of
  // four bytes each, so word 7 starts 28 bytes into that block. The header stays zero, so the
  // place of the words has to come from the running thumbnail size.
  std::string file(4132 + kThumbBytes + 4 * 8, '\0');
  host::StoreLe32(file.data() + 4132 + kThumbBytes + 4 * 7, 0xBEEF);
  host::StoreLe32(file.data() + 4132 + kThumbBytes, 0x5151);
  ASSERT_TRUE(host::WriteWholeFile(t.folder.path() + "/save004.dat", file));
  // Slot -1 reads continue.dat, here with the same bytes as slot 4; the two commands ask for
  // different words to tell the answers apart.
  ASSERT_TRUE(host::WriteWholeFile(t.folder.path() + "/continue.dat", file));
  t.Frame();
  EXPECT_EQ(t.W(1), 0xBEEF);
  EXPECT_EQ(t.W(2), 0x5151);
}

TEST(SaveCommands, SavePointOf1000TwiceKeepsTheLastSavePoint) {
  SaveTask t("save_point 0\nsave_point 1000\nwait_yield\nmov W2, 0\nmov U[W2], 3\nsave_point 1000\nwait_yield\n");
  t.Frame();
  // Copied out, because the second frame could write into the same buffer. The script sets
  // UserMemory[0] to 3 before its second save_point 1000, so a new snapshot would not hold the
  // same state.
  const std::string first(reinterpret_cast<char*>(t.save().buffer2), t.save().previousCompressedLength);
  const uint32_t length = t.save().previousLength;
  t.Frame();
  EXPECT_EQ(t.save().previousLength, length);
  // Comparing inside EXPECT_TRUE keeps the compressed bytes out of a failure message.
  EXPECT_TRUE(std::string(reinterpret_cast<char*>(t.save().buffer2), t.save().previousCompressedLength) == first)
      << "no new snapshot was taken";
}

TEST(SaveCommands, ASaveFileIsTheSnapshotWithTheTextAndThumbnailOfNow) {
  // The text and the thumbnail are set after the save point, so finding them in the file shows
  // that they are filled in when the slot is written.
  SaveTask t("save_point 0\nsave_set_text \"later\"\nthumbnail_renew\nsave 0, 0\nwait_yield\n");
  t.Frame();
  t.Frame();
  const std::string file = t.SaveFile("save000.dat");
  ASSERT_EQ(file.size(), t.save().position);
  EXPECT_EQ(std::string(file.data() + kSnapTextAt), "later");
  // No new save point is taken from here on: only the thumbnail is renewed and the slot written
  // again, yet the first pixel in the file changes to 0x77.
  g_thumbPaint = 0x77;
  AdvSnapshotThumbnailTake(t.ctx);
  AdvSaveFileWrite(t.ctx, AdvSlotFilePath(0));
  EXPECT_EQ(host::LoadLe32(t.SaveFile("save000.dat").data() + kSnapThumbnailAt), 0x77u);
}

TEST(SaveCommands, AShortWriteKeepsTheOldFileAndTellsTheUser) {
  SaveTask t("save_point 0\nsave 1, 0\nwait_yield\n");
  t.Frame();
  const std::string good = t.SaveFile("save001.dat");
  ASSERT_FALSE(good.empty());
  std::vector<std::string> boxes;
  host::SetMessageBoxHook([&](const host::MessageBoxRequest& r) {
    boxes.push_back(r.text);
    return host::kIdOk;
  });
  // A file-size limit stands in for a full disk.
  struct rlimit was {};
  getrlimit(RLIMIT_FSIZE, &was);
  // SIGXFSZ ends the process by default when a write passes the limit. Ignored, it lets the write
  // fail with an error that the save code can handle.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = was;
  // Only the soft limit drops, so the old one can be put back without privileges. At 4096 bytes
  // not even the 4132-byte header fits.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  // Makes the new snapshot differ from the file on disk, so that an overwrite would show in the
  // comparison below.
  t.ctx->vars.userMemory[0] = 1234;
  // Takes the write position back to the start of the buffer before the capture.
  t.save().position = 0;
  AdvSnapshotCapture(t.ctx);
  const int result = AdvSaveFileWrite(t.ctx, AdvSlotFilePath(1));
  // Limit, signal handler and message box hook belong to the whole process. They are restored
  // before the first check, because a failing ASSERT returns at once and would leave them changed
  // for later tests.
  setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, oldHandler);
  host::SetMessageBoxHook({});
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(t.SaveFile("save001.dat") == good) << "the old save is whole";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], SJ("セーブに失敗しました。\n保存先の容量が不足していないか確認してください。"));
  // A failed write must not leave a temporary file in the save folder either.
  for (const auto& entry : std::filesystem::directory_iterator(t.folder.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(SaveCommands, SaveLockKeepsTheFileTime) {
  SaveTask t("save_point 0\nsave 1, 0\nwait_yield\nsave_lock 1, 3\nwait_yield\n");
  t.Frame();
  const std::string path = t.folder.path() + "/save001.dat";
  // Access and modification time, both set to a moment long past, so a time renewed by save_lock
  // could not pass for the old one. This happens between the frame that saves and the frame that
  // locks.
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  t.Frame();
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  // The lock value is the first little-endian word of the file.
  EXPECT_EQ(host::LoadLe32(t.SaveFile("save001.dat").data()), 3u);
}

TEST(SaveCommands, DateAndTimeComeFromTheFileTimeInLocalTime) {
  SaveTask t(R"(
    get_save_date 1, 10, 11, 12, 13
    get_save_time 1, 20, 21, 22
    get_save_time 2, 4095, 4096, -1
    wait_yield
  )");
  // One byte is enough, since the date and time commands use the file's time and do not need a
  // valid save in it.
  ASSERT_TRUE(host::WriteWholeFile(t.folder.path() + "/save001.dat", "x"));
  ASSERT_TRUE(host::WriteWholeFile(t.folder.path() + "/save002.dat", "x"));
  struct tm when {};
  // struct tm counts years from 1900 and months from 0, so January is 0 here and 1 in the script's
  // answer.
  when.tm_year = 2026 - 1900;
  when.tm_mon = 0;
  when.tm_mday = 4;  // a Sunday
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 7;
  // Lets mktime work out whether daylight saving applies, so 9:05:07 comes back as the same local
  // hour in any zone.
  when.tm_isdst = -1;
  const struct timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
  for (const char* name : {"/save001.dat", "/save002.dat"})
    ASSERT_EQ(utimensat(AT_FDCWD, (t.folder.path() + name).c_str(), times, 0), 0);
  t.Frame();
  const int32_t* m = t.ctx->vars.tempMemory;
  EXPECT_EQ(std::vector<int32_t>(m + 10, m + 14), (std::vector<int32_t>{2026, 1, 4, 0}));
  EXPECT_EQ(std::vector<int32_t>(m + 20, m + 23), (std::vector<int32_t>{9, 5, 7}));
  EXPECT_EQ(m[4095], 9) << "the last index is inside; the others only trace";
}

TEST(SaveCommands, DateAndTimeTextsInEveryFormat) {
  struct tm t {};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 4;
  // Filled in by hand, as no mktime call derives the weekday here; format 1 prints it.
  t.tm_wday = 0;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  const std::pair<std::string, std::string> cases[] = {
      {AdvSaveDateText(t, 0), "2026/01/04"},
      {AdvSaveDateText(t, 1), SJ("2026/01/04 (日)")},
      {AdvSaveTimeText(t, 0), "09:05:07"},
      {AdvSaveTimeText(t, 1), SJ("09時05分07秒")},
      {AdvSaveTimeText(t, 2), "09:05"},
      {AdvSaveTimeText(t, 3), SJ("09時05分")},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

// Damaged files are refused before anything is reset: the running state is
// untouched and the script goes on.
class DamagedFile : public testing::Test {
 protected:
  // The save is made inside a gosub, so the return list holds one entry. Slot 1 keeps
  // UserMemory[0] at 5 while the running state moves on to 6, which makes a load that went through
  // easy to tell from a refused one. The frame stops just before load 1.
  void SetUp() override {
    t_ = std::make_unique<SaveTask>(R"(
      mov W2, 0
      mov U[W2], 5
      gosub @sub
      wait_yield
    @sub:
      save_point 0
      save 1, 0
      mov W2, 0
      mov U[W2], 6
      wait_yield
      load 1
      mov W1, 42
      wait_yield
    )");
    t_->Frame();
    good_ = t_->SaveFile("save001.dat");
    ASSERT_GT(good_.size(), 4132u);
  }
  // Writes the bytes as slot 1 and loads it: true when refused untouched.
  void ExpectRefused(const std::string& bytes, const std::string& what) {
    SCOPED_TRACE(what);
    SaveTask& t = *t_;
    ASSERT_TRUE(host::WriteWholeFile(t.folder.path() + "/save001.dat", bytes));
    t.ctx->vars.userMemory[0] = 6;
    t.W(1) = 0;
    // Otherwise the load error of an earlier call would satisfy the check below.
    t.kuv.traces.clear();
    // The place where the script waits in front of its load, kept so that one task can serve every
    // damaged file.
    const uint32_t pc = t.ctx->cursor.pc;
    t.Frame();
    EXPECT_EQ(t.ctx->vars.userMemory[0], 6);
    EXPECT_EQ(t.W(1), 42) << "the script went on after the refused load";
    // The one entry is the gosub's; a load that reset the lists before checking the file would
    // have lost it.
    EXPECT_EQ(AdvDataEntryCount(t.ctx, kListReturn), 1);
    EXPECT_TRUE(t.Traced(0, "load error [" + AdvSlotFilePath(1) + "]"));
    t.ctx->cursor.pc = pc;  // the load again next time
  }
  std::unique_ptr<SaveTask> t_;
  std::string good_;
};

TEST_F(DamagedFile, TruncatedAtEveryBlockBoundaryCountsTooLargeOrNoiseIsRefused) {
  // The cuts fall at an empty file, after the lock word, one byte short of the header, after the
  // header, after the thumbnail, after the 1024 UserMemory words (4096 bytes), after the next
  // block, and one word and one byte before the end.
  const size_t blocks[] = {0, 4, 4131, 4132, 4132 + kThumbBytes, 4132 + kThumbBytes + 4096,
                           4132 + kThumbBytes + 4096 + 32772, good_.size() - 4, good_.size() - 1};
  for (size_t cut : blocks) ExpectRefused(good_.substr(0, cut), "cut at " + std::to_string(cut));
  std::string longer = good_ + std::string(4, '\0');
  ExpectRefused(longer, "a block more than the snapshot holds");
  std::string count = good_;
  // The save holds a single return entry in its last word, so the count sits in the word before
  // it. A count of 1000 claims far more entries than there are bytes left.
  host::StoreLe32(count.data() + count.size() - 8, 1000);  // return-list count
  ExpectRefused(count, "return-list count");
  std::string thumb = good_;
  // Close to the largest 32-bit signed value: adding the 4132 header bytes to it would overflow a
  // signed sum.
  host::StoreLe32(thumb.data() + kSnapThumbBytesAt, 0x7FFFFFF0);
  ExpectRefused(thumb, "thumbnail byte count");
  std::string other = good_;
  // Only the width changes and the file length stays right, so a check of lengths alone would let
  // this file through.
  host::StoreLe32(other.data() + kSnapThumbWidthAt, 16);  // another game's thumbnail size
  ExpectRefused(other, "thumbnail size of another game");
  std::string noise(3 * 1024 * 1024, '\0');
  // A fixed seed gives the same noise in every run, so a failure can be repeated.
  std::mt19937 rng(3);
  for (char& c : noise) c = char(rng());
  ExpectRefused(noise, "3 MiB of noise");
  // The good file still loads.
  ASSERT_TRUE(host::WriteWholeFile(t_->folder.path() + "/save001.dat", good_));
  t_->kuv.traces.clear();
  // The last refused call put the pc back, so this frame runs the same load instruction on the
  // good bytes.
  t_->Frame();
  EXPECT_EQ(t_->ctx->vars.userMemory[0], 5);
  EXPECT_FALSE(t_->Traced(0, "load error"));
}

TEST(SaveCommands, LoadOfThePreviousSnapshotWithNoneKeptIsRefused) {
  SaveTask t("mov W2, 0\nmov U[W2], 8\nload 1000\nmov W1, 1\nwait_yield\n");
  t.Frame();
  EXPECT_EQ(t.ctx->vars.userMemory[0], 8);
  EXPECT_EQ(t.W(1), 1);
  EXPECT_TRUE(t.Traced(0, "load error"));
}

TEST(SaveCommands, ThumbnailSizeChangesAndOutOfRangeSizesAreRefused) {
  SaveTask t("save_set_thumbnail_size 8, 4\nsave_set_thumbnail_size -1, 4\n"
             "save_set_thumbnail_size 2000, 2000\nwait_yield\n");
  t.Frame();
  // 8 by 4 pixels of four bytes make 128. The two later commands ask for a negative and a too
  // large size, and both leave the first command's values standing.
  EXPECT_EQ(t.save().thumbBytes, 8 * 4 * 4);
  EXPECT_EQ(t.save().thumbWidth, 8);
}

}  // namespace
