/*
 * Turns a comma-separated Shift-JIS table into tip records and puts them in reading order.
 * AdvTipsCsvParse calls the field reader with one shared position and fills a record from every
 * four fields. Access flags are attached and saved by record position, as two digits each.
 * TipsTable sorts either the records themselves or lists of record indices, with the same
 * comparison. Sorting the records changes what an index refers to, so lists and flag bytes must
 * match the current order.
 */
#include "program/engine/tips/tips_table.h"

#include <cstring>
#include <utility>

#include "host/sjis.h"
#include "program/engine/state/util.h"
#include "program/kuvapi/kuv_api.h"

namespace {

bool At(const char* data, size_t position, size_t size, char c) { return position < size && data[position] == c; }

// Full-width gaps in the tables are 0x8140; five characters make one row.
const std::string& KanaTable(int n) {
  static const std::string tables[6] = {
      SJ("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもや　ゆ　よらりるれろわゐゑを"),
      SJ("　　　　　がぎぐげござじずぜぞだぢづでど　　　　　ばびぶべぼ　　　　　　　　　　　　　　　　　　ん"),
      SJ("ぁぃぅぇぉ　　　　　　　　　　　　　　　　　　　　ぱぴぷぺぽ　　　　　ゃ　ゅ　ょ　　　　　ゎ　　ん"),
      SJ("アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤ　ユ　ヨラリルレロワヰヱヲ"),
      SJ("　　ヴ　　ガギグゲゴザジズゼゾダヂヅデド　　　　　バビブベボ　　　　　　　　　　　　　　　　　　ン"),
      SJ("ァィゥェォ　　　　　　　　　　　　　　　　　　　　パピプペポ　　　　　ャ　ュ　ョ　　　　　ヮ　　ン"),
  };
  return tables[n];
}

// The character at *i as its value; *i moves past it.
uint32_t NextCharacter(const std::string& s, size_t* i) {
  // A lead byte at the very end has no partner and counts as if followed by 0, so the read stays
  // inside the string.
  uint8_t c = uint8_t(s[*i]);
  ++*i;
  if (!UtilLeadByteIs(c)) return c;
  uint32_t trail = *i < s.size() ? uint8_t(s[(*i)++]) : 0;
  return uint32_t(c) << 8 | trail;
}

}  // namespace

// Reads one field and moves the position past its separator; true means that bytes remain. A
// carriage return ends the field, while a line feed alone inside it is kept as text. Quotes are
// dropped and do not protect a comma.
bool AdvTipsCsvReadField(const char* data, size_t* position, size_t size, std::string* token) {
  size_t& p = *position;
  token->clear();
  bool started = false;
  if (At(data, p, size, ',')) {
    ++p;
  } else {
    while (p < size && data[p] != '\r') {
      const uint8_t c = uint8_t(data[p]);
      // Two slashes begin a comment even in the middle of a field. What was collected stays and
      // the field goes on after the line: "ab//x\r\ncd," gives "abcd". One blank line after the
      // comment is skipped too.
      if (c == '/' && At(data, p + 1, size, '/')) {
        while (p < size && data[p] != '\n') ++p;
        if (p < size) ++p;
        if (At(data, p, size, '\r')) ++p;
        if (At(data, p, size, '\n')) ++p;
        // The next byte is read by the rules above, so that a two-byte
        // character after a comment line stays whole.
        continue;
      } else if (c >= 0x80) {
        token->push_back(char(c));
        if (p + 1 < size) token->push_back(data[p + 1]);
        p += p + 1 < size ? 2 : 1;
        started = true;
      } else if (c == '"') {
        ++p;
        // From an opening quote on, spaces belong to the text; those before it are dropped.
        started = true;
      } else if ((c == ' ' || c == 0x08) && !started) {
        ++p;
      } else {
        token->push_back(char(c));
        ++p;
      }
      if (At(data, p, size, ',')) break;
    }
  }
  // A comma directly before a line end is consumed together with it, so "d,\r\n" adds no empty
  // field.
  if (At(data, p, size, ',')) ++p;
  if (At(data, p, size, '\r')) ++p;
  if (At(data, p, size, '\n')) ++p;
  return p < size;
}

std::vector<TipsCsvRecord> AdvTipsCsvParse(const char* data, size_t size) {
  std::vector<TipsCsvRecord> records;
  TipsCsvRecord record;
  std::string* fields[4] = {&record.word, &record.reading, &record.text3, &record.text4};
  size_t position = 0;
  for (size_t k = 0;; ++k) {
    const bool more = AdvTipsCsvReadField(data, &position, size, fields[k % 4]);
    // Fields are counted, not lines: ten fields give two records and the last two are discarded.
    // The push comes before the end test, so a record completed by the final byte is kept. The
    // number is the place in the file and travels with the record when it is sorted.
    if (k % 4 == 3) {
      record.number = int32_t(records.size());
      records.push_back(record);
    }
    if (!more) break;
  }
  return records;
}

