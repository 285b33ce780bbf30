/*
 * Runs scripts with bad jumps, unknown opcodes, cut-off instructions and bad return points, and
 * checks that the VM leaves a trace and keeps its program counter within the image. An error
 * without a valid next instruction parks the counter at the image's end, so later frames run
 * nothing. A bad opcode or register is traced and the script goes on.
 */
#include "tests/program/engine/vm/vm_fixture.h"

namespace {

struct HostileCase {
  const char* what;
  const char* source;
  const char* trace;  // expected in window 0
  bool goesOn;        // the instruction after it runs (W1 = 1)
};

// In the two cut-off rows the mov stands before the broken instruction, so W1 = 1 shows that the
// code ahead of the cut still ran.
const HostileCase kHostile[] = {
    {"jump to a label not in the table", "jmp 99\nmov W1, 1\n", "jump to a label outside the script", false},
    {"label beyond the image", ".point 9, 0xFFFFF\njz 9, 0\nmov W1, 1\n", "jump to a label outside the script", false},
    {"gosub to a bad label", "gosub 77\nmov W1, 1\n", "jump to a label outside the script", false},
    {"cut-off operands", "mov W1, 1\n.word 0x00010001, W1\n", "instruction cut off", true},
    {"cut-off call", "mov W1, 1\n.word 0x00010017, 0x00070005\n", "instruction cut off", true},
    {"opcode index 0", ".word 0x00010000\nmov W1, 1\n", "code = [0x00010000]", true},
    {"opcode index 34", ".word 0x00010022\nmov W1, 1\n", "code = [0x00010022]", true},
    {"opcode index 0xFFFF", ".word 0x0001FFFF\nmov W1, 1\n", "code = [0x0001FFFF]", true},
    {"another group as an opcode", ".word 0x00020000\nmov W1, 1\n", "code = [0x00020000]", true},
    {"register index beyond the registers", "not 0xFFFF\nneg 255\nmov W1, 1\n", "code = [0x0001001D]", true},
};

TEST(HostileImages, EndWithATraceAndTouchNothingOutside) {
  for (const HostileCase& c : kHostile) {
    VmScript s(c.source);
    // Frames after the first give a script that should have ended the chance to run on by mistake.
    s.Frames(3);
    EXPECT_EQ(s.W(1), c.goesOn ? 1 : 0) << c.what;
    EXPECT_TRUE(s.Traced(0, c.trace)) << c.what;
    EXPECT_FALSE(s.kuv.TraceTexts(0).empty()) << c.what;
    EXPECT_LE(s.ctx->cursor.pc, s.ctx->cursor.size) << c.what;
    if (!c.goesOn) {
      EXPECT_EQ(s.ctx->cursor.pc, s.ctx->cursor.size) << c.what;
    }
    EXPECT_EQ(AdvDataEntryCount(s.ctx, kListReturn), 0) << c.what;
  }
}

TEST(HostileImages, AnotherGroupAtAnOpcodePositionIsTracedToBothWindows) {
  VmScript s(".word 0x00020000\n");
  s.Frame();
  const std::string text = SJ("内部コマンドエラー1 code = [0x00020000]");
  EXPECT_TRUE(s.Traced(0, text));
  EXPECT_TRUE(s.Traced(10, text));
}

TEST(HostileImages, AReturnPointOutsideTheImageEndsTheRun) {
  VmScript s("ret\nmov W1, 1\n");
  // The ret takes this entry as its gosub return point, far past the image, so the mov after it
  // must not run.
  ASSERT_EQ(AdvDataEntryPush(s.ctx, kListReturn, 0x7FFFFFF0u, kEntryGosub), 1);
  s.Frames(3);
  EXPECT_EQ(s.W(1), 0);
  EXPECT_TRUE(s.Traced(0, "program counter outside the script"));
  EXPECT_EQ(s.ctx->cursor.pc, s.ctx->cursor.size);
}

TEST(HostileImages, AnImageThatEndsInsideAWordEndsTheRun) {
  VmScript s("mov W1, 1\nnop\nmov W2, 1\n");
  // A mov is three words, 12 bytes, so taking off 10 leaves 2 bytes of its opcode, too few to read
  // as a word.
  s.ctx->cursor.size -= 10;  // cut inside the last opcode word
  s.Frames(2);
  EXPECT_EQ(s.W(1), 1);
  EXPECT_EQ(s.W(2), 0);
  EXPECT_TRUE(s.Traced(0, "program counter outside the script"));
  EXPECT_EQ(s.ctx->cursor.pc, s.ctx->cursor.size);
}

}  // namespace
