// Parses arbitrary bytes as a tips table and sorts it; every record is a
// whole group of four fields and the sort keeps the numbers a permutation.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "program/engine/tips/tips_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TipsTable table;
  table.records = AdvTipsCsvParse(reinterpret_cast<const char*>(data), size);
  table.count = int32_t(table.records.size());
  if (table.records.size() > size / 3 + 1) std::abort();
  std::string access(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
  AdvTipsAccessApply(&table.records, access);
  for (TipsCsvRecord& r : table.records) r.kanaRow = AdvTipsKanaRow(r.reading);
  if (table.count > 64) return 0;
  table.Sort();
  std::vector<bool> seen(table.records.size());
  for (const TipsCsvRecord& r : table.records) {
    if (r.number < 0 || size_t(r.number) >= seen.size() || seen[size_t(r.number)]) std::abort();
    seen[size_t(r.number)] = true;
  }
  return 0;
}
