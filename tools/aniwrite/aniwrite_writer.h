// Assembles an .ani program from a readable source, one item a line:
//
//   name:                 an address (labels of the jump table point at these)
//   label N name|number   entry N of the label table
//   start name|number     the start address (default 0)
//   MNEMONIC operands     one opcode and its 32-bit operands
//   bytes B ...           raw bytes (for damaged programs)
//   word W ...            raw little-endian words
//   notail                write no label table and start word
//
// Mnemonics: move dx dy dz time (0x00), wait time (0x01), scale percent time
// (0x02), alpha delta time (0x03), rotate rx ry rz time (0x04), offset dx dy
// dz (0x07), waitrand low high (0x08), jump label (0x0A), child slot label
// (0x0B), cell x y (0x0C), rect x y w h (0x0D), movein (0x0E, accelerating),
// moveout (0x0F, decelerating), moveto flags x y z time (0x11), movesine
// (0x12), keep (0x13), walk x y interval (0x14), circle w1..w8 time (0x15),
// circleback w1..w8 time (0x16), nop (0xFB), prologue (0xFC), yield (0xFD),
// pause time (0xFE), end (0xFF). Numbers are decimal (signed) or 0x
// hexadecimal; "//" starts a comment. The file is the code, then the label
// table from its highest entry down to entry 0, an unused word and the start
// address.
#pragma once
#include <string>

namespace aniwrite {

// False with the line and the reason for a source that cannot be assembled.
bool Build(const std::string& source, std::string* file, std::string* error);

}  // namespace aniwrite
