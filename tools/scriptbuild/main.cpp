// scriptbuild [--scramble] [-o folder] source
// Writes Script.src, File.dat, Text.dat, Mem.dat and Point.dat into the folder
// (the current folder by default).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/scriptbuild/builder.h"

// Turns the command line into options, reads the whole source into memory, then builds an image
// and writes it out, returning 2 for bad arguments and 1 for a read, build or write failure.
int main(int argc, char** argv) {
  scriptbuild::Options options;
  std::string folder = ".";
  std::string source;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--scramble") {
      options.scramble = true;
    } else if (a == "-o" && i + 1 < argc) {
      folder = argv[++i];
    } else if (source.empty() && a[0] != '-') {
      source = a;
    } else {
      // An empty source doubles as the error flag: a second source, an unknown option or a
      // trailing -o ends up at the usage message.
      source.clear();
      break;
    }
  }
  if (source.empty()) {
    std::fprintf(stderr, "usage: scriptbuild [--scramble] [-o folder] source\n");
    return 2;
  }
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "scriptbuild: cannot read %s\n", source.c_str());
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  scriptbuild::Image image;
  std::string error;
  // Short-circuiting means a failed build never reaches WriteImage.
  if (!scriptbuild::Build(text.str(), &image, &error, options) || !scriptbuild::WriteImage(image, folder, &error)) {
    std::fprintf(stderr, "%s: %s\n", source.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
