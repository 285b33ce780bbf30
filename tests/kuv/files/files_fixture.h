// Temporary folders with real files and archives for the file-family tests.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/file.h"
#include "kuv/include/kuv.h"
#include "tools/kuvpack/pacwriter.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

inline void WriteNative(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadNative(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string MakePac(const std::vector<kuvpack::PacFile>& files) {
  std::string bytes, error;
  EXPECT_TRUE(kuvpack::BuildPac(files, &bytes, &error)) << error;
  return bytes;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.path().empty());
    root = folder.path();
    KuvSystemPathUninit();
    ASSERT_EQ(KuvSystemPathInit(), 1);
  }
  void TearDown() override {
    KuvSystemPathUninit();
  }
  // Absolute folder path as the system passes it (all ASCII here).
  std::string Folder(const std::string& name) const { return (root / name).string(); }

  // Opens through the search and reads the window from where the handle is
  // left; "<none>" when nothing was found.
  static std::string Open(const std::string& name, FileWindow* w = nullptr) {
    FileWindow window{1, 1, 1};
    KuvFile h = KuvFileCreate(name.c_str(), &window);
    if (w) *w = window;
    if (h == KUV_INVALID_FILE) {
      EXPECT_EQ(window.start | window.end | window.size, 0u) << name;
      return "<none>";
    }
    std::string data(window.size, '\0');
    uint32_t got = 0;
    EXPECT_TRUE(host::ReadFile(h, data.data(), window.size, &got));
    EXPECT_EQ(got, window.size) << name;
    host::CloseHandle(h);
    return data;
  }

  TempFolder folder{"kuv_files"};
  fs::path root;
};
