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
  return {w->rows.begin(), w->rows.end()};
}

bool DebugTest::Visible(int id) {
  kuv::debug::Model& m = kuv::debug::TheModel();
  std::lock_guard<std::mutex> lock(m.mutex);
  kuv::debug::ListWindow* w = kuv::debug::FindWindow(m, id);
  return w && w->visible;
}

void DebugTest::Tick() { kuv::debug::ViewsTick(host::NowMs()); }

SDL_Event Motion(uint32_t window, int x, int y) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = window;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event MouseButton(uint32_t window, bool down, int x, int y, int clicks) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = window;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = static_cast<uint8_t>(clicks);
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Key(uint32_t window, bool down, SDL_Scancode code) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = window;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  return e;
}

SDL_Event Text(uint32_t window, const char* utf8) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_TEXTINPUT;
  e.text.windowID = window;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
  return e;
}
