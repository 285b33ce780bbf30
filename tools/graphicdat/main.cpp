// graphicdat: writes graphic.dat from a readable source.
//
//   graphicdat [--scramble] -o graphic.dat SOURCE.txt
//
// The source holds one record a line (tools/graphicdat/graphicdat_writer.h):
//   name flags file anime priority render x y scale colour centreX centreY
// With --scramble the payload is stored scrambled, as the side tables can be.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/graphicdat/graphicdat_writer.h"

int main(int argc, char** argv) {
  bool scramble = false;
  const char* output = nullptr;
  const char* input = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scramble") == 0) {
      scramble = true;
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else {
      input = argv[i];
    }
  }
  if (!output || !input) {
    std::fprintf(stderr, "usage: graphicdat [--scramble] -o graphic.dat SOURCE.txt\n");
    return 2;
  }
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "graphicdat: cannot read %s\n", input);
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string bytes, error;
  if (!graphicdat::Build(ss.str(), scramble, &bytes, &error)) {
    std::fprintf(stderr, "graphicdat: %s: %s\n", input, error.c_str());
    return 1;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "graphicdat: cannot write %s\n", output);
    return 1;
  }
  return 0;
}
