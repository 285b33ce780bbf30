// A headless system in debug mode whose base folder (report folder and
// setting.ini) is a temporary folder of the test's own.
#pragma once
#include <SDL.h>

#include <string>
#include <vector>

#include "kuv/debug/model.h"
#include "tests/support/core_fixture.h"
#include "tests/support/sdl_events.h"
#include "tests/support/temp_folder.h"

class DebugTest : public CoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  StartupParams DebugDefaults();
  void StartDebug();
  // The ends of the platform a real run goes through: the end sequence's
  // close of the debug windows, then KuvUninit.
  void End();

  std::string File(const std::string& name) const { return folder_ / name; }
  std::string ReportFile(const std::string& name) const { return folder_ / ("_KUV_DEBUG_REPORT_/" + name); }
  static std::string ReadAll(const std::string& path);
  // Rows of a list window as the model holds them.
  static std::vector<kuv::debug::Row> Rows(int id);
  static bool Visible(int id);
  // One UI-thread step of the debug views at the test clock.
  static void Tick();

  TempFolder folder_{"kuv_debug"};
};

