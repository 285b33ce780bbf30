// Number rows on sprites of a 14-cell digit strip; rows are exactly count
// elements long, so that a write past the end shows under ASan.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/error.h"
#include "kuv/render/render_list.h"
#include "tests/support/render_list_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kCell = 10;
// Cannot clash with a cell column, as those run from 0 to 13.
constexpr int kHidden = -1;
using Cells = std::vector<int>;

class NumberTest : public RenderListTest {
 protected:
  // Each sprite's texture is the whole strip, 140 x 10 pixels, while its own rectangle is one 10 x
  // 10 cell; drawing a digit moves that rectangle along the strip.
  std::vector<KuvHandle> Row(int count, int priority = 100) {
    std::vector<KuvHandle> row;
    for (int i = 0; i < count; ++i) row.push_back(Sprite(14 * kCell, kCell, kCell, kCell, priority));
    return row;
  }
  // What each sprite shows: its cell column, or kHidden.
  static Cells Shown(const std::vector<KuvHandle>& row) {
    Cells out;
    // Visibility is asked first because a hidden sprite still has a rectangle. A left edge of 110
    // is column 11, the minus sign.
    for (KuvHandle s : row) out.push_back(KuvSpriteViewIs(s) ? Rect(s).left / kCell : kHidden);
    return out;
  }
};

