// Writes the seed inputs of a fuzz target into a folder, made with the
// project's own writers (the script builder, the QIM, font and archive
// writers, the image encoders, the system-file and INI writers), so that the
// seeds follow the formats as the code reads them today.
//
//   fuzzseeds <target> <folder>
// A target without generated seeds writes nothing (its seeds are the files
// kept in fuzz/corpus/<target>/).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fuzz/support/vm_input.h"
#include "host/ini.h"
#include "kuv/image/image.h"
#include "program/engine/state/data_format.h"
#include "program/engine/state/entry_file.h"
#include "program/engine/state/game_state.h"
#include "program/engine/system/system_files.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/vm/operand.h"
#include "program/graphics/action/action_engine.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/layer/layer_save.h"
#include "program/graphics/object/graphic_object.h"
#include "program/main/modules.h"
#include "program/main/config_file.h"
#include "program/message/history/history_store.h"
#include "tests/support/fake_kuv.h"
#include "tools/aniwrite/aniwrite_writer.h"
#include "tools/fontwrite/fontwriter.h"
#include "tools/kuvpack/pacwriter.h"
#include "tools/qimwrite/qimwriter.h"
#include "tools/scriptbuild/builder.h"

namespace {

using Seeds = std::map<std::string, std::string>;

// Appends the low 16 bits with the low byte first, so 0x1234 becomes 34 12. Higher bits are
// dropped silently, which is why Tables checks its lengths before calling this.
void Put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8 & 0xFF);
}
void Put32(std::string& s, uint32_t v) { vm_input::PutU32(s, v); }

// Ends the run with status 1. Makers only fill the map and main writes it after they return, so a
// maker that fails here leaves no incomplete set of seed files behind.
[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "fuzzseeds: %s\n", why.c_str());
  std::exit(1);
}

// The pixels depend on nothing but position, so a seed comes out the same on each run. They are
// stored top row first as 0xAARRGGBB: at x = 1, y = 2 an opaque picture holds 0xFF252133, and one
// with alpha holds 0x50252133.
qimwrite::Picture Picture(int w, int h, bool alpha) {
  qimwrite::Picture p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.pixels.push_back(uint32_t((alpha ? 0x30 + 0x20 * x : 0xFF) << 24 | (0x10 * y + 5) << 16 | (0x21 * x) << 8 |
                                  (0x11 * (x + y))));
  return p;
}

// The view points into a local copy, so the encoder gets non-const pixels while p stays untouched.
// Its last field is the row stride counted in pixels, equal to the width because the rows have no
// gaps.
std::string Png(const qimwrite::Picture& p, bool alpha) {
  std::vector<uint32_t> px = p.pixels;
  std::string out;
  if (!kuv::PngEncode(kuv::PixelView{px.data(), p.width, p.height, p.width}, alpha, &out)) Die("png");
  return out;
}

std::string Jpeg(const qimwrite::Picture& p, int quality) {
  std::vector<uint32_t> px = p.pixels;
  std::string out;
  if (!kuv::JpegEncode(kuv::PixelView{px.data(), p.width, p.height, p.width}, quality, &out)) Die("jpeg");
  return out;
}

// The position (3, -2) is nonzero on both axes and negative on one, so the seeds carry a signed
// offset in their header. Callers leave bits at 0 except for the 24-bit seed.
std::string Qim(const qimwrite::Picture& p, int method, int bits = 0) {
  qimwrite::BaseOptions o;
  o.method = method;
  o.bitsPerPixel = bits;
  o.x = 3;
  o.y = -2;
  std::string out, error;
  if (!qimwrite::WriteBase(p, o, &out, &error)) Die(error);
  return out;
}

// The target is the base with the red and blue bytes inverted in every third pixel, starting at
// index 1. In a picture of 30 pixels that changes 1, 4, ... 28, ten in total, so changed and
// unchanged pixels alternate along the data. The base name is stored in the delta, and the loader
// looks the base up by it.
std::string Delta(const qimwrite::Picture& base, const std::string& baseName, bool qim2) {
  qimwrite::Picture target = base;
  for (size_t i = 1; i < target.pixels.size(); i += 3) target.pixels[i] ^= 0x00FF00FFu;
  qimwrite::DeltaOptions o;
  o.qim2 = qim2;
  std::string out, error;
  if (!qimwrite::WriteDelta(base, target, baseName, o, &out, &error)) Die(error);
  return out;
}

// An uncompressed TGA, rows bottom-up (8-bit grey or 24/32-bit colour).
std::string Tga(const qimwrite::Picture& p, int bits) {
  // The twelve zero bytes mean no ID text, no colour map and an origin of (0, 0). With the two
  // sizes, the depth and the descriptor they make up the 18-byte header.
  std::string s(12, '\0');
  // Type 3 is uncompressed grey and type 2 uncompressed true colour.
  s[2] = bits == 8 ? 3 : 2;
  Put16(s, uint32_t(p.width));
  Put16(s, uint32_t(p.height));
  s += char(bits);
  // The low four bits of the descriptor give the alpha depth. Bit 5 stays clear, which puts the
  // first stored row at the bottom, so the loop below has to start from the last row.
  s += char(bits == 32 ? 8 : 0);
  for (int y = p.height - 1; y >= 0; --y)
    for (int x = 0; x < p.width; ++x) {
      uint32_t v = p.pixels[size_t(y * p.width + x)];
      // Taking the low byte first yields the blue, green, red, alpha order of the format. At 8
      // bits only the blue byte is written and serves as the grey value.
      for (int b = 0; b < bits / 8; ++b) s += char(v >> (8 * b));
    }
  return s;
}

