// Entry point of the game program.
#include <string>

#include "host/path.h"
#include "host/sjis.h"
#include "program/main/startup.h"
#include "program/main/version_block.h"

extern char** environ;

int main(int argc, char** argv) {
  StartupEnvironment e;
  // Starts at 1 because argv[0] is the program itself, whose name comes from ProgramPath below.
  for (int i = 1; i < argc; ++i) e.args.emplace_back(argv[i]);
  std::string path = host::ProgramPath();
  auto slash = path.rfind('/');
  // The start-up code joins folder, "/" and name again, so "/game" gives an empty folder, not "/";
  // "/opt/g/game" gives "/opt/g".
  e.programFolder = slash == std::string::npos ? "." : slash == 0 ? "" : path.substr(0, slash);
  e.programFileName = slash == std::string::npos ? path : path.substr(slash + 1);
  for (char** v = environ; v && *v; ++v) {
    std::string entry(*v);
    // Splitting at the first '=' keeps later ones in the value: "A=b=c" stores "b=c" under A.
    auto eq = entry.find('=');
    if (eq != std::string::npos) e.env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
  }
  // The block is kept as UTF-8 by the build; inside, texts are Shift-JIS.
  e.version = VersionInfo{host::Utf8ToSjis(kVersionBlock.companyName), host::Utf8ToSjis(kVersionBlock.productName),
                          host::Utf8ToSjis(kVersionBlock.originalFilename), host::Utf8ToSjis(kVersionBlock.comments)};
  return AdvGameMain(e);
}
