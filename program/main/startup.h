// The game program's start-up and end: folder checks, the platform library,
// the version block and System.ini, the save folder, the single instance, the
// start-up record with config.dat and the switches, the script-change check,
// the run, and config.dat written back.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kuv/include/kuv.h"
#include "host/msgbox.h"
#include "program/engine/system/save_folder.h"

// The version block's values, Shift-JIS.
struct VersionInfo {
  std::string companyName;
  std::string productName;
  std::string originalFilename;
  std::string comments;
};

// Everything start-up takes from outside the process, so that tests can run
// it in-process.
struct StartupEnvironment {
  std::vector<std::string> args;  // the command line after the program name
  std::string programFolder;      // native, absolute, no trailing '/'
  std::string programFileName;    // native
  std::map<std::string, std::string> env;  // HOME, XDG_* ...
  VersionInfo version;
  // Answers every message box while start-up runs; empty: real boxes.
  std::function<int(const host::MessageBoxRequest&)> messageBox;
  // Loads the platform library; empty: <programFolder>/dll/libkuv.so.
  std::function<bool()> loadPlatform;
  // Special folders and drive types; null: the host's, over env.
  const SaveFolderSystem* saveFolderSystem = nullptr;
};

// The program's entry: returns the exit code (0 after a run or the answer No
// at the script-change question; 1 for a refused or failed start, a question
// nobody could answer, and a game that could not go on).
int AdvGameMain(const StartupEnvironment& e);

// The steps, in the order the entry runs them.
int AdvVersionInfoRead(const StartupEnvironment& e, const std::string& sjisProgramFolder);
void AdvSystemIniRead(const StartupEnvironment& e);
int AdvStartDialog();
void AdvApplyCommentsWords(const std::string& comments);
void AdvApplySwitches(const std::string& commandLine, StartupParams* params);
int AdvStartCallback();
