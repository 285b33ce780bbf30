// Group 0x12, the 16 string variables: handing them out, filling, cutting,
// searching, measuring and formatting. Texts are Shift-JIS bytes and most
// commands count bytes. Every writer stops inside its slot (2046 bytes and
// the terminator) and cuts only between characters; positions outside a text
// or a work buffer read and write nothing.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/commands/script_format.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/state/util.h"
#include "program/engine/vm/command_table.h"

namespace {

// Runs the script's text commands on a ring of fixed-size string variables. A script gets a slot
// as a flagged operand, passes it back as a destination or source, and each command pops its
// operands in order, reads the sources into strings of its own, finds the slot and stores the new
// text. Because sources are copied first, a slot can be source and destination at once. The active
// slot number in the context is the only state that lasts between commands, besides the texts
// themselves.
constexpr int kWorkBuffer = 4096;
// One byte of each slot is kept back for the terminator.
constexpr size_t kSlotText = kStringVariableSize - 1;
// A search text is read into a 32-byte buffer after its 4-byte word.
constexpr uint32_t kSearchBuffer = 33;
// The first position that get_str_char refuses.
constexpr int32_t kStringPositionLimit = 2048;

// Operands are popped signed; the unsigned form lets the flag bits in the top of the word be
// tested and masked.
uint32_t U(int32_t v) { return uint32_t(v); }

// Returns a reference into the context, so a number out of range is repaired for good and callers
// can move the ring by assigning to it.
int32_t& Active(GameContext* ctx) {
  int32_t& a = ctx->vars.activeString;
  if (a < 0 || a >= kStringVariableCount) a = 0;  // a damaged snapshot word
  return a;
}

// Handing out a slot wipes it, so whatever an older operand for the same slot referred to is lost.
// n must already be a valid slot number.
int32_t HandOut(GameContext* ctx, int32_t n) {
  std::memset(ctx->vars.stringVariables[n], 0, kStringVariableSize);
  return int32_t(kStringVarFlag | uint32_t(n));
}

int String(GameContext* ctx) {
  // The operand is not used, but it has to leave the stack.
  AdvArgPop(ctx);
  int32_t& active = Active(ctx);
  int32_t n = active;
  AdvSetResult(ctx, HandOut(ctx, n));
  // Moves on after handing out: slot 15 is followed by slot 0, so a text lasts until the sixteenth
  // further call takes its slot again.
  active = (n + 1) % kStringVariableCount;
  CommandTrace("string %d", n);
  return 1;
}

int StringSelect(GameContext* ctx) {
  int32_t n = AdvArgPop(ctx);
  int32_t& active = Active(ctx);
  int32_t former = active;
  // Zero gives the active slot again without wiping it, the one way here to get an operand and
  // keep the text.
  if (n == 0) {
    AdvSetResult(ctx, int32_t(kStringVarFlag | uint32_t(active)));
    CommandTrace("string %d : prevno=%d => actno=%d", n, former, 0);
    return 1;
  }
  // The sum is made in 64 bits so a large n cannot overflow, and the count is added because %
  // keeps the sign: active 2 and n -5 give -3, then 13. Unlike String, the slot handed out stays
  // the active one.
  active = int32_t((int64_t(active) + n) % kStringVariableCount + kStringVariableCount) % kStringVariableCount;
  AdvSetResult(ctx, HandOut(ctx, active));
  CommandTrace("string %d : prevno=%d => actno=%d", n, former, active);
  return 1;
}

int GetActiveStringAddNo(GameContext* ctx) {
  AdvSetResult(ctx, Active(ctx));
  CommandTrace("get_active_string_add_no => %d", Active(ctx));
  return 1;
}

int IsStringOperand(GameContext* ctx) {
  // Only the flag is tested; the slot number in the operand may still be out of range.
  AdvSetResult(ctx, (U(AdvArgPop(ctx)) & kStringVarFlag) ? 1 : 0);
  return 1;
}

// A bounded copy of count bytes (-1: the text and its terminator): a shorter
// text is padded with zeros up to count; a longer one leaves the slot's bytes
// after count as they were.
void BoundedCopy(char* slot, const std::string& text, int32_t count) {
  if (count < -1) return;
  // With -1 the terminator is part of the count, so the zero fill below writes it.
  size_t n = count == -1 ? text.size() + 1 : size_t(count);
  // A count that would take the slot's last byte is held to kSlotText, and the terminator is set
  // by hand since the fill no longer reaches it.
  if (n > kSlotText) {
    n = kSlotText;
    slot[kSlotText] = 0;
  }
  size_t copied = std::min(text.size(), n);
  // A cut inside a two-byte character moves back to its start: count 3 on two such characters
  // copies 2 bytes, and the fill zeroes the third.
  if (copied < text.size()) copied = size_t(UtilCharacterCut(text.data(), int(text.size()), int(copied)));
  std::memcpy(slot, text.data(), copied);
  // Nothing is written when the text fills the count: "abcd" with count 2 over "wxyz" leaves
  // "abyz".
  if (copied < n) std::memset(slot + copied, 0, n - copied);
}

// A source read as text, or as a file name by the commands ending in "f".
template <bool kFileName>
std::string Source(GameContext* ctx) {
  // Each call pops one operand, so the order of the calls is the order of the operands.
  uint32_t v = U(AdvArgPop(ctx));
  return kFileName ? CommandFileName(ctx, v) : CommandText(ctx, v);
}

// The names are arrays because a string literal cannot be a template argument.
constexpr char kStrcpy[] = "strcpy";
constexpr char kStrcpyf[] = "strcpyf";
constexpr char kStrcat[] = "strcat";
constexpr char kStrcatf[] = "strcatf";

template <bool kFileName, const char* kName>
int Copy(GameContext* ctx) {
  uint32_t dest = U(AdvArgPop(ctx));
  std::string text = Source<kFileName>(ctx);
  // Popped before the slot is looked up, so a bad destination still uses up the three operands.
  int32_t count = AdvArgPop(ctx);
  if (char* slot = CommandStringSlot(ctx, kName, dest)) BoundedCopy(slot, text, count);
  return 1;
}

template <bool kFileName, const char* kName>
int Append(GameContext* ctx) {
  uint32_t dest = U(AdvArgPop(ctx));
  std::string text = Source<kFileName>(ctx);
  // The joined text is built apart from the slot, so appending a slot to itself works.
  if (char* slot = CommandStringSlot(ctx, kName, dest)) CommandStringStore(slot, std::string(CommandStringOf(slot)) + text);
  return 1;
}

// Appends one byte as it is (scripts build two-byte characters byte by
// byte); a full slot takes nothing.
int CatStrChar(GameContext* ctx) {
  uint32_t dest = U(AdvArgPop(ctx));
  int32_t code = AdvArgPop(ctx);
  char* slot = CommandStringSlot(ctx, "cat_str_char", dest);
  if (!slot) {
    AdvSetResult(ctx, -1);
    return 1;
  }
  size_t length = CommandStringOf(slot).size();
  if (length < kSlotText) {
    // No character check is made here: after the first half of a two-byte character the slot ends
    // in a lone lead byte until the next call adds the second.
    slot[length] = char(code);
    slot[length + 1] = 0;
  }
  // A full slot also answers 0; -1 means only that the destination is no string variable.
  AdvSetResult(ctx, 0);
  return 1;
}

int Substr(GameContext* ctx) {
  uint32_t dest = U(AdvArgPop(ctx));
  std::string text = CommandText(ctx, U(AdvArgPop(ctx)));
  int32_t start = AdvArgPop(ctx);
  int32_t length = AdvArgPop(ctx);
  char* slot = CommandStringSlot(ctx, "substr", dest);
  // A start equal to the text's size is allowed and stores an empty text; one beyond it leaves the
  // slot unchanged.
  if (!slot || start < 0 || size_t(start) > text.size() || length < -1) return 1;
  size_t take = length == -1 ? std::string::npos : size_t(length);
  // "abcdef" with start 2 and length 3 gives "cde"; a length past the end takes what is there.
  CommandStringStore(slot, text.substr(size_t(start), take));
  return 1;
}

int StrReplace(GameContext* ctx) {
  uint32_t dest = U(AdvArgPop(ctx));
  std::string search = CommandFileName(ctx, U(AdvArgPop(ctx)));
  std::string replacement = CommandFileName(ctx, U(AdvArgPop(ctx)));
  char* slot = CommandStringSlot(ctx, "strreplace", dest);
  if (!slot) return 1;
  std::string text(CommandStringOf(slot));
  // Only the first hit is replaced. An empty search text is found at 0.
  size_t at = text.find(search);
  if (at == std::string::npos) return 1;
  // The replacement is laid over the text from the hit on, covering as many bytes as it has
  // itself: in "abcd", "XY" for "b" gives "aXYd". At the end of the text it may make the text
  // longer.
  text.replace(at, std::min(replacement.size(), text.size() - at), replacement);
  CommandStringStore(slot, text);
  return 1;
}

int StrSlim(GameContext* ctx) {
  char* slot = CommandStringSlot(ctx, "strslim", U(AdvArgPop(ctx)));
  if (!slot) {
    AdvSetResult(ctx, 0);
    return 1;
  }
  const std::string before(CommandStringOf(slot));
  std::string after;
  for (size_t i = 0; i < before.size();) {
    // A '<' without a later '>' is kept as text: "a<b>c<d" becomes "ac<d". Neither sign can be the
    // second byte of a Shift-JIS character, so the search by bytes cannot hit half of one.
    size_t close = before[i] == '<' ? before.find('>', i) : std::string::npos;
    if (close != std::string::npos) {
      i = close + 1;
    } else {
      after += before[i++];
    }
  }
  CommandStringStore(slot, after);
  CommandTrace("strslim [%s][%s]", before.c_str(), after.c_str());
  AdvSetResult(ctx, 1);
  return 1;
}

// The size of the character at text[i] as strcut counts them: a two-byte
// character, "%%", a glyph token ("%" and up to 6 digits), CR LF, or a byte.
size_t CharacterSize(std::string_view t, size_t i) {
  uint8_t c = uint8_t(t[i]);
  // A lead byte at the very end counts as 1, so a walk over the text stops exactly at its size.
  if (c >= 0x80) return i + 1 < t.size() ? 2 : 1;
  if (c == '\r') return i + 1 < t.size() && t[i + 1] == '\n' ? 2 : 1;
  if (c != '%') return 1;
  if (i + 1 < t.size() && t[i + 1] == '%') return 2;
  // n starts at 1 for the "%" itself: "%1234567" gives 7, and the last digit is a character of its
  // own. No path returns 0, which StrCut's loop relies on to move on.
  size_t n = 1;
  while (n <= 6 && i + n < t.size() && t[i + n] >= '0' && t[i + n] <= '9') ++n;
  return n;
}

int StrCut(GameContext* ctx) {
  uint32_t var = U(AdvArgPop(ctx));
  int32_t n = AdvArgPop(ctx);
  char* slot = CommandStringSlot(ctx, "strcut", var);
  if (!slot) {
    AdvSetResult(ctx, 0);
    return 1;
  }
  const std::string_view text = CommandStringOf(slot);
  // Copied for the trace, since the cut below changes the bytes the view looks at.
  const std::string before(text);
  int32_t count = 0;
  size_t cut = text.size();
  // Walks the whole text even past the cut, because the result is the full count: "a%12b" with n 1
  // is cut to "a" and answers 3.
  for (size_t i = 0; i < text.size(); i += CharacterSize(text, i))
    if (count++ == n && n >= 0) cut = i;
  // A negative n only counts; n 0 empties the text.
  if (count > n && n >= 0) slot[cut] = 0;
  CommandTrace("strcut [%s][%d]", before.c_str(), n);
  AdvSetResult(ctx, count);
  return 1;
}

int Wsprint(GameContext* ctx) {
  uint32_t dest = U(AdvArgPop(ctx));
  const std::string format = CommandText(ctx, U(AdvArgPop(ctx)), kWorkBuffer);
  int32_t values[8];
  // Eight values are popped however few the format uses, so scripts must pass eight.
  for (int32_t& v : values) v = AdvArgPop(ctx);
  // Values stay plain numbers until the format asks for one as a text or file name; only then is
  // it read as an operand.
  ScriptFormatSource source{values, 8, [ctx](int32_t v) { return CommandText(ctx, U(v), kWorkBuffer); },
                            [ctx](int32_t v) { return CommandFileName(ctx, U(v)); }};
  // The result may be longer than a slot here; storing it cuts it to size.
  const std::string out = ScriptFormat(format, source, kWorkBuffer - 1);
  if (char* slot = CommandStringSlot(ctx, "wsprint", dest)) CommandStringStore(slot, out);
  return 1;
}

int Strlen(GameContext* ctx) {
  uint32_t operand = U(AdvArgPop(ctx));
  std::string text = CommandText(ctx, operand);
  // Bytes, not characters: a two-byte character counts 2.
  AdvSetResult(ctx, int32_t(text.size()));
  CommandTrace("[%d]strlen %s", int32_t(text.size()), text.c_str());
  return 1;
}

int Strlenf(GameContext* ctx) {
  std::string text = CommandFileName(ctx, U(AdvArgPop(ctx)));
  AdvSetResult(ctx, int32_t(text.size()));
  CommandTrace("[%d]strlenf %s", int32_t(text.size()), text.c_str());
  return 1;
}

int Strgetcf(GameContext* ctx) {
  std::string name = CommandFileName(ctx, U(AdvArgPop(ctx)));
  int32_t position = AdvArgPop(ctx);
  int32_t length = AdvArgPop(ctx);
  // The name lies in a 4096-byte work buffer, zeros after it; a piece outside
  // the buffer reads nothing and gives 0.
  auto byteAt = [&](int64_t i) { return size_t(i) < name.size() ? name[size_t(i)] : '\0'; };
  int32_t result = 0;
  // Summed in 64 bits so that a large position and length cannot wrap round past the limit test.
  const int64_t end = int64_t(position) + (length == 0 ? 1 : length);
  if (position >= 0 && length >= 0 && end <= kWorkBuffer) {
    if (length == 0) {
      // Length 0 reads one byte, signed: 0x82 gives -126.
      result = int8_t(byteAt(position));
    } else {
      uint32_t value = 0;
      bool digits = true;
      // "EV012" at position 2 with length 3 gives 12. One byte that is no digit makes the result
      // 0, and so does a piece that runs past the end of the name.
      for (int64_t i = position; i < end && digits; ++i) {
        char c = byteAt(i);
        digits = c >= '0' && c <= '9';
        // Unsigned, so that a long run of digits wraps instead of overflowing a signed number.
        value = value * 10 + uint32_t(c - '0');
      }
      result = digits ? int32_t(value) : 0;
    }
  }
  AdvSetResult(ctx, result);
  CommandTrace("[%d]strgetcf %s, %d, %d", result, name.c_str(), position, length);
  return 1;
}

int GetStrChar(GameContext* ctx) {
  std::string text = CommandText(ctx, U(AdvArgPop(ctx)), kStringPositionLimit + 5);
  int32_t position = AdvArgPop(ctx);
  // Positions from the end of the text up to the limit give 0; only those outside the limit give
  // -1 and a return of 0.
  if (position < 0 || position >= kStringPositionLimit) {
    Kuv().KuvDebugPrintf(0, "", "get_str_char : string position error");
    AdvSetResult(ctx, -1);
    return 0;
  }
  AdvSetResult(ctx, size_t(position) < text.size() ? int8_t(text[size_t(position)]) : 0);
  return 1;
}

int GetChar(GameContext* ctx) {
  uint32_t var = U(AdvArgPop(ctx));
  int32_t position = AdvArgPop(ctx);
  // The third operand is not used, but it has to leave the stack.
  AdvArgPop(ctx);
  char* slot = CommandStringSlot(ctx, "get_char", var);
  if (!slot) return 1;
  const std::string_view text = CommandStringOf(slot);
  // The position just behind the text is allowed and reads as 0. Beyond it, as with a bad slot,
  // the result is left as it was.
  if (position < 0 || size_t(position) > text.size()) {
    Kuv().KuvDebugPrintf(0, "", SJ("get_char : 文字の位置指定がオーバーしています。[%d/%d]").c_str(), position,
                         int32_t(text.size()));
    return 1;
  }
  AdvSetResult(ctx, size_t(position) < text.size() ? int8_t(text[size_t(position)]) : 0);
  return 1;
}

int StrIndexOf(GameContext* ctx) {
  uint32_t operand = U(AdvArgPop(ctx));
  uint32_t searchOperand = U(AdvArgPop(ctx));
  int32_t start = AdvArgPop(ctx);
  int32_t length = AdvArgPop(ctx);
  // Every refusal goes through here: a message, the result -1 and a return of 0, whereas a text
  // merely not found gives -1 and returns 1.
  auto fail = [ctx](const char* message, int32_t value = 0) {
    Kuv().KuvDebugPrintf(0, "", message, value);
    AdvSetResult(ctx, -1);
    return 0;
  };
  // Masking off the top four bits leaves the slot number, which is checked before the text is
  // read.
  if (IsStringVarOperand(operand) && (operand & ~0xF0000000u) >= uint32_t(kStringVariableCount))
    return fail("error str_indexof(), stringno=%d overflow", int32_t(operand & ~0xF0000000u));
  const std::string text = CommandText(ctx, operand, kWorkBuffer);
  if (start < 0) return fail("error str_indexof(), index < 0");
  // Length -1 means up to the end. A start beyond the end then makes the piece negative and is
  // refused by the next test.
  int64_t piece = length == -1 ? int64_t(text.size()) - start : length;
  if (piece < 0) return fail("error str_indexof(), length < 0");
  if (int64_t(start) + piece > int64_t(text.size())) return fail("error str_indexof(), index over");
  const std::string search = CommandText(ctx, searchOperand, kSearchBuffer);
  // A hit must lie wholly inside the piece, and its place is given in the whole text: "bc" in
  // "abcabc" from 2 with length 4 is found at 2 of "cabc", so the result is 4.
  size_t at = std::string_view(text).substr(size_t(start), size_t(piece)).find(search);
  AdvSetResult(ctx, at == std::string::npos ? -1 : start + int32_t(at));
  return 1;
}

// Two operands lower-cased (A-Z, byte by byte) and compared.
template <bool kFileNames>
int CompareNocase(GameContext* ctx) {
  // The first operand is the text searched and the second the one looked for; an empty second one
  // counts as contained.
  std::string a = Source<kFileNames>(ctx);
  std::string b = Source<kFileNames>(ctx);
  UtilLowerCase(a.data());
  UtilLowerCase(b.data());
  // file_string_find: 1 when a contains b; strcmp_nocase: 0 when equal.
  AdvSetResult(ctx, kFileNames ? (a.find(b) != std::string::npos ? 1 : 0) : (a == b ? 0 : 1));
  return 1;
}

}  // namespace

