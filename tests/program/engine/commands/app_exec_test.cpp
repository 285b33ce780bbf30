// app_exec hands the name to the desktop's opener as one argument, from the
// program folder, and never through a shell.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <thread>

#include "host/path.h"
#include "tests/program/engine/commands/command_fixture.h"

namespace {

// Puts a stand-in opener first on PATH for the test's life; it writes its
// folder, its argument count and each argument on a line of the record.
struct OpenerOnPath {
  TempFolder bin;
  std::string record = bin.path() + "/record";
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  explicit OpenerOnPath(bool present = true) {
    if (present) {
      const std::string script = bin.path() + "/xdg-open";
      std::ofstream(script) << "#!/bin/sh\n{ pwd; echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"" << record
                            << ".part\"\nmv \"" << record << ".part\" \"" << record << "\"\n";
      chmod(script.c_str(), 0755);
    }
    setenv("PATH", (bin.path() + (present ? ":" + oldPath : "")).c_str(), 1);
  }
  ~OpenerOnPath() { setenv("PATH", oldPath.c_str(), 1); }
  std::string Wait() const {
    for (int i = 0; i < 500; ++i) {
      std::ifstream f(record);
      if (f) {
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(no record)";
  }
};

TEST(AppExec, ANameWithSpacesQuotesAndSemicolonsArrivesAsOneArgument) {
  const std::string folder = host::ProgramFolder();
  for (bool url : {false, true}) {
    SCOPED_TRACE(url);
    CommandScript t("app_exec $s0\nwait_yield\n");
    OpenerOnPath opener;
    const std::string name = std::string(url ? "http://x.invalid/" : "") + "a b'c\"d;$(touch " + opener.bin.path() + "/pwned)";
    t.SetString(0, name);
    t.Frame();
    // A file name is resolved in the program folder; a URL goes as it is.
    EXPECT_EQ(opener.Wait(), folder + "\n1\n" + (url ? "" : folder + "/") + name + "\n");
    EXPECT_FALSE(std::filesystem::exists(opener.bin.path() + "/pwned"));
    EXPECT_TRUE(t.Traced(10, "app_exec  " + name));
  }
}

TEST(AppExec, WithoutAnOpenerItTracesAndDoesNothing) {
  CommandScript t("app_exec \"manual.html\"\nwait_yield\n");
  OpenerOnPath none(false);
  t.Frame();
  EXPECT_TRUE(t.Traced(0, "app_exec : xdg-open not found"));
}

}  // namespace