// A row is five 2-byte characters, so the byte offset divided by 10 is the row. か lies at offset
// 10 of the first table and が at offset 10 of the second, so both give 1. An empty reading gives
// -1.
int32_t AdvTipsKanaRow(const std::string& reading) {
  char key[2] = {reading.empty() ? '\0' : reading[0], reading.size() < 2 ? '\0' : reading[1]};
  for (int n = 0; n < 6; ++n) {
    const std::string& table = KanaTable(n);
    for (size_t at = 0; at + 2 <= table.size(); ++at)
      if (table[at] == key[0] && table[at + 1] == key[1]) return int32_t(at / 10);
  }
  return -1;
}

// Compares character codes, not dictionary order. A reading that is a prefix of the other comes
// first, and equal readings give false.
bool AdvTipsReadingLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    uint32_t x = NextCharacter(a, &i), y = NextCharacter(b, &j);
    if (x != y) return x < y;
  }
  return i >= a.size() && j < b.size();
}

void AdvTipsAccessApply(std::vector<TipsCsvRecord>* records, const std::string& bytes) {
  // Stops at the first incomplete pair: three bytes set the flags of one record, and later records
  // keep theirs.
  for (size_t i = 0; i < records->size() && 2 * i + 1 < bytes.size(); ++i) {
    (*records)[i].flagA = int8_t(uint8_t(bytes[2 * i]) - 0x30);
    (*records)[i].flagB = int8_t(uint8_t(bytes[2 * i + 1]) - 0x30);
  }
}

std::string AdvTipsAccessBytes(const std::vector<TipsCsvRecord>& records) {
  std::string bytes;
  for (const TipsCsvRecord& r : records) {
    bytes.push_back(char(uint8_t(0x30 + r.flagA)));
    bytes.push_back(char(uint8_t(0x30 + r.flagB)));
  }
  return bytes;
}

// An exchange sort whose inner loop covers the whole range. Pass 0 brings the largest reading to
// the front, and each later pass inserts one more: c, a, b becomes a, c, b and then a, b, c. The
// direction of the comparison must not be turned, and records must hold at least count entries.
void TipsTable::Sort() {
  for (int32_t i = 0; i < count; ++i)
    for (int32_t j = 0; j < count; ++j)
      if (j != i && AdvTipsReadingLess(records[size_t(i)].reading, records[size_t(j)].reading))
        std::swap(records[size_t(i)], records[size_t(j)]);
}

// Both ends are inclusive, and a range of fewer than two entries is left alone. The entries are
// record indices, and those are swapped, not the records. An entry that names no record stops the
// sort, keeping the swaps already made.
void TipsTable::ListSortRange(int32_t* list, int32_t start, int32_t end) {
  if (start < 0 || start >= kTipsListMax || end <= 0 || end >= kTipsListMax || end <= start) return;
  auto names = [this](int32_t v) { return v >= 0 && v < count && v < kTipsListSeparator; };
  for (int32_t i = start; i <= end; ++i)
    for (int32_t j = start; j <= end; ++j) {
      if (j == i) continue;
      if (!names(list[i]) || !names(list[j])) {
        Kuv().KuvDebugPrintf(0, "", "*** ERROR: tipsListSort(%d, %d), [%d]=%d / [%d]=%d", start, end, i, list[i], j,
                             list[j]);
        return;
      }
      if (AdvTipsReadingLess(records[size_t(list[i])].reading, records[size_t(list[j])].reading))
        std::swap(list[i], list[j]);
    }
}

void TipsTable::ListSort(int32_t* list) {
  int32_t previous = -1;
  for (int32_t i = 0;; ++i) {
    // The bounds are tested before list[i] is read, so a list without the closing -1 is not
    // overrun.
    if (i == count || i == kTipsListMax || list[i] == -1) {
      ListSortRange(list, previous + 1, i - 1);
      return;
    }
    // Separators stay in place and each group between two is sorted by itself. With S 4 2 S 7 1 -1
    // and a count above 6, positions 1 to 2 and then 4 to 5 are sorted.
    if (list[i] >= kTipsListSeparator) {
      if (previous >= 0) ListSortRange(list, previous + 1, i - 1);
      previous = i;
    }
  }
}

TipsTable& AdvTipsTable() {
  static TipsTable table;
  return table;
}