void RegisterUtilityStringCommands(CommandTable& table) {
  table.Set(CMD_string, String);
  table.Set(CMD_string_select, StringSelect);
  table.Set(CMD_get_active_string_add_no, GetActiveStringAddNo);
  table.Set(CMD_is_string_operand, IsStringOperand);
  table.Set(CMD_strcpy, Copy<false, kStrcpy>);
  table.Set(CMD_strcpyf, Copy<true, kStrcpyf>);
  table.Set(CMD_strcat, Append<false, kStrcat>);
  table.Set(CMD_strcatf, Append<true, kStrcatf>);
  table.Set(CMD_cat_str_char, CatStrChar);
  table.Set(CMD_substr, Substr);
  table.Set(CMD_strreplace, StrReplace);
  table.Set(CMD_strslim, StrSlim);
  table.Set(CMD_strcut, StrCut);
  table.Set(CMD_wsprint, Wsprint);
  table.Set(CMD_strlen, Strlen);
  table.Set(CMD_strlenf, Strlenf);
  table.Set(CMD_strgetcf, Strgetcf);
  table.Set(CMD_get_str_char, GetStrChar);
  table.Set(CMD_get_char, GetChar);
  table.Set(CMD_str_indexof, StrIndexOf);
  // The flag picks both how the operands are read and what the result means, so the two commands
  // give opposite values for equal texts.
  table.Set(CMD_file_string_find, CompareNocase<true>);
  table.Set(CMD_strcmp_nocase, CompareNocase<false>);
}