// Rows of 32-bit pixels are multiples of four bytes already, so no row padding is needed. A 6x5
// picture has a body of 120 bytes and a file size of 174.
std::string Bmp32(const qimwrite::Picture& p) {
  const uint32_t body = uint32_t(p.width * p.height * 4);
  std::string s = "BM";
  // The pixels start at 54, after the 14-byte file header and the 40-byte info header. The height
  // is positive, which declares the rows bottom-up, as they are written below.
  for (uint32_t v : {54 + body, 0u, 54u, 40u, uint32_t(p.width), uint32_t(p.height)}) Put32(s, v);
  Put16(s, 1);
  Put16(s, 32);
  for (uint32_t v : {0u, body, 0u, 0u, 0u, 0u}) Put32(s, v);
  for (int y = p.height - 1; y >= 0; --y)
    for (int x = 0; x < p.width; ++x) Put32(s, p.pixels[size_t(y * p.width + x)]);
  return s;
}

scriptbuild::Image Build(const std::string& source) {
  scriptbuild::Image image;
  std::string error;
  if (!scriptbuild::Build(source, &image, &error)) Die(error);
  return image;
}

// The four tables with 16-bit lengths in front, as the VM and table
// targets read them; scrambled asks the harness to scramble the payloads.
std::string Tables(const scriptbuild::Image& image, bool scrambled) {
  // The order of file, text, mem and point is part of the input format. The four lengths come
  // first as one 8-byte block and the payloads follow, hence the two loops.
  std::string out;
  std::string tables[] = {image.file, image.text, image.mem, image.point};
  for (std::string& t : tables) {
    if (t.size() > 0xFFFF) Die("table too long for a seed");
    // The mark replaces the first byte instead of being put in front of it, so the table keeps its
    // length and the record offsets used by the queries still hold. An empty table has no byte to
    // mark.
    if (scrambled && !t.empty()) t[0] = char(kDataScrambledMark);
    Put16(out, uint32_t(t.size()));
  }
  for (const std::string& t : tables) out += t;
  return out;
}

// --- the engine's files ----------------------------------------------------

const char* const kSource =
    "@start:\n"
    "mov W1, 5\n"
    "add W1, M[W0+1]\n"
    "text none, none, \"Hello\", 0\n"
    "sp_load 1, file(BG01), 0\n"
    "sp_load 2, file(CH01), 0\n"
    "jz @start, W9\n"
    "gosub @sub\n"
    "end\n"
    "@sub:\n"
    "mov W2, $s1\n"
    "ret\n"
    ".mem 1, -2, 0x30, 0x10004\n"
    ".text \"\\x82\\xA0\\x82\\xA2\"\n"
    ".file ZZ\n";

void SideTables(Seeds& seeds) {
  const scriptbuild::Image image = Build(kSource);
  // A query takes six bytes: the kind, one argument byte and a 32-bit word. Queries are appended
  // directly after the tables with no count in front.
  auto query = [](std::string& s, uint8_t kind, uint8_t arg, uint32_t word) {
    s += char(kind);
    s += char(arg);
    Put32(s, word);
  };
  for (bool scrambled : {false, true}) {
    std::string s = Tables(image, scrambled);
    // The offsets, records and label numbers come from the builder, so these queries hit real
    // records, and they follow along when kSource changes. The scrambled seed asks the same
    // questions as the plain one.
    for (const auto& [text, offset] : image.textOffsets) {
      query(s, 0, 40, offset);
      query(s, 2, 1, offset);
      query(s, 7, 0, offset);
    }
    for (const auto& [name, record] : image.fileRecords) {
      query(s, 1, 0, record);
      query(s, 9, 0, record);
    }
    // Here the word carries the string variable flag with number 1, in the place where the query
    // of the same kind above passes a file record.
    query(s, 9, 0, kStringVarFlag | 1);
    for (const auto& [label, number] : image.labelNumbers) query(s, 3, 0, number);
    query(s, 4, 2, 1);
    query(s, 5, 2, 1);
    query(s, 13, 2, 3);
    query(s, 6, 0, 5);
    query(s, 14, 0, 20);
    seeds[scrambled ? "scrambled" : "plain"] = s;
  }
}

