// fontwrite: makes the game's own font files and glyph sheets for fixtures.
//
//   fontwrite org --font <file.ttf|.otf> --height <n> [--height <n> ...]
//                 (--chars <utf-8 text> | --chars-file <utf-8 file>) [--bold]
//                 --out <path>
//       Renders every character of the list that Shift-JIS can represent at
//       each design height (the cell height, ascent + descent) and writes
//       one font file per height. With more than one height the output path
//       must contain "{h}", which is replaced by the height.
//
//   fontwrite sheet --out <file.tga> <cell.png> [<cell.png> ...]
//   fontwrite sheet --out <file.tga> --pattern <solid|frame|ramp> --cell <n> --count <k>
//       Writes an 8-bit glyph sheet: the cells side by side, each a square of
//       the sheet's height. PNG cells are read as gray coverage and must all
//       be square and of one size.
//
// Exit code 0 on success, 1 on a failure (with a message on standard
// error), 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/fontwrite/fontwriter.h"

namespace {

int Usage(const char* why) {
  std::fprintf(stderr, "fontwrite: %s\n(see the comment at the top of tools/fontwrite/main.cpp)\n", why);
  return 2;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "fontwrite: %s\n", why.c_str());
  return 1;
}

bool ParseInt(const std::string& s, int* out) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || v < 1 || v > 65535) return false;
  *out = static_cast<int>(v);
  return true;
}

int Org(const std::vector<std::string>& args) {
  std::string font, chars, out;
  std::vector<int> heights;
  bool bold = false, haveChars = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* v) {
      if (i + 1 >= args.size()) return false;
      *v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--font") {
      if (!value(&font)) return Usage("--font needs a file");
    } else if (a == "--height") {
      int h = 0;
      if (!value(&v) || !ParseInt(v, &h)) return Usage("--height needs a positive number");
      heights.push_back(h);
    } else if (a == "--chars") {
      if (!value(&chars)) return Usage("--chars needs a text");
      haveChars = true;
    } else if (a == "--chars-file") {
      if (!value(&v)) return Usage("--chars-file needs a file");
      std::ifstream in(v, std::ios::binary);
      if (!in) return Fail("cannot read " + v);
      std::ostringstream text;
      text << in.rdbuf();
      chars = text.str();
      haveChars = true;
    } else if (a == "--bold") {
      bold = true;
    } else if (a == "--out") {
      if (!value(&out)) return Usage("--out needs a path");
    } else {
      return Usage(("unknown argument " + a).c_str());
    }
  }
  if (font.empty() || heights.empty() || !haveChars || out.empty()) return Usage("org needs --font, --height, --chars and --out");
  const size_t mark = out.find("{h}");
  if (heights.size() > 1 && mark == std::string::npos) return Usage("several heights need {h} in --out");
  for (int h : heights) {
    std::vector<fontwrite::OrgGlyph> glyphs;
    fontwrite::OrgTextMetrics metrics;
    std::string error;
    if (!fontwrite::RenderOrgFont(font, h, chars, bold, &glyphs, &metrics, &error)) return Fail(error);
    std::string path = out;
    if (mark != std::string::npos) path.replace(mark, 3, std::to_string(h));
    if (!fontwrite::WriteBytes(path, fontwrite::BuildOrgFont(glyphs, metrics), &error)) return Fail(error);
    std::printf("%s: %zu glyphs, design height %d\n", path.c_str(), glyphs.size(), h);
  }
  return 0;
}

int Sheet(const std::vector<std::string>& args) {
  std::string out, pattern;
  int cell = 0, count = 0;
  std::vector<std::string> images;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* v) {
      if (i + 1 >= args.size()) return false;
      *v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--out") {
      if (!value(&out)) return Usage("--out needs a path");
    } else if (a == "--pattern") {
      if (!value(&pattern)) return Usage("--pattern needs a name");
    } else if (a == "--cell") {
      if (!value(&v) || !ParseInt(v, &cell)) return Usage("--cell needs a positive number");
    } else if (a == "--count") {
      if (!value(&v) || !ParseInt(v, &count)) return Usage("--count needs a positive number");
    } else if (!a.empty() && a[0] == '-') {
      return Usage(("unknown argument " + a).c_str());
    } else {
      images.push_back(a);
    }
  }
  if (out.empty()) return Usage("sheet needs --out");
  std::vector<std::vector<uint8_t>> cells;
  int side = 0;
  if (!pattern.empty()) {
    if (!images.empty() || cell == 0 || count == 0) return Usage("--pattern takes --cell and --count and no images");
    cells = fontwrite::PatternCells(pattern, cell, count);
    if (cells.empty()) return Usage("unknown pattern");
    side = cell;
  } else {
    if (images.empty()) return Usage("sheet needs cell images or --pattern");
    for (const std::string& path : images) {
      std::vector<uint8_t> pixels;
      int w = 0, h = 0;
      std::string error;
      if (!fontwrite::ReadGrayPng(path, &pixels, &w, &h, &error)) return Fail(error);
      if (w != h || (side != 0 && w != side)) return Fail(path + ": cells must be squares of one size");
      side = w;
      cells.push_back(std::move(pixels));
    }
  }
  if (static_cast<long>(side) * static_cast<long>(cells.size()) > 65535) return Fail("sheet wider than 65535 pixels");
  std::string error;
  if (!fontwrite::WriteBytes(out, fontwrite::BuildSheet(cells, side), &error)) return Fail(error);
  std::printf("%s: %zu cells of %d pixels\n", out.c_str(), cells.size(), side);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("missing command (org or sheet)");
  const std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "org") return Org(args);
  if (command == "sheet") return Sheet(args);
  return Usage("unknown command");
}
