// aniwrite: assembles an .ani program from a readable source.
//
//   aniwrite -o NAME.ani SOURCE.txt
//
// The source format is described in tools/aniwrite/aniwrite_writer.h.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/aniwrite/aniwrite_writer.h"

// Returns 2 for a usage error and 1 when reading, assembling or writing fails. The output is
// opened after Build succeeds, so a refused source does not truncate an existing file.
int main(int argc, char** argv) {
  const char* output = nullptr;
  const char* input = nullptr;
  for (int i = 1; i < argc; ++i) {
    // A last "-o" with no name after it falls through to the input, leaving the output unset and
    // so leading to the usage message. If several sources are given, the last one counts.
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
      output = argv[++i];
    else
      input = argv[i];
  }
  if (!output || !input) {
    std::fprintf(stderr, "usage: aniwrite -o NAME.ani SOURCE.txt\n");
    return 2;
  }
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "aniwrite: cannot read %s\n", input);
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string bytes, error;
  if (!aniwrite::Build(ss.str(), &bytes, &error)) {
    std::fprintf(stderr, "aniwrite: %s: %s\n", input, error.c_str());
    return 1;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "aniwrite: cannot write %s\n", output);
    return 1;
  }
  return 0;
}
