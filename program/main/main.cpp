// Entry point of the game program.
#include <string>

#include "kuv_api.h"
#include "msgbox.h"
#include "path.h"
#include "sjis.h"
#include "version_block.h"

namespace {

// Placeholder until the game's main task exists: one task that ends the
// program after its first frame.
void PlaceholderFrame(void*) { Kuv().KuvEnd(); }

int GameStart() { return Kuv().KuvTaskCreate(PlaceholderFrame, nullptr, 0, nullptr, 1, 0, "StartFunc") ? 1 : 0; }

}  // namespace

int main(int /*argc*/, char** /*argv*/) {
  // The platform library comes from the program's own folder, never from the
  // current folder or a search path.
  std::string library = host::ProgramFolder() + "/dll/libkuv.so";
  std::string error;
  if (!KuvApiLoad(library, &error)) {
    host::ShowMessageBox(SJ("kuv_d.dll が見つかりません"), "DLL NOT FOUND", host::kMbOk | host::kMbTopmost);
    return 1;
  }

  StartupParams params;
  Kuv().KuvDefaultCreate(&params);
  std::string title = kVersionBlock.productName;
  params.title = title.c_str();
  params.className = title.c_str();
  params.startCallback = GameStart;
  if (!Kuv().KuvInit(&params)) return 0;
  Kuv().KuvRun();
  Kuv().KuvUninit();
  return 0;
}
