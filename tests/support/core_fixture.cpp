/*
 * Brings the core up for each test and returns it to its defaults afterwards. Seams and subsystems
 * are reset at both ends, so a test may replace them freely. Message boxes go to a hook that
 * stores them as UTF-8 under a mutex and answers at once, so none waits for a user.
 */
#include "tests/support/core_fixture.h"

#include "host/clock.h"
#include "host/sjis.h"

namespace {
int StartNothing() { return 1; }
}  // namespace

void CoreTest::SetUp() {
  kuv::test::ResetSeams();
  kuv::TheSubsystems() = kuv::DefaultSubsystems();
  KuvDisableChangeWindowMode(0);
  host::SetMessageBoxHook([this](const host::MessageBoxRequest& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    boxes_.push_back({host::SjisToUtf8(r.text), host::SjisToUtf8(r.caption), r.style});
    return answer_ ? answer_ : host::DefaultAnswer(r.style);
  });
}

void CoreTest::TearDown() {
  // The core shuts down while the hook is still set, so a box raised during shutdown is captured
  // too.
  KuvUninit();
  host::SetMessageBoxHook(nullptr);
  host::ClearTestClock();
  kuv::test::ResetSeams();
  kuv::TheSubsystems() = kuv::DefaultSubsystems();
  KuvDisableChangeWindowMode(0);
}

StartupParams CoreTest::Defaults() {
  StartupParams p;
  KuvDefaultCreate(&p);
  p.startCallback = StartNothing;
  return p;
}

void CoreTest::Start(StartupParams* p) {
  StartupParams d = Defaults();
  ASSERT_EQ(KuvInit(p ? p : &d), 1);
}

std::vector<CapturedBox> CoreTest::Boxes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_;
}