// Element 0 is the ones digit. Cells 0 to 9 are digits, 10 is plus and 11 minus; flag 1 adds the
// sign, 2 fills with zeros, and 4 and 8 add cells 12 and 13. A symbol takes the last place when
// the row is full, so -12345 in three sprites shows 5, 4 and the minus. INT_MIN is included
// because its magnitude does not fit an int.
TEST_F(NumberTest, DrawShowsTheDigitsRightToLeftWithinTheRow) {
  struct Case {
    int value, count, flags;
    Cells shown;
  };
  const Case cases[] = {
      {-42, 4, 1, {2, 4, 11, kHidden}},  // sign flag: minus after the digits
      {42, 3, 1, {2, 4, 10}},
      {7, 3, 2, {7, 0, 0}},  // fixed width: leading zeros
      {5, 3, 3, {5, 0, 10}},
      {0, 1, 0, {0}},
      {0, 3, 0, {0, kHidden, kHidden}},
      {123, 3, 4, {3, 2, 12}},  // the symbols take the last shown place
      {123, 3, 8, {3, 2, 13}},
      {12345, 3, 0, {5, 4, 3}},  // more digits than sprites: the lowest ones
      {-12345, 3, 1, {5, 4, 11}},
      {INT_MIN, 11, 1, {8, 4, 6, 3, 8, 4, 7, 4, 1, 2, 11}},
      {INT_MIN, 10, 0, {8, 4, 6, 3, 8, 4, 7, 4, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " count " << c.count << " flags " << c.flags);
    std::vector<KuvHandle> row = Row(c.count);
    KuvNumberDrawCtrl(row.data(), c.count, 1);  // whatever was shown goes first
    EXPECT_EQ(KuvNumberDraw(row.data(), c.value, c.count, c.flags), 1);
    EXPECT_EQ(Shown(row), c.shown);
    // The cases share one list, so each row is released before the next is made.
    KuvSpriteReleaseArray(list_, row.data(), c.count);
  }
}

TEST_F(NumberTest, NullElementsAreSkippedWithInvalidHandle) {
  std::vector<KuvHandle> row = Row(3);
  row[1] = 0;
  host::SetLastError(0);
  KuvNumberDraw(row.data(), 987, 3, 0);
  EXPECT_EQ(host::GetLastError(), host::kErrorInvalidHandle);
  // A null element still uses up its place: the 8 of 987 is lost and the 9 stays on element 2.
  EXPECT_EQ(Shown({row[0], row[2]}), (Cells{7, 9}));
  host::SetLastError(0);
  KuvNumberDrawCtrl(row.data(), 3, 0);
  EXPECT_EQ(host::GetLastError(), host::kErrorInvalidHandle);
  EXPECT_EQ(KuvNumberDraw(nullptr, 1, 3, 0), 0);
}

TEST_F(NumberTest, SameDigitVisibilityAndColourApplyToTheWholeRow) {
  std::vector<KuvHandle> row = Row(3);
  KuvSameNumberDraw(row.data(), 3, 13);
  EXPECT_EQ(Shown(row), (Cells{13, 13, 13}));
  KuvNumberDrawCtrl(row.data(), 3, 0);
  EXPECT_EQ(Shown(row), (Cells{kHidden, kHidden, kHidden}));
  KuvNumberAlphaType(row.data(), 3, 0x80FF0000u);
  for (KuvHandle s : row) {
    SpriteInfo info{};
    KuvSpriteGetInfo(s, &info);
    EXPECT_EQ(info.colour, 0x80FF0000u);
  }
}

// x is the left edge of the whole number, so element i stands at x + (count - 1 - i) * step: 100 +
// 2 * 16 = 132 for the ones digit.
TEST_F(NumberTest, RowsArePlacedFromTheLeftmostDigitAtDepthZero) {
  std::vector<KuvHandle> row = Row(3, 40);
  KuvSpriteSetPos(row[0], 0, 0, 25);  // its node now lies at priority 65
  KuvNumberSetEx(row.data(), 100, 50, 16, 3);
  std::vector<float> xs;
  for (KuvHandle s : row) {
    SpriteInfo info{};
    KuvSpriteGetInfo(s, &info);
    xs.push_back(info.x);
    EXPECT_EQ(info.y, 50.0f);
    EXPECT_EQ(info.z, 0.0f);
  }
  EXPECT_EQ(xs, (std::vector<float>{132, 116, 100}));
  // Setting z to 0 must also move the first sprite's node back from 65 to its own priority of 40.
  for (RenderNode* n = kuv::RenderListFromHandle(list_)->head.next; n; n = n->next) EXPECT_EQ(n->priority, 40);

  // KuvNumberSet spaces by the first sprite's cell width.
  KuvSpriteSetOffsetRect(row[0], 12, kCell);
  KuvNumberSet(row.data(), 0, 0, 3);
  SpriteInfo left{};
  KuvSpriteGetInfo(row[2], &left);
  EXPECT_EQ(left.x, 0.0f);
  KuvSpriteGetInfo(row[0], &left);
  EXPECT_EQ(left.x, 24.0f);
}

TEST_F(NumberTest, CreateLoadsHiddenSpritesAndLeavesNullsForFailedLoads) {
  namespace fs = std::filesystem;
  TempFolder folder("kuv_number");
  ASSERT_FALSE(folder.path().empty());
  const char* tmpl = folder.path().c_str();
  // An uncompressed 32-bit TGA of 140 x 10 pixels.
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = static_cast<char>(140);
  tga[14] = 10;
  tga[16] = 32;
  tga[17] = 8;
  tga.append(140 * 10 * 4, '\x7f');
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before anything loads it.
  std::ofstream(fs::path(tmpl) / "digits.tga", std::ios::binary) << tga;
  ASSERT_EQ(KuvSystemPathSet(tmpl), 1);

  std::vector<KuvHandle> row(2, 0);
  EXPECT_EQ(KuvNumberCreate(list_, "digits.tga", row.data(), 2, 7), 1);
  for (KuvHandle s : row) {
    ASSERT_NE(s, 0u);
    EXPECT_EQ(KuvSpriteViewIs(s), 0);
    EXPECT_EQ(KuvSpriteGetWidth(s), 140);
  }
  // Starting from 99 shows that a failed load writes the nulls itself.
  std::vector<KuvHandle> missing(2, 99);
  host::SetLastError(0);
  EXPECT_EQ(KuvNumberCreate(list_, "none.tga", missing.data(), 2, 7), 0);
  EXPECT_EQ(missing, (std::vector<KuvHandle>{0, 0}));
  EXPECT_EQ(host::GetLastError(), host::kErrorInvalidHandle);
}

TEST_F(NumberTest, PlaceCountsDigitsWithoutTheSign) {
  // Zero still takes one digit, and INT_MIN has ten although negating it would overflow an int.
  const std::pair<int, int> cases[] = {{0, 1}, {9, 1}, {10, 2}, {-42, 2}, {INT_MAX, 10}, {INT_MIN, 10}};
  for (auto [value, digits] : cases) EXPECT_EQ(KuvNumberGetPlace(value), digits) << value;
}

}  // namespace
