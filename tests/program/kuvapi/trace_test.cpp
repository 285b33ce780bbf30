/*
 * Checks the platform's trace sink: formatted debug and error-log texts are kept by window number
 * with debug mode off, and overlong texts are cut. The sink is shared, so each test clears it
 * first.
 */
#include <gtest/gtest.h>

#include "kuv/include/kuv.h"
#include "kuv/core/debug/trace.h"

namespace {

TEST(TraceSink, LinesReachTheSinkByWindowOutsideDebugMode) {
  kuv::TraceClear();
  ASSERT_EQ(KuvDebugIs(), 0);
  EXPECT_EQ(KuvDebugPrintf(10, "", "sp_set %d, %s", 3, "bg"), 1);
  EXPECT_EQ(KuvDebugPrintf(0, "", "graph error : no = %d", -2), 1);
  EXPECT_EQ(KuvErrorLogPrintf("[%d]memory allocate error DataEntry", 5), 1);
  EXPECT_EQ(kuv::TraceLines(10), std::vector<std::string>{"sp_set 3, bg"});
  EXPECT_EQ(kuv::TraceLines(0), std::vector<std::string>{"graph error : no = -2"});
  EXPECT_EQ(kuv::TraceLines(kuv::kErrorLogWindow), std::vector<std::string>{"[5]memory allocate error DataEntry"});
  EXPECT_TRUE(kuv::TraceLines(11).empty());
}

TEST(TraceSink, LongTextsAreCutAtTheFormatBuffer) {
  kuv::TraceClear();
  std::string big(5000, 'a');
  KuvDebugPrintf(10, "", "%s", big.c_str());
  KuvErrorLogPrintf("%s", big.c_str());
  // Of the 5000 letters 2047 are left by KuvDebugPrintf and 1042 by KuvErrorLogPrintf: each path
  // has its own limit.
  EXPECT_EQ(kuv::TraceLines(10).at(0).size(), 2047u);
  EXPECT_EQ(kuv::TraceLines(kuv::kErrorLogWindow).at(0).size(), 1042u);
}

}  // namespace
