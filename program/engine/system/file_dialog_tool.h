// The desktop's own file dialog through zenity or kdialog when one of them
// is installed: started with an argument vector (never a shell), its answer
// read from its output and turned into a Shift-JIS path.
#pragma once
#include <string>
#include <vector>

#include "program/engine/system/dialogs.h"

// The first of zenity and kdialog found on the PATH given ("" for none).
std::string FileDialogToolFind(const std::string& pathVariable);
// The tool's argument vector for a request (UTF-8; argv[0] is the tool).
std::vector<std::string> FileDialogToolArguments(const std::string& tool, const FileDialogRequest& request);
// Runs the tool and waits for it: 1 with *path (Shift-JIS) when a file was
// chosen, 0 when the dialog was cancelled (or chose a name Shift-JIS cannot
// hold), -1 when it could not run.
int FileDialogToolRun(const std::string& tool, const std::vector<std::string>& arguments, std::string* path);