// Produces two families of seeds. The raw ones hold small assembled programs that include awkward
// operands, such as a division by 0, a modulo by -1 and a shift by 40. The group ones hold
// programs encoded command by command from the native command table, so a command added to that
// table is picked up here without an edit.
void Vm(Seeds& seeds) {
  const std::map<std::string, std::string> sources = {
      {"arith", "mov W1, 7\nimul W1, 3\nidiv W1, 0\nmod W1, -1\nshl W1, 40\nneg W1\nend\n"},
      {"loop", "mov W1, 0\n@top:\nadd W1, 1\nlt W1, 100\njz @top, W0\nend\n"},
      {"gosub", "gosub @a\nend\n@a:\nframe_enter 2\nmov F[1], 3\ngosub @b\nframe_leave 2\nret\n@b:\nret\n"},
      {"thread", "create_thread @t\nwait 16, 0\nend\n@t:\nget_thread\nexit_thread\nend\n"},
      {"wait", "wait_sync_begin\nwait 20, 1\nwait_sync 10\nwait_sync_end\nwait_click 0\nend\n"},
      {"state",
       "set_last_process @a\n@a:\nwork_process_start\npush_data_entry @a\nskip_point_set\nbegin_skip\nget_skip_state\nset_skip_state 1\nget_tick\nsleep 3\n"
       "get_time10\nset_flag_b 1\nget_flag_b\nfavsetmem 0, 5\nfavgetmem 0\nfav_set_capacity 8\nend_skip\nend\n"},
      {"texts", std::string(kSource)},
      {"restart", "add W1, 1\nret\n"},
  };
  for (const auto& [name, source] : sources) {
    const scriptbuild::Image image = Build(source);
    // A raw seed is the byte 1, the program's own tables and then its script, so references in the
    // script match the tables in front of it. The "texts" program is the one whose tables are
    // marked as scrambled.
    seeds["raw_" + name] = std::string(1, '\x01') + Tables(image, name == "texts") + image.script;
  }
  // One encoded program per command group: every command of the group with
  // small arguments, then a few opcodes.
  const scriptbuild::Image tables = Build(kSource);
  std::map<uint32_t, std::string> groups;
  for (size_t i = 0; i < vm_input::kNativeCount; ++i) {
    const vm_input::Command& c = vm_input::kNative[i];
    std::vector<uint32_t> args;
    // The first argument is 1 and later ones are 16 times their index, so a command with four
    // arguments gets 1, 16, 32, 48.
    for (int a = 0; a < c.argc; ++a) args.push_back(a == 0 ? 1 : uint32_t(a * 16));
    // Indexing the map creates the group's program on first use, and later commands of that group
    // are appended to it in table order.
    vm_input::EncodeNative(groups[CommandGroupOf(c.code)], i, args, uint8_t(3));
  }
  for (auto& [group, program] : groups) {
    vm_input::EncodeOpcode(program, 0x1F, {OperandWord(kOperandRegister, 3)});
    vm_input::EncodeOpcode(program, 0x0A, {1, OperandWord(kOperandRegister, 3)});
    char name[16];
    // Even a group number of eight hex digits fits: 6 characters of prefix, 8 digits and the
    // terminator make 15 of the 16 bytes.
    std::snprintf(name, sizeof name, "group_%02X", group);
    seeds[name] = std::string(1, '\x20') + Tables(tables, false) + program;
  }
}

// Builds a system file image from a temporary zeroed state. The fill value makes the seeds differ:
// 1, 2 and 3 give text map bytes of 0x55, 0xAA and 0xFF, and 0 leaves everything zero. The system
// memory values are negative for a positive fill, so signed numbers are stored too.
std::string SystemImage(uint32_t textBytes, uint32_t fileBytes, int fill) {
  auto* gs = static_cast<GameState*>(std::calloc(1, sizeof(GameState)));
  if (!gs) Die("memory");
  for (int i = 0; i < 12; ++i) gs->system.words[i] = i * fill;
  std::vector<uint8_t> text(textBytes, uint8_t(0x55 * fill)), file(fileBytes, uint8_t(0x33 * fill));
  // The state only borrows the two vectors. The image has to be made while they are alive, and
  // freeing the state must not free the maps.
  gs->textReadBits = text.data();
  gs->textReadBytes = textBytes;
  gs->fileSeenBits = file.data();
  gs->fileSeenBytes = fileBytes;
  for (int i = 0; i < 8; ++i) gs->ctx.vars.systemMemory[i] = -i * fill;
  std::string image = AdvSystemFileImage(gs);
  std::free(gs);
  return image;
}

void SystemDat(Seeds& seeds) {
  // The target's tables count 77 texts and 21 files.
  seeds["fit"] = SystemImage(AdvTextReadBytes(77), AdvFileSeenBytes(21), 1);
  seeds["short_maps"] = SystemImage(3, 2, 2);
  seeds["long_maps"] = SystemImage(40, 30, 3);
  seeds["no_maps"] = SystemImage(0, 0, 0);
  // Keeps the fixed part whole and six bytes beyond it, so the data ends in what follows the fixed
  // fields and not inside them.
  seeds["cut"] = seeds["fit"].substr(0, kSystemFileFixedBytes + 6);
}

