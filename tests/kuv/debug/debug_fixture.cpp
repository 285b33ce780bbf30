/*
 * Gives a test its own base folder and a test clock that starts at 100000, so the test moves time
 * forward itself. StartDebug relies on SetUp having set the folder, since the report files and
 * setting.ini are looked for there. Rows and Visible lock the model's mutex, so a caller must not
 * hold it already.
 */
#include "tests/kuv/debug/debug_fixture.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "host/clock.h"
#include "kuv/debug/report.h"
#include "kuv/debug/view.h"

void DebugTest::SetUp() {
  CoreTest::SetUp();
  ASSERT_FALSE(folder_.path().empty());
  kuv::debug::test::SetBaseFolder(folder_.path());
  host::SetTestClock(100000);
}

void DebugTest::TearDown() {
  CoreTest::TearDown();
  kuv::debug::test::SetBaseFolder("");
}

StartupParams DebugTest::DebugDefaults() {
  StartupParams p = Defaults();
  p.debug = 1;
  p.flags &= ~8u;  // the software device: no texture memory, no camera, unless a test gives them
  return p;
}

void DebugTest::StartDebug() {
  StartupParams p = DebugDefaults();
  ASSERT_EQ(KuvInit(&p), 1);
}

void DebugTest::End() {
  kuv::TheSubsystems().debugWindowsClose();
  KuvUninit();
}

std::string DebugTest::ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<kuv::debug::Row> DebugTest::Rows(int id) {
  kuv::debug::Model& m = kuv::debug::TheModel();
  std::lock_guard<std::mutex> lock(m.mutex);
  kuv::debug::ListWindow* w = kuv::debug::FindWindow(m, id);
  if (!w) return {};
  // A copy made under the lock; an unknown id gives the same empty result as a window without
  // rows.
  return {w->rows.begin(), w->rows.end()};
}

bool DebugTest::Visible(int id) {
  kuv::debug::Model& m = kuv::debug::TheModel();
  std::lock_guard<std::mutex> lock(m.mutex);
  kuv::debug::ListWindow* w = kuv::debug::FindWindow(m, id);
  return w && w->visible;
}

void DebugTest::Tick() { kuv::debug::ViewsTick(host::NowMs()); }

