// Number rows: each sprite of a row shows one cell of a digit strip whose
// cells are 0-9 the digits, 10 plus, 11 minus, 12 and 13 two symbols.
// Element 0 is the rightmost digit.
#include <cstdint>

#include "host/error.h"
#include "kuv/include/kuv.h"

namespace {

enum : int { kPlusCell = 10, kMinusCell = 11, kSymbolCell = 12, kSecondSymbolCell = 13 };
enum : int { kFlagSign = 1, kFlagFixed = 2, kFlagSymbol = 4, kFlagSecondSymbol = 8 };

// |value| without the overflow of INT_MIN.
uint32_t Magnitude(int value) {
  return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

int Digits(uint32_t v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// Calls fn(i, sprite) for every element of the row; a null element sets
// the last error and is skipped.
template <typename Fn>
void ForEach(const KuvHandle* row, int count, Fn fn) {
  for (int i = 0; i < count; ++i) {
    if (!row[i]) {
      host::SetLastError(host::kErrorInvalidHandle);
      continue;
    }
    fn(i, row[i]);
  }
}

void HideAll(const KuvHandle* row, int count) {
  ForEach(row, count, [](int, KuvHandle s) { KuvSpriteViewCtrl(s, 0); });
}

// Shows sprite i at a cell column; the result of the cell change, or 0 for
// a null element.
int ShowCell(const KuvHandle* row, int i, int column) {
  int result = 0;
  ForEach(row + i, 1, [&](int, KuvHandle s) {
    KuvSpriteViewCtrl(s, 1);
    result = KuvSpriteRectSetPos(s, column, 0);
  });
  return result;
}

}  // namespace

extern "C" int KuvNumberCreate(KuvHandle list, const char* name, KuvHandle* out, int count, int priority) {
  if (!out) return 0;
  int loaded = 1;
  for (int i = 0; i < count; ++i) {
    out[i] = KuvSpriteLoad(list, name, priority);
    if (!out[i]) {
      host::SetLastError(host::kErrorInvalidHandle);
      loaded = 0;
      continue;
    }
    KuvSpriteViewCtrl(out[i], 0);
  }
  return loaded;
}

extern "C" int KuvNumberSetEx(const KuvHandle* row, int x, int y, int spacing, int count) {
  if (!row) return 0;
  // Depth 0 puts each node back at the place of its sprite's own priority.
  ForEach(row, count, [&](int i, KuvHandle s) {
    KuvSpriteSetPos(s, static_cast<float>(x + spacing * (count - 1 - i)), static_cast<float>(y), 0.0f);
  });
  return 1;
}

extern "C" int KuvNumberSet(const KuvHandle* row, int x, int y, int count) {
  if (!row) return 0;
  SpriteInfo info{};
  int spacing = 0;
  if (count > 0) ForEach(row, 1, [&](int, KuvHandle s) { spacing = KuvSpriteGetInfo(s, &info) ? info.cellWidth : 0; });
  return KuvNumberSetEx(row, x, y, spacing, count);
}

extern "C" int KuvNumberDraw(const KuvHandle* row, int value, int count, int flags) {
  if (!row || count <= 0) return 0;
  HideAll(row, count);
  uint32_t v = Magnitude(value);
  int shown = (flags & kFlagFixed) ? count : Digits(v) + (flags & kFlagSign);
  // Never more sprites than the row has: the lowest digits, with the sign
  // or symbol in the last of them.
  if (shown > count) shown = count;
  int result = 0;
  for (int i = 0; i < shown; ++i) {
    int cell = static_cast<int>(v % 10);
    v /= 10;
    if (i == shown - 1) {
      if (flags & kFlagSign)
        cell = value >= 0 ? kPlusCell : kMinusCell;
      else if (flags & kFlagSymbol)
        cell = kSymbolCell;
      else if (flags & kFlagSecondSymbol)
        cell = kSecondSymbolCell;
    }
    result = ShowCell(row, i, cell);
  }
  return result;
}

extern "C" int KuvSameNumberDraw(const KuvHandle* row, int count, int digit) {
  if (!row || count <= 0) return 0;
  HideAll(row, count);
  int result = 0;
  for (int i = 0; i < count; ++i) result = ShowCell(row, i, digit);
  return result;
}

extern "C" int KuvNumberDrawCtrl(const KuvHandle* row, int count, int visible) {
  if (!row) return 0;
  ForEach(row, count, [&](int, KuvHandle s) { KuvSpriteViewCtrl(s, visible); });
  return 1;
}

extern "C" int KuvNumberAlphaType(const KuvHandle* row, int count, uint32_t colour) {
  if (!row) return 0;
  ForEach(row, count, [&](int, KuvHandle s) { KuvSpriteSetColor(s, colour); });
  return 1;
}

extern "C" int KuvNumberGetPlace(int value) { return Digits(Magnitude(value)); }