void AccessDat(Seeds& seeds) {
  FakeKuv kuv;
  // The list functions have to be served before KuvListCreate is taken from the table, and the
  // list has to exist before an entry is added or an image made.
  kuv.ServeLists();
  auto* gs = static_cast<GameState*>(std::calloc(1, sizeof(GameState)));
  if (!gs) Die("memory");
  gs->entryFileList = kuv.table.KuvListCreate();
  // One list grows through this function, and an image is taken at each stage, so "three" also
  // contains the entry of "one". Moving an add across an image line changes what that seed holds.
  seeds["empty"] = AdvEntryFileImage(gs);
  AdvEntryFileAdd(gs, "BG01", kEntryFileUnknown);
  seeds["one"] = AdvEntryFileImage(gs);
  AdvEntryFileAdd(gs, "\x83\x41\x83\x43\x83\x52\x83\x93", kEntryFileCleared);
  // This name is 32 characters long, 26 letters and 6 digits, which makes it the longest of the
  // three.
  AdvEntryFileAdd(gs, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", kEntryFileUnknown);
  seeds["three"] = AdvEntryFileImage(gs);
  seeds["cut"] = seeds["three"].substr(0, 50);
  // The list is released while both the state that points to it and the fake platform that serves
  // it still exist.
  AdvEntryFileRelease(gs);
  std::free(gs);
}

void ConfigDat(Seeds& seeds) {
  seeds["window"] = AdvConfigBytes(ConfigRecord{320, 180, 1280, 720, 0x5, 0, 1, 0, 1});
  // Negative positions and sizes, a zero width and a flag word with all bits set must survive the
  // target's trip through the start-up parameters unchanged, because it compares the bytes
  // afterwards.
  seeds["negative"] = AdvConfigBytes(ConfigRecord{-40, -1, 0, -720, 0xFFFFFFFFu, -1, -1, 7, 0});
  // Twenty bytes are less than the 36-byte record. The target traps if a read of such a file
  // succeeds, so this seed covers the refusal.
  seeds["short"] = seeds["window"].substr(0, 20);
}

void ArchiveDat(Seeds& seeds) {
  seeds["one"] = "data,\r\n";
  seeds["several"] = "bg | ch|se\r\nvoice,comment\r\n";
  // Combines an absolute path, a step to the parent folder, a drive letter and a backslash inside
  // a name. The last name is one two-byte Shift-JIS character whose second byte is 0x5C, the code
  // of a backslash, so a scan by single bytes would take it for a separator.
  seeds["refused"] = "/abs|..\\up|c:x|ok\\deep|\x95\x5C,";
  seeds["nothing"] = ",";
}

void Ini(Seeds& seeds, const std::string& folder) {
  const std::string path = folder + "/ini.tmp";
  // The INI writer edits a file in place, so lines left by an interrupted run would end up in the
  // seeds. The file is removed again once read, which keeps it out of the seed folder.
  std::remove(path.c_str());
  host::IniWriteString(path, "initialize", "PRODUCT_NAME", "\x83\x66\x83\x82 Game");
  host::IniWriteString(path, "initialize", "COMPANY_NAME", "Maker/Sub team");
  host::IniWriteString(path, "other", "key", "\"quoted\"");
  host::IniWriteString(path, "other", "n", "0x1F");
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  // The three length bytes must match the order in which the target takes section, key and value.
  // The target masks them to 31, 31 and 63, so a longer text here would shift the split of
  // everything behind it.
  auto seed = [&](const std::string& s, const std::string& k, const std::string& v) {
    return std::string{char(s.size()), char(k.size()), char(v.size())} + s + k + v + text;
  };
  // The first seed overwrites a key the file already has, the second adds a section, and "number"
  // replaces a hexadecimal value with a negative decimal one.
  seeds["product"] = seed("initialize", "PRODUCT_NAME", "New");
  seeds["new_section"] = seed("fresh", "k", "v");
  seeds["number"] = seed("other", "n", "-12");
  // The extra lines follow the generated text. They hold a comment, a quoted value with blanks
  // inside the quotes, and a section and key that occur twice, differing only in case.
  seeds["plain"] = seed("", "", "") + "; comment\r\n[a]\r\nb = ' c '\r\n[A]\r\nB=2\r\n";
}

// --- the platform's files --------------------------------------------------

kuv::font::OrgTextMetrics Metrics(int height) {
  kuv::font::OrgTextMetrics m{};
  m.height = height;
  m.ascent = height * 3 / 4;
  m.descent = height - m.ascent;
  m.aveCharWidth = height / 2;
  m.maxCharWidth = height;
  return m;
}

fontwrite::OrgGlyph Glyph(uint32_t code, uint32_t w, uint32_t h, int ox, int oy, int inc) {
  fontwrite::OrgGlyph g;
  g.code = code;
  g.blackBoxX = w;
  g.blackBoxY = h;
  g.originX = ox;
  g.originY = oy;
  g.cellIncX = int16_t(inc);
  // The inner loop runs over the row pitch and not the width, because the bitmap also stores the
  // bytes that fill up a row. Values are kept to 0 through 64, so x = 7, y = 1 gives 68 % 65 = 3.
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < kuv::font::GlyphPitch(w); ++x) g.bitmap.push_back(uint8_t((x * 9 + y * 5) % 65));
  return g;
}

