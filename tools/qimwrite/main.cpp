// qimwrite: writes QIM images from PNG files.
//
//   qimwrite [options] IN.png OUT.qim
//       a base image ("GE").
//       --method N     1 planes, 2 colour difference (lossy, 2 x 2 blocks),
//                      3 row prediction (default), 0 raw pixels
//       --bpp 24|32    row depth of method 3; default 24 when every alpha is 255
//       --pos X,Y      default position of a sprite made from it (0,0)
//       --cell W,H     cell size (default: the image size)
//
//   qimwrite --delta BASE.png --base-name NAME [options] IN.png OUT.qim
//       a delta image that turns BASE.png into IN.png by XOR. NAME is the
//       base image's name as the game opens it (at most 33 bytes, passed
//       through as bytes, e.g. "bg\\room.qim").
//       --qim2         magic "QIM2" (default "QIM3"; both decode alike)
//       --bpp 24|32    default 24 unless an alpha changes
//       --rect X,Y,W,H the rectangle (default: the box of changed pixels)
//
// Exit status 0 on success, 1 with a message on standard error otherwise,
// 2 for bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kuv/image/image.h"
#include "tools/qimwrite/qimwriter.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qimwrite [--method N] [--bpp 24|32] [--pos X,Y] [--cell W,H] IN.png OUT.qim\n"
               "       qimwrite --delta BASE.png --base-name NAME [--qim2] [--bpp 24|32] [--rect X,Y,W,H] "
               "IN.png OUT.qim\n");
  return 2;
}

bool ReadFile(const std::string& path, std::string* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool WriteFile(const std::string& path, const std::string& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

bool LoadPng(const std::string& path, qimwrite::Picture* p) {
  std::string bytes;
  kuv::ImageRecord rec;
  if (!ReadFile(path, &bytes) ||
      !kuv::PngDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &rec)) {
    std::fprintf(stderr, "qimwrite: cannot read PNG %s\n", path.c_str());
    return false;
  }
  p->width = rec.width;
  p->height = rec.height;
  p->pixels = rec.pixels.Vector();
  return true;
}

// "A,B" or "A,B,C,D" into ints.
bool Ints(const char* s, int* v, int count) {
  for (int i = 0; i < count; ++i) {
    char* end;
    v[i] = static_cast<int>(std::strtol(s, &end, 10));
    if (end == s || (i + 1 < count ? *end != ',' : *end != '\0')) return false;
    s = end + 1;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qimwrite::BaseOptions base;
  qimwrite::DeltaOptions delta;
  std::string deltaBase, baseName;
  bool haveName = false;
  std::string in, out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    int v[4];
    if (a == "--method" && next) {
      // Only the methods listed above; the format reads any other value as
      // raw pixels, which --method 0 writes.
      if (!Ints(next, v, 1) || v[0] < 0 || v[0] > 3) return Usage();
      base.method = v[0], ++i;
    } else if (a == "--bpp" && next) {
      base.bitsPerPixel = delta.bitsPerPixel = std::atoi(next), ++i;
      if (base.bitsPerPixel != 24 && base.bitsPerPixel != 32) return Usage();
    } else if (a == "--pos" && next && Ints(next, v, 2)) {
      base.x = v[0], base.y = v[1], ++i;
    } else if (a == "--cell" && next && Ints(next, v, 2)) {
      base.cellWidth = v[0], base.cellHeight = v[1], ++i;
    } else if (a == "--delta" && next) {
      deltaBase = next, ++i;
    } else if (a == "--base-name" && next) {
      baseName = next, haveName = true, ++i;
    } else if (a == "--qim2") {
      delta.qim2 = true;
    } else if (a == "--rect" && next && Ints(next, v, 4)) {
      delta.autoRect = false, delta.x = v[0], delta.y = v[1], delta.width = v[2], delta.height = v[3], ++i;
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else if (in.empty()) {
      in = a;
    } else if (out.empty()) {
      out = a;
    } else {
      return Usage();
    }
  }
  if (in.empty() || out.empty() || (!deltaBase.empty() && !haveName)) return Usage();

  qimwrite::Picture picture;
  if (!LoadPng(in, &picture)) return 1;
  std::string file, error;
  bool ok;
  if (deltaBase.empty()) {
    ok = qimwrite::WriteBase(picture, base, &file, &error);
  } else {
    qimwrite::Picture from;
    if (!LoadPng(deltaBase, &from)) return 1;
    ok = qimwrite::WriteDelta(from, picture, baseName, delta, &file, &error);
  }
  if (!ok) {
    std::fprintf(stderr, "qimwrite: %s\n", error.c_str());
    return 1;
  }
  if (!WriteFile(out, file)) {
    std::fprintf(stderr, "qimwrite: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
