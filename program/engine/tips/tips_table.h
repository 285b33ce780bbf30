// The scenario's glossary: a comma-separated table of word, reading and two
// texts per record, two access flags per record kept in a file of their own,
// and sorts by reading. Module state for the whole run, not saved.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TipsCsvRecord {
  int32_t number = 0;
  std::string word;
  std::string reading;
  std::string text3;
  std::string text4;
  int32_t kanaRow = 0;
  int8_t flagA = 0;
  int8_t flagB = 0;
};

// Index values of this size or more in a list are group separators.
constexpr int32_t kTipsListSeparator = 10000;
constexpr int32_t kTipsListMax = 4096;

// Reads one field at *position into token; true while the position is still
// inside the data. Fields end at a comma, a CR or the end; quotes are
// dropped, "//" comments skipped, and spaces dropped until a quote or a
// two-byte character has been seen.
bool AdvTipsCsvReadField(const char* data, size_t* position, size_t size, std::string* token);

// Records of four fields each; a last group of fewer fields is dropped.
std::vector<TipsCsvRecord> AdvTipsCsvParse(const char* data, size_t size);

// The syllabary row 0-9 of a reading's first character, -1 for none.
int32_t AdvTipsKanaRow(const std::string& reading);

// Shift-JIS order: two-byte characters by their 16-bit value, one-byte
// characters by their byte, a prefix before the longer text.
bool AdvTipsReadingLess(const std::string& a, const std::string& b);

// Flags of the access file, record i at bytes 2i and 2i+1 (as '0' + flag);
// records beyond the data keep their flags.
void AdvTipsAccessApply(std::vector<TipsCsvRecord>* records, const std::string& bytes);
std::string AdvTipsAccessBytes(const std::vector<TipsCsvRecord>& records);

struct TipsTable {
  std::vector<TipsCsvRecord> records;
  int32_t count = 0;
  std::string accessPath;

  // Exchange sort by reading over all ordered pairs.
  void Sort();
  // Sorts groups of a list of record indices (separators, -1 ends it) by the
  // readings of the records they name.
  void ListSort(int32_t* list);
  // Sorts list[start..end]; an index that names no record stops it with a
  // trace.
  void ListSortRange(int32_t* list, int32_t start, int32_t end);
};

TipsTable& AdvTipsTable();