void OrgFont(Seeds& seeds) {
  const std::string font = fontwrite::BuildOrgFont(
      {Glyph('A', 5, 7, 0, 7, 6), Glyph('B', 3, 2, -1, 5, 4), Glyph(0x82A0, 11, 12, 1, 11, 12)}, Metrics(12));
  const std::string sheet = fontwrite::BuildSheet(fontwrite::PatternCells("ramp", 12, 3), 12);
  // The order follows the target's reads: five single bytes, the text, the 32-bit font length, the
  // font, and the sheet as the rest. The target reads x and y back as signed bytes, so -5 survives
  // the cast to char.
  auto seed = [&](int size, int effect, int x, int y, const std::string& text) {
    std::string s{char(size), char(effect), char(x), char(y), char(text.size())};
    s += text;
    Put32(s, uint32_t(font.size()));
    return s + font + sheet;
  };
  seeds["plain"] = seed(12, 0, 2, 2, "AB\x82\xA0");
  // Size 30 is far from the font's own height of 12. The text starts left of the 96x64 canvas at x
  // = -5, and at y = 40 a line of 30 rows would reach past the bottom edge, so drawing has to
  // clip.
  seeds["scaled"] = seed(30, 3, -5, 40, "A\nB<br>\x82\xA0%1");
  seeds["sheet"] = seed(24, 1, 0, 0, "%0%1%2A%99999");
  // The text starts six pixels from the right edge and ends in a lone 0x82, the first half of a
  // two-byte character, so the byte after it is the string's terminator.
  seeds["tags"] = seed(12, 4, 90, 1, "<r>A\\<B\r\x82");
}

void Cursor(Seeds& seeds) {
  seeds["small"] = Tga(Picture(4, 3, true), 32);
  seeds["wide"] = Tga(Picture(33, 2, true), 32);
}

void PngSeeds(Seeds& seeds) {
  seeds["alpha"] = Png(Picture(5, 3, true), true);
  seeds["opaque"] = Png(Picture(17, 9, false), false);
  seeds["pixel"] = Png(Picture(1, 1, true), true);
}

void JpegSeeds(Seeds& seeds) {
  // JPEG works in blocks of 8x8. A 16x16 picture fills them exactly, while 5x3 and 33x17 leave
  // partly used blocks at the right and bottom.
  seeds["q75"] = Jpeg(Picture(16, 16, false), 75);
  seeds["q10"] = Jpeg(Picture(5, 3, false), 10);
  seeds["q100"] = Jpeg(Picture(33, 17, false), 100);
}

void ImageLoad(Seeds& seeds) {
  // The 16-bit length tells the target where the image ends; the rest is the base file. The base
  // is left empty for images that are not deltas.
  auto seed = [](const std::string& image, const std::string& base = "") {
    std::string s;
    Put16(s, uint32_t(image.size()));
    return s + image + base;
  };
  const qimwrite::Picture p = Picture(6, 5, true);
  seeds["png"] = seed(Png(p, true));
  seeds["jpeg"] = seed(Jpeg(p, 80));
  seeds["tga"] = seed(Tga(p, 32));
  seeds["tga24"] = seed(Tga(p, 24));
  seeds["bmp"] = seed(Bmp32(p));
  for (int method : {0, 1, 2, 3}) seeds["qim" + std::to_string(method)] = seed(Qim(p, method));
  seeds["qim3_24"] = seed(Qim(Picture(6, 5, false), 3, 24));
  // The deltas are computed against p, so the base file has to hold the same picture. The target
  // stores it under the name found in the delta, and that name therefore has to be a plain file
  // name. The last delta uses a PNG as its base.
  const std::string base = Qim(p, 3);
  seeds["delta3"] = seed(Delta(p, "BASE.QIM", false), base);
  seeds["delta2"] = seed(Delta(p, "base.qim", true), base);
  seeds["delta_png"] = seed(Delta(p, "BASE.PNG", false), Png(p, true));
}

void SjisPath(Seeds& seeds) {
  // The input is a number, a separator and a limit in one byte each, then two texts split by a
  // NUL. The first text must not contain a NUL itself.
  auto seed = [](int n, char sep, int limit, const std::string& a, const std::string& b) {
    return std::string{char(n), sep, char(limit)} + a + std::string(1, '\0') + b;
  };
  seeds["path"] = seed(1, '\\', 12, "data\\bg\\BG01.QIM", "*.qim");
  // Two of the characters have 0x5C as their second byte, beside a real backslash separator, so
  // correct splitting depends on stepping by whole characters.
  seeds["trail"] = seed(2, '\\', 3, "\x95\x5C\\\x83\x5C\x83\x41/x", "\x95\x5C");
  seeds["numbers"] = seed(0, ',', 40, "-2147483648,0x7fffffff,12", ",");
  // With case ignored the pattern fits the name: the first star takes XX, the question mark takes
  // Y and the last star takes nothing.
  seeds["wild"] = seed(3, '|', 0, "a*b?c*", "AXXBYC");
  // Mixes the three line endings CR LF, CR and LF in one text.
  seeds["lines"] = seed(0, '\r', 200, "one\r\ntwo\rthree\n", "\r\n");
}

