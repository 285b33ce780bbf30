// The snapshot's header and the engine's blocks, byte for byte, and their
// way back into the state.
#include <cstring>

#include "tests/program/engine/save/save_fixture.h"

namespace {

// Every engine-owned value set to something recognisable.
void Fill(GameContext* ctx) {
  // The values differ from one another so that a swapped or shifted field shows up in the byte
  // comparison. Array ends such as userMemory[1023], stringVariables[15] and frameLocals[511] are
  // set to catch a block that is copied too short.
  ScriptVars& v = ctx->vars;
  for (int i = 0; i < kUserMemorySize; ++i) v.userMemory[i] = 1000 + i;
  v.memoryStack.depth = 2;
  v.memoryStack.levels[1][255] = -7;
  v.activeString = 3;
  std::strcpy(v.stringVariables[15], "last");
  ctx->state.priorityBase = 21;
  ctx->state.keyCancelSaved = 22;
  ctx->state.skipPoint[1] = 23;
  ctx->state.skipPoint[2] = 24;
  v.systemMemory[509] = 509;
  v.systemMemory[511] = 511;
  v.argIndex = 2;
  v.argStack[0] = 31;
  v.argStack[1] = 32;
  v.frameBase = 4;
  v.frameTop = 9;
  v.frameLocals[511] = 55;
  std::strcpy(ctx->playerName.name, "NAME");
  ctx->playerName.length = 4;
  ctx->playerName.changed = 1;
  ctx->thread = {1, 1, 2, 0x80, 6};
  SaveState& s = ctx->save;
  s.title = 0x10000002;
  std::strcpy(s.saveText, "text");
  s.afterLoadLabel = 0x24;
}

// The expected bytes are put together by hand instead of with the engine's constants, so a change
// of the layout fails here. Numbers in the trailing comments are block numbers, and a block's
// place follows from the sizes of those before it.
TEST(Snapshot, HeaderAndEngineBlocksLieByteForByteInTheirOrder) {
  SaveTask t;
  Fill(t.ctx);
  AdvDataEntryPush(t.ctx, kListReturn, 0x100, kEntryGosub);  // oldest
  AdvDataEntryPush(t.ctx, kListReturn, 0x200, kEntryButton);
  t.Capture(0x40);

  ExpectedBytes e;
  // The text field has a fixed 4096 bytes. With two words before it and seven after it, the header
  // takes 8 + 4096 + 28 = 4132 bytes, and the pixels follow.
  std::string text(4096, '\0');
  text.replace(0, 4, "text");
  e.Word(0).Word(0x10000002).Raw(text.data(), 4096);
  e.Word(0).Word(0x40).Word(0x24).Word(32).Word(18).Word(kThumbBytes).Word(1);
  for (int i = 0; i < 32 * 18; ++i) e.Word(0x11223344);
  ASSERT_EQ(e.bytes.size(), 4132u + kThumbBytes);
  for (int i = 0; i < 1024; ++i) e.Word(1000 + i);  // 1
  e.Word(2);                                           // 2
  // Levels lie one after another, 256 words each, so word 255 of level 1 is word 256 + 255 = 511
  // of the block. All 32 levels are stored although the depth is 2.
  for (int i = 0; i < 32 * 256; ++i) e.Word(i == 256 + 255 ? uint32_t(-7) : 0);
  // The sixteen strings of 2047 bytes are stored without padding, so the words after them are not
  // aligned to 4 bytes.
  std::string strings(16 * 2047, '\0');
  strings.replace(15 * 2047, 4, "last");
  e.Word(3).Raw(strings.data(), strings.size());        // 3
  e.Word(21).Word(22);                                  // 4
  e.Word(23).Word(24);                                  // 5
  e.Word(509).Word(511);                                // 6
  e.Word(2).Word(31).Word(32);                          // 7
  for (int i = 2; i < 64; ++i) e.Word(0);
  e.Word(4).Word(9);                                    // 8
  for (int i = 0; i < 512; ++i) e.Word(i == 511 ? 55 : 0);
  std::string name(32, '\0');
  name.replace(0, 4, "NAME");
  e.Raw(name.data(), 32);                               // 9
  e.Word(4).Word(1);                                    // 10
  e.Word(1).Word(1).Word(2).Word(0x80).Word(6);         // 13
  // Only a count and the values are stored for the return list. The entry types are not, which is
  // why a restore cannot tell a button's entry from a gosub's.
  e.Word(2).Word(0x100).Word(0x200);                    // 27: oldest first
  const std::string taken = t.Snapshot();
  // The sizes are compared first so that the loop below can index both strings; it then names the
  // first byte that differs.
  ASSERT_EQ(taken.size(), e.bytes.size());
  for (size_t i = 0; i < taken.size(); ++i)
    ASSERT_EQ(uint8_t(taken[i]), uint8_t(e.bytes[i])) << "byte " << i;
  EXPECT_EQ(t.save().snapshotValid, 1);
}

TEST(Snapshot, RestoreBringsEveryValueBackAndTheReturnListAsPlainReturns) {
  SaveTask t;
  Fill(t.ctx);
  AdvDataEntryPush(t.ctx, kListReturn, 0x100, kEntryGosub);
  AdvDataEntryPush(t.ctx, kListReturn, 0x200, kEntryButton);
  // Three different entry types go in, so that the check below shows them all coming back as
  // kEntryGosub.
  AdvDataEntryPush(t.ctx, kListReturn, 0x300, kEntryHook);
  t.Capture(0x40);
  const std::string taken = t.Snapshot();
  t.ctx->vars.systemMemory[509] = 0;
  // The position is still the length of the snapshot here; it is read as the argument before
  // ResetAndRestore sets it to 0.
  t.ResetAndRestore(t.save().position);
  EXPECT_FALSE(t.Traced(0, "load error"));
  EXPECT_EQ(t.ctx->cursor.pc, 0x40u);
  EXPECT_EQ(t.ctx->vars.userMemory[1023], 2023);
  EXPECT_EQ(t.ctx->vars.memoryStack.levels[1][255], -7);
  EXPECT_STREQ(t.ctx->vars.stringVariables[15], "last");
  EXPECT_EQ(t.ctx->vars.argIndex, 2);
  EXPECT_EQ(t.ctx->vars.frameLocals[511], 55);
  EXPECT_STREQ(t.ctx->playerName.name, "NAME");
  EXPECT_EQ(t.ctx->thread.label, 0x80u);
  EXPECT_EQ(t.ctx->save.afterLoadLabel, 0x24);
  // The history counters land in ScriptState words 14 and 15.
  EXPECT_EQ(t.ctx->state.loadWord, 509);
  EXPECT_EQ(t.ctx->state.historyLoadWord, 511);
  // The word was cleared before the restore and stays 0: the saved counter goes to state.loadWord
  // and does not overwrite SystemMemory.
  EXPECT_EQ(t.ctx->vars.systemMemory[509], 0);
  ASSERT_EQ(AdvDataEntryCount(t.ctx, kListReturn), 3);
  for (unsigned n = 0; n < 3; ++n) {
    // Index 0 is the newest entry, so the values run 0x300, 0x200, 0x100, although the snapshot
    // holds them oldest first.
    EXPECT_EQ(AdvDataEntryGet(t.ctx, kListReturn, n)->value, 0x300u - 0x100u * n);
    EXPECT_EQ(AdvDataEntryGet(t.ctx, kListReturn, n)->type, uint32_t(kEntryGosub));
  }
  // A capture of the restored state is the same snapshot.
  t.ctx->vars.systemMemory[509] = 509;
  // Capture takes the counter from systemMemory[509], so the snapshots can only match once the
  // word cleared above is 509 again.
  t.Capture(0x40);
  EXPECT_TRUE(t.Snapshot() == taken);
}

TEST(Snapshot, TheThumbnailIsTakenFromTheScreenOnlyWhenItShouldBe) {
  SaveTask t;
  auto firstPixel = [&] { return host::LoadLe32(t.save().thumbPixels); };
  t.Capture();
  EXPECT_EQ(firstPixel(), 0x11223344u);
  // A new paint colour makes an unwanted read-back visible, since the old pixels would be replaced
  // by 0x55.
  g_thumbPaint = 0x55;
  t.ctx->state.sceneSkip = 1;  // fast-forward keeps the thumbnail
  t.Capture();
  EXPECT_EQ(firstPixel(), 0x11223344u);
  t.ctx->state.sceneSkip = 0;
  t.save().screenThumbnail = 0;  // a thumbnail loaded from an image stays
  t.Capture();
  EXPECT_EQ(firstPixel(), 0x11223344u);
  t.save().screenThumbnail = 1;
  t.save().mosaic = 1;
  t.Capture();
  // The mosaic double paints the inverted colour, so ~0x55 shows which of the two read-back calls
  // was used.
  EXPECT_EQ(firstPixel(), ~0x55u);
  EXPECT_EQ(host::LoadLe32(t.save().buffer1 + kSnapThumbnailAt), ~0x55u);
}

// The state is switched to 8x2 pixels, 64 bytes, before a 32x18 snapshot of 2304 bytes is
// restored. The restore has to take size and pixels from the snapshot, or it would write past the
// small allocation.
TEST(Snapshot, ASnapshotOfAnotherThumbnailSizeBringsItsOwnThumbnail) {
  SaveTask t;
  t.Capture();
  const std::string small = t.Snapshot();
  SaveState& s = t.save();
  uint8_t* kept = s.thumbPixels;
  s.thumbWidth = 8;  // as save_set_thumbnail_size would leave it
  s.thumbHeight = 2;
  s.thumbBytes = 64;
  s.thumbPixels = static_cast<uint8_t*>(t.kuv.table.KuvMemoryAlloc(64, 1));
  // The old pixels are freed by hand because thumbPixels already points to the new allocation.
  t.kuv.table.KuvMemoryFree(kept);
  std::memcpy(s.buffer1, small.data(), small.size());
  t.ResetAndRestore(uint32_t(small.size()));
  EXPECT_FALSE(t.Traced(0, "load error"));
  EXPECT_EQ(s.thumbBytes, kThumbBytes);
  EXPECT_EQ(s.thumbWidth, 32);
  // The last pixel, at byte 2300, shows that the thumbnail came back to its end.
  EXPECT_EQ(host::LoadLe32(s.thumbPixels + kThumbBytes - 4), 0x11223344u);
}

TEST(Snapshot, ABlockThatDoesNotFitIsLeftOutWithATraceAndNothingIsWrittenPastTheBuffer) {
  SaveTask t;
  SaveState& s = t.save();
  s.position = kSaveBufferBytes - 5000;  // header and thumbnail fit, the blocks do not
  s.scriptPoint = 0x40;
  // The capture is called directly because SaveTask::Capture would set the position back to 0 and
  // the buffer would not run out.
  AdvSnapshotCapture(t.ctx);
  EXPECT_TRUE(t.Traced(0, "save buffer over"));
  EXPECT_LE(s.position, kSaveBufferBytes);
  // A write that does not fit returns 0. After the rewind the same call takes its 4 bytes and
  // moves the position on by 4.
  EXPECT_EQ(AdvSaveBufferWrite(&s, s.buffer1, 5000), 0u);
  s.position = 0;
  EXPECT_EQ(AdvSaveBufferWrite(&s, "abcd", 4), 4u);
  EXPECT_EQ(s.position, 4u);
}

TEST(Snapshot, ARestoreNeverReadsPastTheLengthMarkAndSaysLoadError) {
  SaveTask t;
  Fill(t.ctx);
  t.Capture();
  // No return entries were pushed, so the list's count is the last word of the snapshot, at length
  // - 4.
  const uint32_t length = t.save().position;
  // The return-list count claims more entries than the snapshot holds.
  host::StoreLe32(t.save().buffer1 + length - 4, 0x7FFFFFFF);
  t.ResetAndRestore(length);
  EXPECT_TRUE(t.Traced(0, "load error"));
  // None of the claimed entries may reach the list, not even the first ones.
  EXPECT_EQ(AdvDataEntryCount(t.ctx, kListReturn), 0);
  // A length mark beyond the buffer is read up to the buffer's end only.
  t.kuv.traces.clear();
  t.ResetAndRestore(kSaveBufferBytes + 100);
  EXPECT_TRUE(t.Traced(0, "load error"));
}

// With a label, the resume jumps there and pushes the save point, so that the after-load routine
// returns to it. With -1 it goes straight to the save point and stops.
TEST(Snapshot, LoadResumeFollowsTheAfterLoadLabelOrStops) {
  SaveTask t("wait_yield\n@after:\n wait_yield\n");
  const uint32_t after = t.image.labelOffsets.at("after");
  t.ctx->save.afterLoadLabel = int32_t(after);
  t.Capture(0x18);
  AdvLoadResume(t.ctx);
  // The label is kept as an offset into the code, while pc counts from the start of the image,
  // hence kCodeBase. The save point 0x18 is a pc already and is pushed as it is.
  EXPECT_EQ(t.ctx->cursor.pc, kCodeBase + after);
  ASSERT_EQ(AdvDataEntryCount(t.ctx, kListReturn), 1);
  EXPECT_EQ(AdvDataEntryGet(t.ctx, kListReturn, 0)->value, 0x18u);
  EXPECT_EQ(t.save().snapshotValid, 1);
  t.ctx->save.afterLoadLabel = -1;
  t.Capture(0x18);
  // The flag is cleared first so that the 1 found below can only come from the second resume.
  t.ctx->cursor.stop = 0;
  AdvLoadResume(t.ctx);
  EXPECT_EQ(t.ctx->cursor.pc, 0x18u);
  EXPECT_EQ(t.ctx->cursor.stop, 1u);
}

}  // namespace

