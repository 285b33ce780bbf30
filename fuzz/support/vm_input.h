// The encoded program of vm_fuzz, shared by the target, which decodes it,
// and the seed maker, which writes it. Every step names a real instruction:
//   a byte with bit 7 set: VM opcode (byte & 0x7F) % 33 + 1, then one
//     32-bit word for each of its operand words;
//   else: native command (byte << 8 | next byte) % count of the command
//     list, then one 32-bit operand word for each argument (each becomes a
//     push, first argument last) and a result-register byte.
// The program ends with "end".
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "program/engine/vm/operand.h"

namespace vm_input {

struct Command {
  uint32_t code;
  int argc;
};

namespace detail {
constexpr Command kAll[] = {
#define CMD(code, group, ident, name, argc, args, named) {code, argc},
#include "program/engine/vm/commands.def"
#undef CMD
};
constexpr size_t CountNative() {
  size_t n = 0;
  for (const Command& c : kAll) n += CommandGroupOf(c.code) != kOpcodeGroup;
  return n;
}
}  // namespace detail

constexpr size_t kNativeCount = detail::CountNative();
constexpr size_t kOpcodeCount = 33;

// The native commands in list order.
constexpr std::array<Command, kNativeCount> kNative = [] {
  std::array<Command, kNativeCount> out{};
  size_t n = 0;
  for (const Command& c : detail::kAll)
    if (CommandGroupOf(c.code) != kOpcodeGroup) out[n++] = c;
  return out;
}();

// Operand words of opcode 1-33.
constexpr int OpcodeWords(uint32_t opcode) {
  for (const Command& c : detail::kAll)
    if (c.code == (kOpcodeGroup << 16 | opcode)) return c.argc;
  return 0;
}

constexpr uint32_t kPush = 0x0001001F;
constexpr uint32_t kCall = 0x00010017;
constexpr uint32_t kEnd = 0x00010015;

// The code words of the program the bytes encode.
inline std::vector<uint32_t> Decode(fuzz::Input& in) {
  std::vector<uint32_t> words;
  while (in.Left() > 0) {
    const uint8_t op = in.U8();
    if (op & 0x80) {
      const uint32_t opcode = (op & 0x7Fu) % kOpcodeCount + 1;
      words.push_back(kOpcodeGroup << 16 | opcode);
      for (int i = 0; i < OpcodeWords(opcode); ++i) words.push_back(in.U32());
      continue;
    }
    const Command& c = kNative[(uint32_t(op) << 8 | in.U8()) % kNativeCount];
    std::vector<uint32_t> args(size_t(c.argc));
    for (uint32_t& a : args) a = in.U32();
    for (size_t i = args.size(); i-- > 0;) {
      words.push_back(kPush);
      words.push_back(args[i]);
    }
    words.push_back(kCall);
    words.push_back(c.code);
    words.push_back(in.U8());
  }
  words.push_back(kEnd);
  return words;
}

// The encoding of one step, for seeds.
inline void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
}
inline void EncodeNative(std::string& out, size_t index, const std::vector<uint32_t>& args, uint8_t result) {
  out += char(index >> 8 & 0x7F);
  out += char(index & 0xFF);
  for (uint32_t a : args) PutU32(out, a);
  out += char(result);
}
inline void EncodeOpcode(std::string& out, uint32_t opcode, const std::vector<uint32_t>& operands) {
  out += char(0x80 | (opcode - 1));
  for (uint32_t w : operands) PutU32(out, w);
}

}  // namespace vm_input