// Snapshots of the fuzz target's shape (a 32x18 thumbnail) with a running
// action list, and the same with its block 26 damaged the ways a reader
// must survive: a line index beyond the list, a section count beyond the
// line, a kind beyond the table with a target beyond the pool, a mode of no
// kind, and a block cut off before its end.
void Snapshot(Seeds& seeds) {
  FakeKuv kuv;
  kuv.ServeLists();
  kuv.ServeClock();
  GameState* gs = static_cast<GameState*>(std::calloc(1, sizeof(GameState)));
  GameContext* ctx = &gs->ctx;
  kuv.ServeTaskData(gs);
  AdvModulesInstall();
  SaveState& s = ctx->save;
  // The save state borrows both strings as its buffer and thumbnail, so they have to outlive the
  // capture. The thumbnail is 32 * 18 * 4 = 2304 bytes, and its size fields have to agree with
  // that.
  std::string buffer(kSaveBufferBytes, '\0');
  std::string thumb(32 * 18 * 4, '\x40');
  s.buffer1 = reinterpret_cast<uint8_t*>(buffer.data());
  s.thumbWidth = 32;
  s.thumbHeight = 18;
  s.thumbBytes = int32_t(thumb.size());
  s.thumbPixels = reinterpret_cast<uint8_t*>(thumb.data());
  ActionList& l = ctx->actions.lists[2];
  l.running = 1;
  l.mode = 1;
  l.limit = 500;
  for (int k : {0, 9}) {
    ActionLine& line = l.lines[k];
    line.count = 2;
    for (ActionSection& sec : line.sections) {
      sec.words[0] = 16 + k;
      sec.words[1] = 40;
      sec.words[kSectionKind] = k ? 2 : 0;
      sec.words[kSectionTime] = 200;
    }
  }
  // A running shake, snow and raster: block 15 holds their arguments.
  ctx->effects.shake = {1, 0, 1000, 2, 10, 1000, 1};
  ctx->effects.snow.state = 1;
  ctx->effects.snow.count = 12;
  ctx->effects.snow.wind = -7;
  ctx->effects.raster = {1, 3, 20, 30, 400};
  AdvSnapshotCapture(ctx);
  ctx->effects = ScreenEffectState{};
  // The buffer has its full fixed size; the position after the capture marks where the snapshot
  // really ends.
  const std::string whole = buffer.substr(0, s.position);
  std::string block;
  host::ByteCursor c = host::ByteCursor::Appender(&block);
  // The same state is saved once more on its own to get the exact bytes of the block. This has to
  // happen before the actions are cleared, or the bytes would not match those in the snapshot.
  AdvActionSave(ctx, c);
  std::memset(&ctx->actions, 0, sizeof ctx->actions);
  std::free(gs);
  const size_t at = whole.size() - 4 - block.size();  // the return list's empty count follows
  // The position was worked out backwards from the end, so a block added behind this one would
  // make it wrong. The comparison stops the run in that case instead of producing seeds damaged in
  // the wrong place.
  if (whole.compare(at, block.size(), block) != 0) Die("snapshot: block 26 not where expected");
  const std::string head = whole.substr(0, at), tail = whole.substr(at + block.size());
  // Offsets in the block: 140 bytes of words, 8 running flags, list 2's
  // flag and header, then line 0's index, count and state word.
  const size_t line0 = 140 + 8 + 4 + 24, sections0 = line0 + 12;
  // Damage goes to a fresh copy of the good block, so a seed carries its own defect alone and the
  // rest of the snapshot stays readable.
  auto damaged = [&](const std::function<void(std::string&)>& damage) {
    std::string b = block;
    damage(b);
    return head + b + tail;
  };
  // Overwrites four bytes in place, low byte first. The length does not change, so all later
  // offsets stay valid.
  auto put = [](std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
  };
  seeds["actions"] = whole;
  seeds["actions_line_index"] = damaged([&](std::string& b) { put(b, line0, 60); });
  seeds["actions_section_count"] = damaged([&](std::string& b) { put(b, line0 + 4, 121); });
  seeds["actions_kind_target"] = damaged([&](std::string& b) {
    put(b, sections0, 5000);
    put(b, sections0 + 4 * kSectionKind, 40);
  });
  seeds["actions_mode"] = damaged([&](std::string& b) { put(b, 140 + 8 + 4 + 20, 9); });
  // Takes 56 bytes off the end of the block and leaves out the tail as well, so the data stops
  // inside the block.
  seeds["actions_no_end"] = head + block.substr(0, block.size() - 4 - 13 * 4);
}

