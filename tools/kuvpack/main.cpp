// kuvpack: packs files into a .pac archive.
//
//   kuvpack OUT.pac FILE...          the given files
//   kuvpack OUT.pac --dir FOLDER     every regular file directly in FOLDER
//
// Both forms may be mixed (several --dir, files between them). Entries are
// named by the file name alone: UTF-8 names on disk become Shift-JIS, ASCII
// letters are upper-cased, at most 32 bytes. The archive is found by the
// library as the search folder of the same name: data\bg.pac serves data\bg.
// Exit status 0 on success, 1 with a message on standard error otherwise,
// 2 for bad usage.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/kuvpack/pacwriter.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kuvpack OUT.pac FILE... | kuvpack OUT.pac --dir FOLDER\n");
    return 2;
  }
  std::string out = argv[1];
  std::vector<kuvpack::PacFile> files;
  std::vector<std::string> loose;
  std::string error;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--dir") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kuvpack: --dir needs a folder\n");
        return 2;
      }
      if (!kuvpack::CollectFiles(loose, &files, &error) || !kuvpack::CollectFolder(argv[++i], &files, &error)) {
        std::fprintf(stderr, "kuvpack: %s\n", error.c_str());
        return 1;
      }
      loose.clear();
    } else {
      loose.push_back(arg);
    }
  }
  std::string archive;
  if (!kuvpack::CollectFiles(loose, &files, &error) || !kuvpack::BuildPac(files, &archive, &error) ||
      !kuvpack::WriteBytes(out, archive, &error)) {
    std::fprintf(stderr, "kuvpack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
