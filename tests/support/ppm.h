// Pictures written as PPM beside the test's temporary files, to look at
// when a pixel comparison fails.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes w x h pixels (0x..RRGGBB) to TempDir()/name.ppm; the path.
inline std::string WritePpm(const std::vector<uint32_t>& px, int w, int h, const std::string& name) {
  const std::string path = testing::TempDir() + name + ".ppm";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (uint32_t p : px) {
      const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                    static_cast<unsigned char>(p)};
      std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
  }
  return path;
}