// Snapshots with layer 3 in block 14 (a named image, a shake, two slots,
// a text), and the same block damaged: a text length past a layer text with
// its bytes, a text count of 2^31, a slot source of 999, a mode of 99, an
// animation number of 200, and the block cut inside the layer.
void SnapshotLayers(Seeds& seeds) {
  FakeKuv kuv;
  kuv.ServeLists();
  kuv.ServeClock();
  kuv.ServeSprites();
  GameState* gs = static_cast<GameState*>(std::calloc(1, sizeof(GameState)));
  GameContext* ctx = &gs->ctx;
  kuv.ServeTaskData(gs);
  AdvModulesInstall();
  // Both modules are initialised before an object is allocated and attached to a layer.
  AdvGraphicModuleInit(ctx, false);
  AdvLayerModuleInit();
  SaveState& s = ctx->save;
  std::string buffer(kSaveBufferBytes, '\0');
  std::string thumb(32 * 18 * 4, '\x40');
  s.buffer1 = reinterpret_cast<uint8_t*>(buffer.data());
  s.thumbWidth = 32;
  s.thumbHeight = 18;
  s.thumbBytes = int32_t(thumb.size());
  s.thumbPixels = reinterpret_cast<uint8_t*>(thumb.data());
  for (FaceSlot& f : ctx->faces) f = {-1, -1, -1, -1};
  GraphicObject* o = AdvGraphicAlloc(kSectionLayer, 3);
  o->hSprite = kuv.table.KuvSpriteCreate(kuv.renderList, 8, 8, 0);
  o->lFileNo = 0x10000001u;
  std::strcpy(o->szFileName, "A");
  AdvLayerAttach(&ctx->layers[3], o);
  LayerRecord& r = ctx->layers[3];
  r.flags = kLayerChildren | kLayerShake;
  r.shakeMode = 2;
  r.shakeAmplitude = 4;
  r.shakeDuration = -1;
  r.childOps[0] = {2, 2, {1, 1, 0, 0, 2, 2}, {}, 0, 0};
  r.childOps[1] = {19, 0, {0, 0, 4, 4, 0x7F}, {}, 0, 0};
  LayerTextEntry text{1, 0, 0, 20, -1, 0, 1, 1, "text"};
  AdvLayerTexts(&r) = {text};
  AdvSnapshotCapture(ctx);
  const std::string whole = buffer.substr(0, s.position);
  std::string block;
  host::ByteCursor c = host::ByteCursor::Appender(&block);
  AdvGraphicSave(ctx, c);
  // The graphics module was initialised with this context, so it is reset and then initialised
  // with null before the state is freed.
  AdvGraphicReset(ctx);
  AdvGraphicModuleInit(nullptr, false);
  AdvLayerModuleInit();
  std::free(gs);
  // The block is searched for, not counted back from the end as in Snapshot, so blocks behind it
  // may change in size.
  const size_t at = whole.find(block);
  if (at == std::string::npos) Die("snapshot: block 14 not found");
  const std::string head = whole.substr(0, at), tail = whole.substr(at + block.size());
  // These come to 140 for the layer, 800 for its words, 832 for the slots, 1472 for the text count
  // and 1508 for the first text's length. The 32 bytes before that length are the entry's eight
  // numbers.
  const size_t layer = 128 + 3 * 4, words = layer + 4 + 372 + 152 + 132, slots = words + 32,
               texts = slots + 640, length = texts + 4 + 32;
  auto put = [](std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
  };
  auto damaged = [&](size_t at, uint32_t v) {
    std::string b = block;
    put(b, at, v);
    return head + b + tail;
  };
  std::string longText = block;
  std::string word(4, '\0');
  put(word, 0, 300);
  // Replaces the length word and the four bytes of "text" with 300 and 300 characters, which makes
  // the block 296 bytes longer. Length and bytes still agree, so a reader can fail on the limit
  // alone and not on a shortage of data.
  longText.replace(length, 4 + 4, word + std::string(300, 'x'));
  seeds["layers"] = whole;
  seeds["layers_text_300"] = head + longText + tail;
  // Read as a signed 32-bit number this count is negative, so a check against an upper limit alone
  // would let it through.
  seeds["layers_text_count"] = damaged(texts, 0x80000000u);
  seeds["layers_source_999"] = damaged(slots + 4, 999);
  seeds["layers_mode_99"] = damaged(slots, 99);
  seeds["layers_anime_200"] = damaged(words, 200);
  // Two bytes past the start of the text count, the data ends in the middle of that word.
  seeds["layers_cut"] = head + block.substr(0, texts + 2);
}

