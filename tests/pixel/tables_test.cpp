// The blur kernels and the sine tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "pixel/tables.h"

namespace pixel {
namespace {

TEST(Tables, KernelRowsSumToPowersOfTwo) {
  for (int k = 0; k < 8; ++k) {
    int sum = 0;
    for (int j = 0; j < 16; ++j) sum += BlurKernelTable[k][j];
    EXPECT_EQ(sum, 2 << k) << k;
  }
}

TEST(SineTables, Values) {
  const auto& s = SineTable();
  const auto& f = SineTableFixed();
  for (int k = 0; k < 512; ++k) {
    const double exact = std::sin(2 * M_PI * k / 512);
    EXPECT_NEAR(s[k], exact, 0.000002) << k;
    EXPECT_EQ(std::trunc(s[k] * 256.0f), std::trunc(exact * 256)) << k;
    EXPECT_LE(std::abs(f[k] - exact * 65536), 1.0) << k;
  }
  EXPECT_EQ(f[128], 65536);
  EXPECT_EQ(f[384], -65536);
  EXPECT_EQ(f[0], 0);
}

}  // namespace
}  // namespace pixel