namespace {

// The name may fill all 32 bytes: none is lost on the way back, and a length
// word beyond the field comes back cut to it.
TEST(Snapshot, APlayerNameOfAFull32BytesComesBackByteForByte) {
  SaveTask t;
  std::string name;
  for (int i = 0; i < 16; ++i) name += "\x82\xA0";  // sixteen full-width characters
  // Sixteen characters of two bytes fill the field and leave no room for a terminator, so the name
  // is copied and compared by length and not as a C string.
  std::memcpy(t.ctx->playerName.name, name.data(), 32);
  t.ctx->playerName.length = 32;
  t.Capture(0x40);
  t.ResetAndRestore(t.save().position);
  EXPECT_EQ(std::string(t.ctx->playerName.name, 32), name);
  EXPECT_EQ(t.ctx->playerName.length, 32);

  // Block 10 lies after the header, the thumbnail and blocks 1-9.
  const size_t lengthAt = 4132 + kThumbBytes + 4 * 1024 + 4 + 4 * 32 * 256 + 4 + 16 * 2047 + 8 + 8 + 8 + 4 * 65 +
                          8 + 4 * 512 + 32;
  // This checks the sum above before the byte is changed: it comes to 78432, where the length word
  // must hold 32.
  ASSERT_EQ(std::memcmp(t.save().buffer1 + lengthAt, "\x20\0\0\0", 4), 0);
  t.save().buffer1[lengthAt] = 40;
  // The position left by the first restore serves as the length, so that restore must have read
  // beyond block 10 for the changed word to be reached. The 40 is then cut to the field's 32.
  t.ResetAndRestore(t.save().position);
  EXPECT_EQ(t.ctx->playerName.length, 32);
}

}  // namespace
