/*
 * Checks the plain opcodes by running small scripts for one frame and reading back registers,
 * memories, the argument stack and the trace. Arithmetic goes through a table that becomes a
 * single script, while operand kinds, jumps, frames and refusals have scripts of their own. An
 * opcode that is refused shows up as a trace in window 0, so the tests of valid code also expect
 * that window to be empty.
 */
#include <climits>
#include <sstream>

#include "tests/program/engine/vm/vm_fixture.h"

namespace {

// One register per case: mov Wn, a / op Wn, b, in one script.
struct ArithCase {
  const char* op;
  int64_t a, b;
  int32_t expect;
};

// Results are the low 32 bits: 0x7FFFFFFF * 3 = 0x17FFFFFFD gives 0x7FFFFFFD, and 65536 * 65536 =
// 2^32 gives 0. INT_MIN divided by -1 has no int32 result and is undefined in C++, so idiv and mod
// need their own answers for it. Shift counts keep five bits: 63 & 31 = 31, which leaves only the
// sign of INT_MIN, -1. Comparisons and the logical lor and land give 0 or 1.
const ArithCase kArith[] = {
    {"mov", 1, -7, -7},
    {"add", 40, 2, 42},
    {"add", INT_MAX, 1, INT_MIN},          // wraps
    {"add", INT_MIN, -1, INT_MAX},
    {"sub", INT_MIN, 1, INT_MAX},
    {"sub", 0, INT_MIN, INT_MIN},
    {"imul", -6, 7, -42},
    {"imul", 65536, 65536, 0},
    {"imul", INT_MIN, -1, INT_MIN},
    {"imul", 0x7FFFFFFF, 3, 0x7FFFFFFD},
    {"idiv", 7, -2, -3},                   // truncates
    {"idiv", -7, 2, -3},
    {"idiv", 9, 0, 9},                     // divisor 0: unchanged
    {"idiv", INT_MIN, -1, INT_MIN},
    {"idiv", INT_MIN, 1, INT_MIN},
    {"mod", 7, -2, 1},                     // sign of the dividend
    {"mod", -7, 2, -1},
    {"mod", 9, 0, 9},
    {"mod", INT_MIN, -1, 0},
    {"and", 0x0F0, 0x3C, 0x30},
    {"or", 0x0F0, 0x3C, 0xFC},
    {"xor", 0x0F0, 0x3C, 0xCC},
    {"shl", 1, 33, 2},                     // count & 31
    {"shl", 3, 31, INT_MIN},
    {"shr", -8, 1, -4},                    // sign-filling
    {"shr", INT_MIN, 63, -1},
    {"shr", 0x40000000, 30, 1},
    {"eq", 5, 5, 1},
    {"eq", 5, -5, 0},
    {"ne", 5, -5, 1},
    {"le", -1, -1, 1},
    {"le", 0, -1, 0},
    {"ge", INT_MIN, INT_MAX, 0},
    {"lt", INT_MIN, INT_MAX, 1},
    {"lt", 3, 3, 0},
    {"gt", 0, -1, 1},
    {"lor", 0, 0, 0},
    {"lor", 0, -9, 1},
    {"land", 3, 0, 0},
    {"land", -1, 2, 1},
};

TEST(Opcodes, ArithmeticAndComparisonTable) {
  std::ostringstream src;
  int reg = 10;
  for (const ArithCase& c : kArith) {
    src << "mov W" << reg << ", " << c.a << "\n";
    src << c.op << " W" << reg << ", " << c.b << "\n";
    ++reg;
  }
  VmScript s(src.str());
  s.Frame();
  // The second pass must walk the table in the same order from the same register, since only the
  // position ties a result to its case.
  reg = 10;
  for (const ArithCase& c : kArith) {
    EXPECT_EQ(s.W(reg), c.expect) << c.op << " " << c.a << ", " << c.b;
    ++reg;
  }
  EXPECT_EQ(s.ctx->cursor.pc, s.ctx->cursor.size);
  EXPECT_TRUE(s.kuv.TraceTexts(0).empty());
}

// not is logical: 0 becomes 1, and -5 becomes 0 rather than 4. The two pushes fill slots 0 and 1,
// so A[0] reads 21 without popping, and the pops return 22 before 21.
TEST(Opcodes, RawRegisterOpcodesAndOperandKinds) {
  VmScript s(R"(
.mem 100, 200, 300
    mov W1, -2147483648
    neg W1                 ; stays INT_MIN
    mov W2, 5
    neg W2
    mov W3, 0
    not W3
    not W2
    mov W4, 2
    mov U[W4], 11          ; UserMemory[2]
    mov S[W4], 12
    mov T[W4], 13
    mov W5, M[W4]          ; Mem.dat word 2
    push 21
    push 22
    mov W6, A[0]           ; absolute slot
    pop W7
    pop W8
)");
  s.Frame();
  ScriptVars& v = s.ctx->vars;
  EXPECT_EQ(s.W(1), INT_MIN);
  EXPECT_EQ(s.W(2), 0);  // -5, then not
  EXPECT_EQ(s.W(3), 1);
  EXPECT_EQ(v.userMemory[2], 11);
  EXPECT_EQ(v.systemMemory[2], 12);
  EXPECT_EQ(v.tempMemory[2], 13);
  EXPECT_EQ(s.W(5), 300);
  EXPECT_EQ(s.W(6), 21);
  EXPECT_EQ(s.W(7), 22);
  EXPECT_EQ(s.W(8), 21);
  EXPECT_EQ(v.argIndex, 0);
}

// W1 staying 0 proves the jump, and the empty trace proves that an immediate is accepted as a
// destination.
TEST(Opcodes, ImmediateOperandsShareTheScratchCell) {
  // mov 5, 3 changes nothing but the scratch cell; jz with an immediate 0
  // always jumps, and its label word is not decoded.
  VmScript s(R"(
    .word 0x00010001, 5, 3
    jz @skip, 0
    mov W1, 1
@skip:
    mov W2, 2
)");
  s.Frame();
  EXPECT_EQ(s.ctx->vars.scratch, 2);  // the last immediate decoded
  EXPECT_EQ(s.W(1), 0);
  EXPECT_EQ(s.W(2), 2);
  EXPECT_TRUE(s.kuv.TraceTexts(0).empty());
}

// lt leaves 1 in W2 while W1 is below 10, so jz leaves the loop when W1 reaches 10. The jump to
// @back then goes to code ahead of the entry point, which runs once and jumps forward over the mov
// to W4.
TEST(Opcodes, LabelsJumpsAndLoops) {
  VmScript s(R"(
.entry @start
@back:
    add W3, 100
    jmp @done
@start:
    add W1, 1
    mov W2, W1
    lt W2, 10
    jz @out, W2
    jmp @start
@out:
    jz @back, 0
    mov W4, 1              ; skipped
@done:
    mov W5, 7
)");
  s.Frame();
  EXPECT_EQ(s.W(1), 10);
  EXPECT_EQ(s.W(3), 100);
  EXPECT_EQ(s.W(4), 0);
  EXPECT_EQ(s.W(5), 7);
}

// F counts down from the frame top: with top 2, F[1] is locals[1] = 10 and F[2] is locals[0] = 20.
// Slot 0 holds the pushed 2 because both arguments were popped first. The frame base also shifts
// T[W4+1], to 4 + 1 + 40 = 45. frame_leave must bring both the frame top and the argument index
// back to 0.
TEST(Opcodes, FrameEnterAndLeave) {
  VmScript s(R"(
    push 10
    push 20
    frame_enter 2          ; locals[0] = 20, locals[1] = 10, pushes top 2
    mov W1, F[1]           ; locals[top - 1]
    mov W2, F[2]
    mov W3, A[0]
    mov FB, 40
    mov W4, 4
    mov T[W4+1], 9         ; TempMemory[4 + 1 + frame base]
    frame_leave 2
)");
  s.Frame();
  ScriptVars& v = s.ctx->vars;
  EXPECT_EQ(s.W(1), 10);
  EXPECT_EQ(s.W(2), 20);
  EXPECT_EQ(s.W(3), 2);
  EXPECT_EQ(v.tempMemory[45], 9);
  EXPECT_EQ(v.frameTop, 0);
  EXPECT_EQ(v.argIndex, 0);
}

TEST(Opcodes, RefusedOperandsChangeNothingAndTheScriptGoesOn) {
  VmScript s(R"(
    mov W9, 5000
    mov U[W9], 1           ; UserMemory[5000]: refused
    not W300               ; no register 300
    frame_enter 513        ; more than the frame area
    mov W1, 1
)");
  s.Frame();
  EXPECT_EQ(s.W(1), 1);
  auto errors = s.kuv.TraceTexts(0);
  // One trace per refused instruction; the count is asserted first because errors[0] is read next.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].find(SJ("内部エラー code = [0x00010001]")) != std::string::npos, true) << errors[0];
  EXPECT_EQ(s.ctx->vars.argIndex, 0);
}

}  // namespace