// Backlog blocks as the store writes them: empty, and two lines.
void HistoryBlockSeeds(Seeds& seeds) {
  FakeKuv kuv;
  auto* gs = static_cast<GameState*>(std::calloc(1, sizeof(GameState)));
  // Appends the current state of the store to a fresh string, so it can be called again as the
  // backlog grows. The first call sees the zeroed state.
  auto save = [&](const char* name) {
    std::string bytes;
    host::ByteCursor c = host::ByteCursor::Appender(&bytes);
    AdvHistorySave(&gs->ctx, c);
    seeds[name] = bytes;
  };
  save("empty");
  for (const char* text : {"first line", "second line"}) {
    // A line is built in a fixed sequence: the push opens it, name, text and voice are added, and
    // the commit closes it.
    AdvHistoryAppend(&gs->ctx, nullptr, kHistoryPush);
    AdvHistoryAppend(&gs->ctx, "name", kHistoryName);
    AdvHistoryAppend(&gs->ctx, text, kHistoryText);
    AdvHistoryAppend(&gs->ctx, "voice", kHistoryVoice);
    AdvHistoryAppend(&gs->ctx, nullptr, kHistoryCommit);
  }
  save("two");
  std::free(gs);
}

// .ani programs from the assembler: every opcode, children, a prologue, the
// move-wait-jump loop and a program that jumps to itself.
void AniSeeds(Seeds& s) {
  const std::pair<const char*, const char*> programs[] = {
      {"loop", "top:\nmove 100 0 0 1000\nwait 1000\njump 0\nlabel 0 top\nstart top\n"},
      {"every",
       "go:\nprologue\ncell 1 0\nyield\nscale 50 200\nalpha -10 100\nrotate 1 2 3 300\noffset 1 2 3\n"
       "waitrand 10 40\nrect 0 0 10 10\nmovein 5 5 0 100\nmoveout 5 5 0 100\nmoveto 4 10 20 0 100\n"
       "movesine 3 3 0 50\nwalk 3 -4 16\ncircle 0 0 10 10 128 0 1 1 200\ncircleback 0 0 5 5 64 64 0 0 100\n"
       "pause 30\nnop\nkeep\nend\nstart go\n"},
      {"children",
       "main:\nchild 0 1\nchild 7 1\nwait 100\njump 0\nkid:\nmove 1 0 0 50\nwait 0\njump 1\n"
       "label 0 main\nlabel 1 kid\n"},
      {"self", "top:\njump 0\nlabel 0 top\n"},
  };
  for (const auto& [name, source] : programs) {
    std::string bytes, error;
    if (!aniwrite::Build(source, &bytes, &error)) Die(std::string("ani seed ") + name + ": " + error);
    s[std::string(name) + ".ani"] = bytes;
  }
}

// The keys are the target names given on the command line. Makers share one signature with the
// folder in it because Ini needs a place for its scratch file; the lambdas drop it for the others.
const std::map<std::string, std::function<void(Seeds&, const std::string&)>>& Makers() {
  static const std::map<std::string, std::function<void(Seeds&, const std::string&)>> makers = {
      {"ani_fuzz", [](Seeds& s, const std::string&) { AniSeeds(s); }},
      {"vm_fuzz", [](Seeds& s, const std::string&) { Vm(s); }},
      {"system_dat_fuzz", [](Seeds& s, const std::string&) { SystemDat(s); }},
      {"access_dat_fuzz", [](Seeds& s, const std::string&) { AccessDat(s); }},
      {"config_dat_fuzz", [](Seeds& s, const std::string&) { ConfigDat(s); }},
      {"archive_dat_fuzz", [](Seeds& s, const std::string&) { ArchiveDat(s); }},
      {"ini_fuzz", Ini},
      {"org_font_fuzz", [](Seeds& s, const std::string&) { OrgFont(s); }},
      {"cursor_fuzz", [](Seeds& s, const std::string&) { Cursor(s); }},
      {"png_fuzz", [](Seeds& s, const std::string&) { PngSeeds(s); }},
      {"jpeg_fuzz", [](Seeds& s, const std::string&) { JpegSeeds(s); }},
      {"image_load_fuzz", [](Seeds& s, const std::string&) { ImageLoad(s); }},
      {"sjis_path_fuzz", [](Seeds& s, const std::string&) { SjisPath(s); }},
      {"snapshot_fuzz",
       [](Seeds& s, const std::string&) {
         // Both makers fill the same map, so their seed names must not overlap; a repeated name
         // would replace the earlier seed. The prefixes "actions" and "layers" keep them apart.
         Snapshot(s);
         SnapshotLayers(s);
       }},
      {"history_block_fuzz", [](Seeds& s, const std::string&) { HistoryBlockSeeds(s); }},
  };
  return makers;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzzseeds <target> <folder>\n");
    return 2;
  }
  const std::string folder = argv[2];
  // The folder is made before the maker runs because Ini writes into it. An unknown target
  // therefore still gets its empty folder, and the run ends with status 0.
  std::filesystem::create_directories(folder);
  auto it = Makers().find(argv[1]);
  if (it == Makers().end()) return 0;
  Seeds seeds;
  it->second(seeds, folder);
  for (const auto& [name, bytes] : seeds) {
    // The prefix sets generated files apart from others in the folder. A new run overwrites seeds
    // of the same name but does not remove those whose name is no longer produced.
    std::ofstream f(folder + "/seed_" + name, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f) Die("cannot write " + folder + "/seed_" + name);
  }
  std::printf("fuzzseeds: %zu seeds for %s\n", seeds.size(), argv[1]);
  return 0;
}
