/*
 * Turns readable script source into five byte images, the compiled script and four side tables,
 * and writes them to a folder. Run feeds each non-blank line to Line, which sends it to the label,
 * directive, call, opcode or native-command handler; these append code words and collect labels,
 * texts, file names and numbers in the Builder's members. Label numbers and file records stay
 * symbolic in the code until Finish, since a label may be defined later and record numbers depend
 * on the full sorted set of names. Finish patches those words, lays out the tables and fills the
 * Image. A failing step stores a message through Fail and returns false up to Run.
 */
#include "tools/scriptbuild/builder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <vector>

#include "program/engine/vm/command_list.h"
#include "program/engine/state/data_format.h"
#include "program/engine/vm/operand.h"
#include "host/sjis.h"

namespace scriptbuild {

namespace {

// A code word; symbolic words are resolved once every label and file is known.
enum class Ref { None, LabelNumber, FileRecord };
// When ref is not None, value is a placeholder that Finish overwrites using symbol. The source
// line is kept so that a label still missing at the end can be reported where it was used.
struct Word {
  uint32_t value = 0;
  Ref ref = Ref::None;
  std::string symbol;
  int line = 0;
};

// The kind decides how a source reaches the instruction: Encoded and Immediate words are emitted
// as they are, while Prepare first builds a Constant in the scratch register and names that
// register instead.
struct Operand {
  enum Kind { Encoded, Immediate, Constant } kind = Encoded;
  uint32_t word = 0;  // Encoded: the operand word; Immediate/Constant: the value
  Ref ref = Ref::None;
  std::string symbol;
};

// How an opcode takes its operands: d destination, s source, r raw word.
struct OpcodeForm {
  const char* name;
  // One letter per operand in source order, so the string length is also the operand count that
  // Opcode demands.
  const char* operands;
};
// Each name must also be known to CommandFindByName, because Line takes the opcode number from its
// result directly. No form has more than one "s", which matters because there is a single scratch
// register for constants.
constexpr OpcodeForm kForms[] = {
    {"mov", "ds"}, {"add", "ds"},  {"sub", "ds"},  {"imul", "ds"}, {"idiv", "ds"}, {"and", "ds"},
    {"or", "ds"},  {"xor", "ds"},  {"jmp", "s"},   {"jz", "rs"},   {"gosub", "s"}, {"eq", "ds"},
    {"ne", "ds"},  {"le", "ds"},   {"ge", "ds"},   {"lt", "ds"},   {"gt", "ds"},   {"lor", "ds"},
    {"land", "ds"}, {"not", "r"},  {"end", ""},    {"nop", ""},    {"ret", ""},    {"reset", ""},
    {"mod", "ds"}, {"shl", "ds"},  {"shr", "ds"},  {"neg", "r"},   {"pop", "d"},   {"push", "s"},
    {"frame_enter", "s"}, {"frame_leave", "s"},
};

// The uint8_t casts matter: isspace is undefined for negative char values, which UTF-8 bytes above
// 0x7F can be.
std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(uint8_t(s[a]))) ++a;
  while (b > a && std::isspace(uint8_t(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

// Works byte by byte and keeps the length, so ParseOperand can match keywords in the lowered copy
// and cut the same positions from the original.
std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

// Cuts a comment (';' or "//" outside quotes).
std::string StripComment(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // Skipping the escaped character keeps \" from ending the text, so a ';' after it is still
    // part of the literal.
    if (quoted && c == '\\') {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ';' || (c == '/' && i + 1 < line.size() && line[i + 1] == '/'))) {
      return std::string(line.substr(0, i));
    }
  }
  return std::string(line);
}

// Splits at commas outside quotes, brackets and parentheses.
std::vector<std::string> SplitArgs(std::string_view s) {
  std::vector<std::string> out;
  // A blank string gives no arguments at all, whereas "a," gives two, the second one empty.
  if (Trim(s).empty()) return out;
  int depth = 0;
  bool quoted = false;
  std::string cur;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // Both characters of an escape are copied unchanged; ParseText decodes them later.
    if (quoted && c == '\\' && i + 1 < s.size()) {
      cur += c;
      cur += s[++i];
      continue;
    }
    if (c == '"') quoted = !quoted;
    // A comma splits only at depth 0, so "file(a,b), W1" gives "file(a,b)" and "W1".
    if (!quoted && (c == '[' || c == '(')) ++depth;
    if (!quoted && (c == ']' || c == ')')) --depth;
    if (!quoted && depth == 0 && c == ',') {
      out.push_back(Trim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(Trim(cur));
  return out;
}

// Reads a decimal or 0x number with an optional sign and returns its 32-bit pattern: "-1" gives
// 0xFFFFFFFF. The accepted range is -0x80000000 to 0xFFFFFFFF; empty input, a lone sign or any
// stray character gives nullopt.
std::optional<uint32_t> ParseNumber(std::string_view s) {
  std::string t = Trim(s);
  if (t.empty()) return std::nullopt;
  bool negative = false;
  size_t i = 0;
  if (t[0] == '-' || t[0] == '+') {
    negative = t[0] == '-';
    i = 1;
  }
  int base = 10;
  // Needs at least one character after the prefix; a bare "0x" stays decimal and is then rejected
  // at the 'x'.
  if (t.size() > i + 2 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= t.size()) return std::nullopt;
  uint64_t v = 0;
  for (; i < t.size(); ++i) {
    int d;
    char c = char(std::tolower(uint8_t(t[i])));
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return std::nullopt;
    v = v * uint64_t(base) + uint64_t(d);
    // Checked after each digit, so the 64-bit accumulator cannot wrap however long the input is.
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  if (negative) {
    if (v > 0x80000000ull) return std::nullopt;
    return uint32_t(0u - uint32_t(v));
  }
  return uint32_t(v);
}

bool IsName(std::string_view s) {
  if (s.empty() || !(std::isalpha(uint8_t(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(uint8_t(c)) || c == '_')) return false;
  return true;
}

// Holds the state of one build. Nothing is reset between runs, so each source needs a new Builder,
// as Build does.
class Builder {
 public:
  explicit Builder(const Options& o) : scramble_(o.scramble) {}

  bool Run(std::string_view source, Image* out, std::string* error) {
    size_t pos = 0;
    int number = 0;
    // The <= lets a last line without a newline, or an empty source, pass through the loop; pos
    // then becomes size + 1 and ends it.
    while (pos <= source.size()) {
      size_t end = source.find('\n', pos);
      if (end == std::string_view::npos) end = source.size();
      line_ = ++number;
      std::string text = Trim(StripComment(source.substr(pos, end - pos)));
      if (!text.empty() && !Line(text)) {
        *error = "line " + std::to_string(line_) + ": " + error_;
        return false;
      }
      pos = end + 1;
    }
    // Finish errors get no line prefix here, because by now line_ is just the last line; an
    // unresolved label adds its own line number.
    if (!Finish(out)) {
      *error = error_;
      return false;
    }
    return true;
  }

 private:
  // Returns false so that a caller can report and leave in a single return statement.
  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  // Stamps the word with the line being assembled, for later messages.
  void Emit(uint32_t value, Ref ref = Ref::None, std::string symbol = {}) {
    code_.push_back({value, ref, std::move(symbol), line_});
  }
  // Byte offset of the next word, counted from the first code word without the script header.
  uint32_t Offset() const { return uint32_t(code_.size() * 4); }

  // A text literal: UTF-8 stored as Shift-JIS; \" \\ \n \r \t and \xHH (a raw byte).
  bool ParseText(std::string_view lit, std::string* sjis) {
    if (lit.size() < 2 || lit.front() != '"' || lit.back() != '"') return Fail("bad text literal");
    std::string utf8;
    // Converts the characters gathered so far. It must run before a raw byte is appended, to keep
    // the order and to keep that byte out of the UTF-8 conversion.
    auto flush = [&]() {
      bool lossless = true;
      *sjis += host::Utf8ToSjis(utf8, &lossless);
      utf8.clear();
      return lossless;
    };
    for (size_t i = 1; i + 1 < lit.size(); ++i) {
      char c = lit[i];
      if (c != '\\') {
        utf8 += c;
        continue;
      }
      // The last character is the closing quote, so a backslash right before it has nothing to
      // escape.
      if (i + 2 >= lit.size()) return Fail("bad escape in text");
      char e = lit[++i];
      if (e == 'n') utf8 += '\n';
      else if (e == 'r') utf8 += '\r';
      else if (e == 't') utf8 += '\t';
      else if (e == '"' || e == '\\') utf8 += e;
      else if (e == 'x' && i + 3 < lit.size()) {
        // Takes the two characters after the x: \x41B gives the byte 0x41 followed by an ordinary
        // B.
        auto v = ParseNumber("0x" + std::string(lit.substr(i + 1, 2)));
        if (!v) return Fail("bad \\x escape");
        if (!flush()) return Fail("text has characters that Shift-JIS cannot hold");
        *sjis += char(*v);
        i += 2;
      } else {
        return Fail("bad escape in text");
      }
    }
    if (!flush()) return Fail("text has characters that Shift-JIS cannot hold");
    return true;
  }

  // Appends an entry of a 4-byte running number, the text bytes and a closing zero, and returns
  // the entry's offset in the table, header included. The offset points at the number, not at the
  // first character. Entries are not padded: if the first text is "AB" it takes 4 + 2 + 1 = 7
  // bytes, so the next starts at kDataHeaderSize + 7. A text seen before returns its first offset
  // and adds nothing.
  uint32_t AddText(const std::string& sjis) {
    auto it = texts_.find(sjis);
    if (it != texts_.end()) return it->second;
    uint32_t offset = kDataHeaderSize + uint32_t(textBody_.size());
    uint8_t unit[4];
    host::StoreLe32(unit, textCount_++);
    textBody_.append(reinterpret_cast<char*>(unit), 4);
    textBody_ += sjis;
    textBody_ += '\0';
    texts_[sjis] = offset;
    return offset;
  }

  // Registers a file name, quoted or bare, and hands back the key under which Finish will find its
  // record number. No number can be given yet, as a later name may sort before this one.
  bool AddFile(std::string_view raw, std::string* key) {
    std::string name = Trim(raw);
    if (!name.empty() && name.front() == '"') {
      std::string sjis;
      if (!ParseText(name, &sjis)) return false;
      name = sjis;
    } else {
      bool lossless = true;
      name = host::Utf8ToSjis(name, &lossless);
      if (!lossless) return Fail("file name has characters that Shift-JIS cannot hold");
    }
    // The limit applies to the Shift-JIS bytes, so it is checked after the conversion.
    if (name.empty() || name.size() > kFileRecordSize) return Fail("file name must have 1-32 bytes");
    // Done before the insert so that spellings differing only in case share one record.
    host::UpperCaseName(name);
    files_.insert(name);
    *key = name;
    return true;
  }

  // [Wn] or [Wn+k]
  bool ParseIndex(std::string_view inner, uint32_t* n, uint32_t* k, bool allowOffset) {
    std::string s = Trim(inner);
    *k = 0;
    // With an offset allowed, "W5+0x10" gives n = 5 and k = 16; without a plus k stays 0.
    size_t plus = s.find('+');
    if (plus != std::string::npos) {
      if (!allowOffset) return Fail("no offset allowed in " + s);
      auto kv = ParseNumber(s.substr(plus + 1));
      if (!kv || *kv > 0xFFF) return Fail("offset must be 0-4095");
      *k = *kv;
      s = Trim(s.substr(0, plus));
    }
    if (s.size() < 2 || (s[0] != 'W' && s[0] != 'w')) return Fail("expected a register W<n>, not " + s);
    auto nv = ParseNumber(s.substr(1));
    if (!nv || *nv > 0xFFFF) return Fail("register index must be 0-65535");
    *n = *nv;
    return true;
  }

  // Tries the operand forms from the most distinctive to the plain number. On success op holds
  // either a final word or a symbol for Finish to resolve. Texts and file names are added to their
  // tables as a side effect, so parsing the same operand again is harmless but parsing is not a
  // pure check.
  bool ParseOperand(std::string_view raw, Operand* op) {
    std::string s = Trim(raw);
    *op = Operand{};
    // Sorts a plain value by whether the instruction word can carry it; one that cannot becomes a
    // Constant and goes through the scratch register.
    auto immediate = [&](uint32_t v) {
      op->kind = OperandIsImmediate(v) ? Operand::Immediate : Operand::Constant;
      op->word = v;
      return true;
    };
    if (s.empty()) return Fail("missing operand");
    if (s.front() == '"') {
      std::string sjis;
      if (!ParseText(s, &sjis)) return false;
      return immediate(AddText(sjis));
    }
    // The label need not exist yet; op->word stays 0 until Finish puts in the label's number, not
    // its code offset.
    if (s[0] == '@') {
      if (!IsName(s.substr(1))) return Fail("bad label name " + s);
      op->kind = Operand::Immediate;
      op->ref = Ref::LabelNumber;
      op->symbol = s.substr(1);
      return true;
    }
    if (s.size() > 2 && s[0] == '$' && (s[1] == 's' || s[1] == 'S')) {
      auto n = ParseNumber(s.substr(2));
      if (!n || *n > 0x0FFFFFFF) return Fail("bad string variable " + s);
      return immediate(kStringVarFlag | *n);
    }
    // Keywords are matched in the lowered copy, while the contents are cut from s, so the case
    // inside the parentheses survives.
    std::string low = Lower(s);
    if (low == "none") return immediate(kNoText);
    if (low == "fb") {
      op->word = OperandWord(kOperandFrameBase, 0);
      return true;
    }
    // Returns the text between the parentheses when the operand is prefix(...). The length test
    // makes sure that both parentheses are there before s[len] is read.
    auto call = [&](const char* prefix) -> std::optional<std::string> {
      size_t len = std::strlen(prefix);
      if (low.size() > len + 1 && low.compare(0, len, prefix) == 0 && s[len] == '(' && s.back() == ')')
        return s.substr(len + 1, s.size() - len - 2);
      return std::nullopt;
    };
    if (auto inner = call("file")) {
      std::string key;
      if (!AddFile(*inner, &key)) return false;
      op->kind = Operand::Immediate;
      op->ref = Ref::FileRecord;
      op->symbol = key;
      return true;
    }
    // The kind stays Encoded, so the word is emitted exactly as written even when its value is
    // outside the immediate range.
    if (auto inner = call("word")) {
      auto v = ParseNumber(*inner);
      if (!v) return Fail("bad raw word " + s);
      op->word = *v;
      return true;
    }
    auto bracket = [&](const char* prefix) -> std::optional<std::string> {
      size_t len = std::strlen(prefix);
      if (low.size() > len + 1 && low.compare(0, len, prefix) == 0 && s[len] == '[' && s.back() == ']')
        return s.substr(len + 1, s.size() - len - 2);
      return std::nullopt;
    };
    uint32_t n = 0, k = 0;
    struct Form {
      const char* prefix;
      uint32_t kind;
      bool offset;
    };
    // The bracket must follow the prefix directly, so "m" cannot match "mi[W1]" and the order of
    // the rows does not matter. The flag says whether the form accepts "+k".
    static constexpr Form kIndexed[] = {{"mi", kOperandTableIndirect, true}, {"u", kOperandUserMemory, false},
                                        {"s", kOperandSystemMemory, false},  {"t", kOperandTempMemory, true},
                                        {"m", kOperandTable, true}};
    for (const Form& f : kIndexed) {
      if (auto inner = bracket(f.prefix)) {
        if (!ParseIndex(*inner, &n, &k, f.offset)) return false;
        op->word = OperandWord(f.kind, n, k);
        return true;
      }
    }
    // These two take a plain number in the brackets, a[3], and not a register as the indexed forms
    // above do.
    for (auto [prefix, kind] : {std::pair{"a", kOperandArgSlot}, std::pair{"f", kOperandFrameLocal}}) {
      if (auto inner = bracket(prefix)) {
        auto v = ParseNumber(*inner);
        if (!v || *v > 0xFFFF) return Fail("index must be 0-65535 in " + s);
        op->word = OperandWord(kind, *v);
        return true;
      }
    }
    if (low[0] == 'w' && s.size() > 1 && std::isdigit(uint8_t(s[1]))) {
      auto v = ParseNumber(s.substr(1));
      if (!v || *v > 0xFFFF) return Fail("register index must be 0-65535");
      op->word = OperandWord(kOperandRegister, *v);
      return true;
    }
    // Tried last, once every named form has been ruled out.
    if (auto v = ParseNumber(s)) return immediate(*v);
    return Fail("unknown operand " + s);
  }

  // A constant that no immediate can hold is formed in the scratch register.
  void EmitConstant(uint32_t v) {
    // Loads the upper 28 bits, shifts them up by 4 and adds the low four bits. For 0x12345678: mov
    // 0x01234567, shl by 4 gives 0x12345670, add 8. Since v >> 4 is at most 0x0FFFFFFF, it stays
    // below the range that needs this detour.
    const uint32_t scratch = OperandWord(kOperandRegister, kScratchRegister);
    Emit(CMD_mov);
    Emit(scratch);
    Emit(v >> 4);
    Emit(CMD_shl);
    Emit(scratch);
    Emit(4);
    // With the low four bits zero, as in 0x20000000, the shift already gives the full value and
    // the add is left out.
    if (v & 0xF) {
      Emit(CMD_add);
      Emit(scratch);
      Emit(v & 0xF);
    }
  }

  // Emits whatever a source operand needs before the instruction; returns the
  // word that names it.
  Word Prepare(const Operand& op) {
    if (op.kind == Operand::Constant) {
      // The loading code goes out at once, so the caller must call Prepare before emitting its own
      // opcode word. The register's value holds only until the next constant is prepared.
      EmitConstant(op.word);
      return {OperandWord(kOperandRegister, kScratchRegister), Ref::None, {}, line_};
    }
    return {op.word, op.ref, op.symbol, line_};
  }

  // Checks the operand count, then gathers all operand words before emitting the opcode. The delay
  // is needed because Prepare may emit scratch-register code, which would otherwise land inside
  // the instruction.
  bool Opcode(const OpcodeForm& form, uint32_t code, const std::vector<std::string>& args) {
    size_t want = std::strlen(form.operands);
    if (args.size() != want)
      return Fail(std::string(form.name) + " takes " + std::to_string(want) + " operand(s)");
    std::vector<Word> words;
    for (size_t i = 0; i < want; ++i) {
      char role = form.operands[i];
      if (role == 'r') {
        // A raw word: a register gives its index, anything else its value.
        Operand op;
        std::string a = Trim(args[i]);
        if (!ParseOperand(a, &op)) return false;
        // For "not W5" the instruction wants the bare index 5, so the operand kind bits are
        // dropped. A word(...) operand is exempt and keeps all its bits.
        if (op.kind == Operand::Encoded && OperandKindOf(op.word) == kOperandRegister &&
            Lower(a).rfind("word(", 0) != 0)
          op.word &= 0xFFFFu;
        // Skips Prepare: a large value is stored directly, and a label or file reference is still
        // resolved by Finish.
        words.push_back({op.word, op.ref, op.symbol, line_});
        continue;
      }
      Operand op;
      if (!ParseOperand(args[i], &op)) return false;
      // Prepare would replace the constant with the scratch register, and the result would
      // silently be written there.
      if (role == 'd' && op.kind == Operand::Constant)
        return Fail("a destination cannot be the constant " + args[i]);
      words.push_back(Prepare(op));
    }
    Emit(code);
    for (Word& w : words) code_.push_back(std::move(w));
    return true;
  }

  // Splits an optional result register off the line: `"a", 3 -> W7` leaves `"a", 3` in args and 7
  // in result. Without an arrow the result is 0. The W may be omitted.
  bool ResultRegister(std::string rest, std::string* args, uint32_t* result) {
    *result = 0;
    // "-> Wn" outside quotes ends the line.
    bool quoted = false;
    for (size_t i = 0; i + 1 < rest.size(); ++i) {
      // Steps over an escaped character, so \" inside a text does not end the quoting and expose a
      // "->" that belongs to the text.
      if (rest[i] == '\\' && quoted) {
        ++i;
        continue;
      }
      if (rest[i] == '"') quoted = !quoted;
      if (!quoted && rest[i] == '-' && rest[i + 1] == '>') {
        std::string reg = Trim(rest.substr(i + 2));
        if (!reg.empty() && (reg[0] == 'W' || reg[0] == 'w')) reg = reg.substr(1);
        auto v = ParseNumber(reg);
        if (!v) return Fail("bad result register " + reg);
        *result = *v;
        rest = rest.substr(0, i);
        break;
      }
    }
    *args = Trim(rest);
    return true;
  }

  // Emits one push per argument, then three words: the native-call opcode, the command code and
  // the result register. "cmd 1, 2 -> W3" becomes push 2, push 1, call cmd with result 3. With
  // pushArgs false, nothing is pushed and any argument is an error.
  bool Native(const CommandInfo& c, const std::string& rest, bool pushArgs) {
    std::string argText;
    uint32_t result = 0;
    if (!ResultRegister(rest, &argText, &result)) return false;
    std::vector<std::string> args = SplitArgs(argText);
    if (pushArgs) {
      if (int(args.size()) != c.argc)
        return Fail(std::string(c.name) + " takes " + std::to_string(c.argc) + " argument(s) (" + c.args + ")");
      // The handler's first pop yields the first argument: push last-first.
      for (size_t i = args.size(); i-- > 0;) {
        Operand op;
        if (!ParseOperand(args[i], &op)) return false;
        // Must come before the push opcode is emitted, as it may add scratch-register code. Each
        // value is pushed before the next is prepared, so several constants can share the
        // register.
        Word w = Prepare(op);
        Emit(CMD_push);
        code_.push_back(std::move(w));
      }
    } else if (!args.empty()) {
      return Fail("call takes no arguments; push them first");
    }
    Emit(CMD_AdvCallNative);
    Emit(c.code);
    Emit(result);
    return true;
  }

  // Handles the explicit call form, where the source has already pushed the arguments itself. The
  // target may be a command name or a number, which allows codes that the command table does not
  // list.
  bool Call(const std::string& rest) {
    std::string target = Trim(rest.substr(0, rest.find("->")));
    const CommandInfo* c = CommandFindByName(target);
    CommandInfo raw{};
    if (!c) {
      auto v = ParseNumber(target);
      if (!v) return Fail("unknown command " + target);
      raw.code = *v;
      raw.name = "call";
      c = &raw;
    }
    size_t arrow = rest.find("->");
    // Passes on just the part from the arrow, so Native sees an empty argument list and reads the
    // result register.
    return Native(*c, arrow == std::string::npos ? "" : rest.substr(arrow), false);
  }

  // Accepts "@name:" and "@name=12:". The label marks the next word to be emitted, including any
  // scratch-register code that comes before the instruction.
  bool Label(const std::string& text) {
    std::string body = text.substr(1, text.size() - 2);
    uint32_t number = 0;
    size_t eq = body.find('=');
    if (eq != std::string::npos) {
      auto v = ParseNumber(body.substr(eq + 1));
      if (!v || *v == 0 || *v > 0xFFFF) return Fail("label number must be 1-65535");
      number = *v;
      body = Trim(body.substr(0, eq));
    }
    if (!IsName(body)) return Fail("bad label name " + body);
    if (labelOffsets_.count(body)) return Fail("label " + body + " defined twice");
    // Automatic numbers continue from the highest used so far: after "@a=10:" and "@b=3:", a plain
    // "@c:" gets 11. A clash can therefore only come from an explicit number.
    if (number == 0) number = ++lastAuto_;
    for (auto& [name, n] : labelNumbers_)
      if (n == number) return Fail("label number " + std::to_string(number) + " used twice");
    lastAuto_ = std::max(lastAuto_, number);
    labelNumbers_[body] = number;
    labelOffsets_[body] = Offset();
    return true;
  }

  bool Directive(const std::string& head, const std::string& rest) {
    std::vector<std::string> args = SplitArgs(rest);
    // Takes effect for all four tables wherever it stands, since they are built in Finish.
    if (head == ".scramble") {
      scramble_ = true;
      return true;
    }
    if (head == ".stamp") {
      auto v = args.size() == 1 ? ParseNumber(args[0]) : std::nullopt;
      if (!v) return Fail(".stamp takes a number");
      stamp_ = *v;
      return true;
    }
    if (head == ".entry") {
      if (args.size() != 1) return Fail(".entry takes a label or an offset");
      // A label is resolved in Finish and may be defined further down; it takes precedence over a
      // number. A number is stored as given, without kCodeBase being added.
      if (args[0][0] == '@') {
        entryLabel_ = args[0].substr(1);
      } else {
        auto v = ParseNumber(args[0]);
        if (!v) return Fail(".entry takes a label or an offset");
        entry_ = *v;
      }
      return true;
    }
    if (head == ".word") {
      for (auto& a : args) {
        Operand op;
        if (!ParseOperand(a, &op)) return false;
        // Emits the value without Prepare, so a constant of any size becomes exactly one word.
        Emit(op.word, op.ref, op.symbol);
      }
      return true;
    }
    if (head == ".mem") {
      for (auto& a : args) {
        auto v = ParseNumber(a);
        if (!v) return Fail("bad number " + a);
        mem_.push_back(*v);
      }
      return true;
    }
    if (head == ".text") {
      std::string sjis;
      if (args.size() != 1 || !ParseText(args[0], &sjis)) return Fail(".text takes one text");
      // Adds a text that no instruction has to use; the order of first appearance sets its running
      // number and offset.
      AddText(sjis);
      return true;
    }
    if (head == ".file") {
      std::string key;
      return args.size() == 1 ? AddFile(args[0], &key) : Fail(".file takes one name");
    }
    if (head == ".point") {
      auto n = args.size() == 2 ? ParseNumber(args[0]) : std::nullopt;
      auto v = args.size() == 2 ? ParseNumber(args[1]) : std::nullopt;
      if (!n || !v || *n == 0 || *n > 0xFFFF) return Fail(".point takes a label number 1-65535 and a value");
      // Keyed by label number. The value replaces the offset of a real label with the same number,
      // and a number above all labels makes the table longer.
      rawPoints_[*n] = *v;
      return true;
    }
    if (head == ".count") {
      // ".count Text.dat 500" or ".count Text.dat, 500"
      std::string spaced = rest;
      // Turning commas into spaces lets both spellings go through one splitting loop, which
      // ignores runs of spaces.
      std::replace(spaced.begin(), spaced.end(), ',', ' ');
      args.clear();
      for (size_t at = 0; at < spaced.size();) {
        size_t end = spaced.find(' ', at);
        if (end == std::string::npos) end = spaced.size();
        if (end > at) args.push_back(spaced.substr(at, end - at));
        at = end + 1;
      }
      auto v = args.size() == 2 ? ParseNumber(args[1]) : std::nullopt;
      std::string table = args.empty() ? "" : Lower(args[0]);
      if (!v || (table != "file.dat" && table != "text.dat" && table != "mem.dat" && table != "point.dat"))
        return Fail(".count takes a table name and a number");
      // Changes just the count stored in the table header; the payload keeps its real size. The
      // lower-case key is the name that Finish passes to Table.
      counts_[table] = *v;
      return true;
    }
    return Fail("unknown directive " + head);
  }

  // Expects trimmed, non-empty text, which Run guarantees. Directives match in any case, while
  // "call" and the opcode names must be lower case.
  bool Line(const std::string& text) {
    if (text[0] == '@' && text.back() == ':') return Label(text);
    size_t sp = 0;
    while (sp < text.size() && !std::isspace(uint8_t(text[sp]))) ++sp;
    std::string head = text.substr(0, sp);
    std::string rest = Trim(text.substr(sp));
    if (head[0] == '.') return Directive(Lower(head), rest);
    if (head == "call") return Call(rest);
    for (const OpcodeForm& f : kForms) {
      if (head == f.name) {
        const CommandInfo* c = CommandFindByName(f.name);
        return Opcode(f, c->code, SplitArgs(rest));
      }
    }
    const CommandInfo* c = CommandFindByName(head);
    // Commands of the opcode group that have no entry in kForms are refused here, so they are not
    // emitted as native calls.
    if (!c || (c->code >> 16) == kOpcodeGroup) return Fail("unknown instruction " + head);
    return Native(*c, rest, true);
  }

  // Builds one side table: a zeroed header with the record count, then the payload. A .count value
  // for this name overrides the given count.
  std::string Table(const std::string& payload, uint32_t count, const char* name) {
    std::string out(kDataHeaderSize, '\0');
    auto it = counts_.find(name);
    host::StoreLe32(reinterpret_cast<uint8_t*>(out.data()) + kDataCountOffset, it != counts_.end() ? it->second : count);
    out += payload;
    if (scramble_) {
      // The mark goes into the first byte and the scrambling covers the payload alone, leaving the
      // header readable.
      out[0] = char(kDataScrambledMark);
      AdvDataScramble(reinterpret_cast<uint8_t*>(out.data()) + kDataHeaderSize, uint32_t(payload.size()));
    }
    return out;
  }

  // Runs once, after the last line. File records are numbered first because the code words refer
  // to them. Both label checks come before anything is written to out, so a failed build leaves it
  // untouched.
  bool Finish(Image* out) {
    // File.dat records sorted by bytes; the record number is the position.
    std::vector<std::string> names(files_.begin(), files_.end());
    std::map<std::string, uint32_t> records;
    std::string filePayload;
    for (size_t i = 0; i < names.size(); ++i) {
      records[names[i]] = uint32_t(i);
      std::string rec = names[i];
      // Pads with zeros to the fixed record size; a name of the full length has no terminating
      // zero.
      rec.resize(kFileRecordSize, '\0');
      filePayload += rec;
    }
    for (Word& w : code_) {
      if (w.ref == Ref::LabelNumber) {
        auto it = labelNumbers_.find(w.symbol);
        if (it == labelNumbers_.end()) return Fail("line " + std::to_string(w.line) + ": no label " + w.symbol);
        w.value = it->second;
      } else if (w.ref == Ref::FileRecord) {
        // The lookup cannot miss, because a symbol of this kind is always a key that AddFile put
        // in files_.
        w.value = records.at(w.symbol);
      }
    }
    uint32_t entry = entry_;
    if (!entryLabel_.empty()) {
      auto it = labelOffsets_.find(entryLabel_);
      if (it == labelOffsets_.end()) return Fail(".entry: no label " + entryLabel_);
      // Label offsets count from the first code word, so the base is added to get the entry value.
      entry = kCodeBase + it->second;
    }

    out->script.assign(kScriptHeaderSize, '\0');
    std::memcpy(out->script.data(), kScriptMagic, 4);
    host::StoreLe32(reinterpret_cast<uint8_t*>(out->script.data()) + kScriptStampOffset, stamp_);
    host::StoreLe32(reinterpret_cast<uint8_t*>(out->script.data()) + kScriptEntryOffset, entry);
    for (const Word& w : code_) {
      uint8_t b[4];
      host::StoreLe32(b, w.value);
      out->script.append(reinterpret_cast<char*>(b), 4);
    }

    // Point.dat: label n at size - 4n, so label 1 is the last word.
    uint32_t labels = 0;
    for (auto& [name, n] : labelNumbers_) labels = std::max(labels, n);
    for (auto& [n, v] : rawPoints_) labels = std::max(labels, n);
    // One word for each number up to the highest, with 0 for unused ones. With labels 1 and 3
    // there are three words: label 3 at index 0, a zero at index 1 and label 1 at index 2.
    std::vector<uint32_t> points(labels, 0);
    for (auto& [name, n] : labelNumbers_) points[labels - n] = labelOffsets_[name];
    // Runs after the labels so that .point values win.
    for (auto& [n, v] : rawPoints_) points[labels - n] = v;
    std::string pointPayload, memPayload;
    for (uint32_t v : points) {
      uint8_t b[4];
      host::StoreLe32(b, v);
      pointPayload.append(reinterpret_cast<char*>(b), 4);
    }
    for (uint32_t v : mem_) {
      uint8_t b[4];
      host::StoreLe32(b, v);
      memPayload.append(reinterpret_cast<char*>(b), 4);
    }
    out->file = Table(filePayload, uint32_t(names.size()), "file.dat");
    out->text = Table(textBody_, textCount_, "text.dat");
    out->mem = Table(memPayload, uint32_t(mem_.size()), "mem.dat");
    out->point = Table(pointPayload, labels, "point.dat");
    out->labelNumbers = labelNumbers_;
    out->labelOffsets = labelOffsets_;
    out->textOffsets = texts_;
    out->fileRecords = records;
    return true;
  }

  bool scramble_;
  int line_ = 0;
  std::string error_;
  std::vector<Word> code_;
  uint32_t stamp_ = 0;
  // Without an .entry directive the script starts at the first code word.
  uint32_t entry_ = kCodeBase;
  std::string entryLabel_;
  // Both use the label name as key and are filled together by Label; offsets leave out the script
  // header.
  std::map<std::string, uint32_t> labelNumbers_, labelOffsets_;
  // The highest label number so far, explicit ones included.
  uint32_t lastAuto_ = 0;
  // Maps the converted text to its entry offset, so that equal texts share one entry.
  std::map<std::string, uint32_t> texts_;
  // Entries without the table header, which Table puts in front.
  std::string textBody_;
  uint32_t textCount_ = 0;
  // A set, because its sorted order becomes the record order and repeated names collapse.
  std::set<std::string> files_;
  std::vector<uint32_t> mem_;
  std::map<uint32_t, uint32_t> rawPoints_;
  std::map<std::string, uint32_t> counts_;
};

}  // namespace

// Empties *out first, so after a failure the caller holds an empty image and not an earlier
// result. *error is set only on failure.
bool Build(std::string_view source, Image* out, std::string* error, const Options& options) {
  Builder b(options);
  *out = Image{};
  return b.Run(source, out, error);
}

// Replaces existing files of the same names. It stops at the first failure, and files written
// before that stay in the folder.
bool WriteImage(const Image& image, const std::string& folder, std::string* error) {
  namespace fs = std::filesystem;
  // Only the folder itself is made: a mistyped parent is reported, not
  // created along the way.
  std::error_code ec;
  if (!fs::is_directory(folder, ec) && !fs::create_directory(folder, ec)) {
    *error = "cannot create the folder " + folder + (ec ? ": " + ec.message() : std::string());
    return false;
  }
  const std::pair<const char*, const std::string*> files[] = {{"Script.src", &image.script},
                                                              {"File.dat", &image.file},
                                                              {"Text.dat", &image.text},
                                                              {"Mem.dat", &image.mem},
                                                              {"Point.dat", &image.point}};
  for (auto [name, bytes] : files) {
    std::ofstream f(fs::path(folder) / name, std::ios::binary | std::ios::trunc);
    f.write(bytes->data(), std::streamsize(bytes->size()));
    if (!f) {
      *error = std::string("cannot write ") + name + " in " + folder;
      return false;
    }
  }
  return true;
}

}  // namespace scriptbuild
