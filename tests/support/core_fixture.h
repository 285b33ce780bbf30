// A headless system for the core's tests: KuvInit with defaults, message
// boxes captured, every seam and subsystem entry put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "kuv/include/kuv.h"
#include "host/msgbox.h"
#include "kuv/core/subsystems.h"
#include "kuv/core/test_seams.h"

struct CapturedBox {
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  uint32_t style;
};

class CoreTest : public ::testing::Test {
 public:
  std::vector<CapturedBox> Boxes();

 protected:
  void SetUp() override;
  void TearDown() override;

  // Defaults with a start callback that does nothing.
  StartupParams Defaults();
  // KuvInit with Defaults() (or p); asserts success.
  void Start(StartupParams* p = nullptr);

  void AnswerBoxesWith(int answer) { answer_ = answer; }

 private:
  std::mutex mutex_;
  std::vector<CapturedBox> boxes_;
  int answer_ = 0;  // 0: the default button
};
