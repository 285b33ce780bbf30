/*
 * Turns operand words into the addresses of the cells they name and checks the result by pointer.
 * The fixture loads a small table and sets registers and frame words, so each kind of operand can
 * be resolved directly from a word. A last test goes through a built script instead, where
 * fetching a word and decoding an operand both move the cursor. In both ways a null pointer means
 * the operand names no cell.
 */
#include <vector>

#include "program/engine/vm/command_list.h"
#include "tests/support/engine_fixture.h"
#include "program/engine/vm/operand.h"

namespace {

class OperandResolve : public ::testing::Test {
 protected:
  // Mem.dat words 0..5; word 2 holds 3 in bits 16-27 for the indirect kind.
  LoadedScript s{".mem 10, 11, 0x00030000, 13, 14, 15\n"};
  // Members are initialised in the order of their declaration, so s has to stay above ctx, and ctx
  // above v.
  GameContext* ctx = s.ctx;
  ScriptVars& v = ctx->vars;
  // The table's words start 16 bytes into the loaded data.
  int32_t* mem() { return reinterpret_cast<int32_t*>(ctx->data.mem + 16); }
};

// Most indices come from a register. Temporary memory with offset 5 gives 7 + 5 + 100 = 112, while
// the form without an offset ignores the frame base and gives 7. The indirect kind reads word 1 +
// 2 - 1 = 2 as its inner word, takes 3 from it and adds register 2, giving word 4. Frame locals
// count down from the top: 10 - 3 = 7.
TEST_F(OperandResolve, EveryKindNamesItsCell) {
  v.workRegisters[1] = 7;
  v.workRegisters[2] = 1;
  v.frameBase = 100;
  v.frameTop = 10;
  struct Case {
    uint32_t word;
    int32_t* cell;
  };
  const Case cases[] = {
      {OperandWord(kOperandUserMemory, 1), &v.userMemory[7]},
      {OperandWord(kOperandSystemMemory, 1), &v.systemMemory[7]},
      {OperandWord(kOperandArgSlot, 63), &v.argStack[63]},
      {OperandWord(kOperandRegister, 254), &v.workRegisters[254]},
      {OperandWord(kOperandTempMemory, 1), &v.tempMemory[7]},
      {OperandWord(kOperandTempMemory, 1, 5), &v.tempMemory[7 + 5 + 100]},
      {OperandWord(kOperandTable, 2, 4), &mem()[5]},
      {OperandWord(kOperandTableIndirect, 2, 2), &mem()[1 + 3]},
      {OperandWord(kOperandFrameLocal, 3), &v.frameLocals[7]},
      {OperandWord(kOperandFrameBase, 0), &v.frameBase},
  };
  for (const Case& c : cases) EXPECT_EQ(AdvOperandResolve(ctx, c.word), c.cell) << std::hex << c.word;
}

TEST_F(OperandResolve, ImmediatesLandInTheScratchCell) {
  for (uint32_t word : {0u, 0x0FFFFFFFu, 0xA0000000u, 0xFFFFFFFFu}) {
    int32_t* cell = AdvOperandResolve(ctx, word);
    // All immediates share this one cell, so a value must be used before the next immediate is
    // resolved.
    ASSERT_EQ(cell, &v.scratch);
    EXPECT_EQ(uint32_t(*cell), word);
  }
}

TEST_F(OperandResolve, CellsOutsideTheirAreasAreRefusedWithoutATouch) {
  v.workRegisters[0] = 1024;
  v.workRegisters[1] = -1;
  v.workRegisters[2] = 4090;
  v.workRegisters[3] = 0x7FFFFFFF;
  v.workRegisters[4] = 5;
  // With the largest frame base the sum for temporary memory no longer fits 32 bits, and a wrapped
  // index must not be accepted.
  v.frameBase = 0x7FFFFFFF;
  v.frameTop = 3;
  const uint32_t refused[] = {
      OperandWord(kOperandUserMemory, 0),           // 1024
      OperandWord(kOperandSystemMemory, 1),         // -1
      OperandWord(kOperandUserMemory, 255),         // no register 255
      OperandWord(kOperandArgSlot, 64),
      OperandWord(kOperandRegister, 255),
      OperandWord(kOperandTempMemory, 2, 6),        // 4090 + 6 + frame base
      OperandWord(kOperandTempMemory, 3),           // huge register value
      OperandWord(kOperandTable, 4, 1),             // word 6 of 6
      OperandWord(kOperandTable, 3),
      OperandWord(kOperandTableIndirect, 4, 6),     // inner word beyond the table
      OperandWord(kOperandTableIndirect, 2, 2),     // 4090 + 3
      OperandWord(kOperandFrameLocal, 4),           // top - 4 = -1
      OperandWord(kOperandFrameLocal, 0xFFFF),
  };
  for (uint32_t word : refused) EXPECT_EQ(AdvOperandResolve(ctx, word), nullptr) << std::hex << word;
  // With the top at 600, distance 88 gives 512, one past the last local, and 89 gives 511.
  v.frameTop = 600;
  EXPECT_EQ(AdvOperandResolve(ctx, OperandWord(kOperandFrameLocal, 88)), nullptr);
  EXPECT_EQ(AdvOperandResolve(ctx, OperandWord(kOperandFrameLocal, 89)), &v.frameLocals[511]);
}

TEST(OperandDecode, ReadsBuilderWordsAndStopsAtTheImageEnd) {
  LoadedScript s(R"(
.mem 5, 6, 7
  push M[W0+2]
  mov U[W3], -9
)");
  GameContext* ctx = s.ctx;
  uint32_t word = 0;
  ASSERT_TRUE(AdvFetchWord(ctx, &word));
  EXPECT_EQ(word, uint32_t(CMD_push));
  int32_t* cell = AdvOperandDecode(ctx);
  ASSERT_NE(cell, nullptr);
  // W0 is still 0, so the operand names table word 2, which holds 7.
  EXPECT_EQ(*cell, 7);
  ASSERT_TRUE(AdvFetchWord(ctx, &word));
  EXPECT_EQ(word, uint32_t(CMD_mov));
  EXPECT_EQ(AdvOperandDecode(ctx), &ctx->vars.userMemory[0]);
  cell = AdvOperandDecode(ctx);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(*cell, -9);
  EXPECT_EQ(ctx->cursor.pc, ctx->cursor.size);
  // At the end of the image a decode yields null and leaves the cursor where it is.
  EXPECT_EQ(AdvOperandDecode(ctx), nullptr);
  EXPECT_EQ(ctx->cursor.pc, ctx->cursor.size);
  // Two bytes are left, but a word needs four.
  ctx->cursor.pc = ctx->cursor.size - 2;
  EXPECT_FALSE(AdvFetchWord(ctx, &word));
  // Adding 4 to this position wraps round to 2, so a bounds test on the sum would let it pass.
  ctx->cursor.pc = 0xFFFFFFFE;
  EXPECT_FALSE(AdvFetchWord(ctx, &word));
}

}  // namespace
