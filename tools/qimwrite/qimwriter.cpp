/*
 * Encodes pictures as base images or as XOR deltas between two pictures of equal size. WriteBase
 * writes a header, transforms the pixels by the chosen method and packs the result with LzEncode;
 * raw pixels skip the packing. WriteDelta masks a rectangle of changes, runs it through RowsEncode
 * and packs it the same way. Both store the unpacked size, the stored size and then the payload.
 * Fields are appended to one string, so the order of the calls is the file layout. A pixel holds
 * blue in its low byte and alpha in its top byte.
 */
#include "tools/qimwrite/qimwriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/bytes.h"

namespace qimwrite {

namespace {

constexpr int kMaxDistance = 4095;
// These limits follow from the token fields: lengths are stored less 4, in 11 bits (4 + 2047 =
// 2051) or 3 bits (4 + 7 = 11). The distance limit above is what 12 bits hold.
constexpr size_t kMaxLong = 2051, kMaxShort = 11, kMinMatch = 4;
// Bounds the candidates tried at each position. It trades speed for size and does not affect
// whether the output decodes.
constexpr int kChainSteps = 96;

void Put16(std::string* s, uint32_t v) {
  s->append(2, '\0');
  host::StoreLe16(s->data() + s->size() - 2, static_cast<uint16_t>(v));
}
void Put32(std::string* s, uint32_t v) {
  s->append(4, '\0');
  host::StoreLe32(s->data() + s->size() - 4, v);
}
uint8_t Byte(uint32_t p, int i) { return static_cast<uint8_t>(p >> (8 * i)); }

// Writes the token stream: one flag byte ahead of each group of up to eight tokens, filled from
// the low bit, with 1 for a reference and 0 for a literal run.
class TokenWriter {
 public:
  explicit TokenWriter(std::string* out) : out_(out) {}
  // The length takes one byte, so n must not exceed 255; LzEncode splits longer runs.
  void Literal(const char* data, size_t n) {
    Flag(false);
    out_->push_back(static_cast<char>(n));
    out_->append(data, n);
  }
  void Reference(size_t distance, size_t length) {
    Flag(true);
    if (length <= kMaxShort) {
      // Bit 3 marks the short form. Distance 100 with length 7 gives 0x640 | 8 | 3 = 0x64B, in two
      // bytes.
      Put16(out_, static_cast<uint32_t>(distance << 4 | 8 | (length - 4)));
    } else {
      // The long form leaves bit 3 clear because l >> 8 is at most 7. Distance 100 with length 300
      // has l = 0x128, so it writes 0x641 and then the byte 0x28.
      const size_t l = length - 4;
      Put16(out_, static_cast<uint32_t>(distance << 4 | l >> 8));
      out_->push_back(static_cast<char>(l & 0xFF));
    }
  }

 private:
  void Flag(bool reference) {
    if (bits_ == 8) {
      flagAt_ = out_->size();
      out_->push_back(0);
      bits_ = 0;
    }
    if (reference) (*out_)[flagAt_] = static_cast<char>((*out_)[flagAt_] | (1 << bits_));
    ++bits_;
  }
  std::string* out_;
  // An index rather than a pointer, since the string may move as it grows.
  size_t flagAt_ = 0;
  // Starting at 8 makes the first token open a flag byte, and empty input produces no output at
  // all.
  int bits_ = 8;
};

// Reads four bytes, so callers check that they exist. The 16 result bits match the size of the
// head table; collisions cost only time because LzEncode compares the actual bytes.
uint32_t Hash4(const unsigned char* p) {
  const uint32_t v = host::LoadLe32(p);
  return (v * 2654435761u) >> 16;
}

bool AllOpaque(const uint32_t* pixels, int width, int height, int pitch) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((pixels[static_cast<size_t>(y) * pitch + x] >> 24) != 0xFF) return false;
  return true;
}

void Header(std::string* f, const Picture& p, const BaseOptions& o) {
  Put16(f, 0x4547);
  // The header's own length: 2 + 2 + 6 * 4 + 2 = 30 bytes. Adding a field to it means changing
  // this number.
  Put16(f, 30);  // the data block follows the header directly
  Put32(f, static_cast<uint32_t>(o.x));
  Put32(f, static_cast<uint32_t>(o.y));
  Put32(f, static_cast<uint32_t>(p.width));
  Put32(f, static_cast<uint32_t>(p.height));
  // A negative cell size stands for the size of the picture.
  Put32(f, static_cast<uint32_t>(o.cellWidth < 0 ? p.width : o.cellWidth));
  Put32(f, static_cast<uint32_t>(o.cellHeight < 0 ? p.height : o.cellHeight));
  Put16(f, static_cast<uint32_t>(o.method));
}

// Splits pixels into four planes in the order alpha, red, green, blue, so similar bytes lie
// together for LzEncode. Pixel 0xFF302010 puts FF, 30, 20 and 10 at the same index of each plane.
std::string Planes(const Picture& p) {
  const size_t n = p.pixels.size();
  std::string s(4 * n, '\0');
  for (size_t i = 0; i < n; ++i) {
    s[i] = static_cast<char>(Byte(p.pixels[i], 3));
    s[n + i] = static_cast<char>(Byte(p.pixels[i], 2));
    s[2 * n + i] = static_cast<char>(Byte(p.pixels[i], 1));
    s[3 * n + i] = static_cast<char>(Byte(p.pixels[i], 0));
  }
  return s;
}

// The shift rounds towards minus infinity where division would round towards zero: -1 gives -1,
// not 0.
int Floor7(int v) { return v >> 7; }
int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// Colour difference: per 2 x 2 block one (u, v), per pixel the luma that
// decodes nearest to the original.
std::string ColourDiff(const Picture& p) {
  const int w = p.width, h = p.height;
  const size_t area = static_cast<size_t>(w) * h, q = area / 4;
  // Holds q bytes of u, q bytes of v, then one luma byte per pixel: 2 + 2 + 8 = 12 bytes for a 4 x
  // 2 picture. Alpha is not stored.
  std::string s(2 * q + area, '\0');
  const double a = 226.0 / 128, b = 179.0 / 128, c = 43.0 / 128, d = 89.0 / 128;
  // Solves the three decoding equations for Y. With B = Y + a*u, R = Y + b*v and G = Y - c*u -
  // d*v, the weights come to about 0.113, 0.295 and 0.593 and add up to 1.
  const double kb = (c / a) / (1 + c / a + d / b), kr = (d / b) / (1 + c / a + d / b), kg = 1 / (1 + c / a + d / b);
  for (int r = 0; r < h / 2; ++r) {
    for (int col = 0; col < w / 2; ++col) {
      double su = 0, sv = 0;
      for (int i = 0; i < 4; ++i) {
        const uint32_t px = p.pixels[static_cast<size_t>(2 * r + i / 2) * w + 2 * col + i % 2];
        const double B = Byte(px, 0), G = Byte(px, 1), R = Byte(px, 2);
        const double Y = kr * R + kg * G + kb * B;
        su += (B - Y) / a, sv += (R - Y) / b;
      }
      // The clamp is needed even for valid colours: a block of pure blue averages about 128.1,
      // which rounds to 128 and does not fit a signed byte.
      const int u = Clamp(static_cast<int>(std::lround(su / 4)), -128, 127);
      const int v = Clamp(static_cast<int>(std::lround(sv / 4)), -128, 127);
      const size_t k = static_cast<size_t>(r) * (w / 2) + col;
      s[k] = static_cast<char>(static_cast<int8_t>(u));
      s[q + k] = static_cast<char>(static_cast<int8_t>(v));
      for (int i = 0; i < 4; ++i) {
        const size_t at = static_cast<size_t>(2 * r + i / 2) * w + 2 * col + i % 2;
        const uint32_t px = p.pixels[at];
        const int B = Byte(px, 0), G = Byte(px, 1), R = Byte(px, 2);
        const int guess = static_cast<int>(std::lround(kr * R + kg * G + kb * B));
        int best = 0;
        long bestErr = -1;
        // The shared, rounded u and v can shift the best luma away from the guess, so its
        // neighbours are tried with the integer decoding formulas, clamping included. On a tie the
        // lower value wins.
        for (int Y = std::max(0, guess - 3); Y <= std::min(255, guess + 3); ++Y) {
          const int db = Clamp(Floor7(128 * Y + 226 * u), 0, 255) - B;
          const int dg = Clamp(Floor7(128 * Y - 43 * u - 89 * v), 0, 255) - G;
          const int dr = Clamp(Floor7(128 * Y + 179 * v), 0, 255) - R;
          const long err = static_cast<long>(db) * db + static_cast<long>(dg) * dg + static_cast<long>(dr) * dr;
          if (bestErr < 0 || err < bestErr) bestErr = err, best = Y;
        }
        s[2 * q + at] = static_cast<char>(best);
      }
    }
  }
  return s;
}

}  // namespace

// Greedy matching over hash chains: head holds the latest position for each hash and prev links it
// to the one before. Bytes without a match of at least 4 wait from litStart on until a reference
// or the end flushes them.
std::string LzEncode(std::string_view data) {
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  const size_t n = data.size();
  std::string out;
  TokenWriter tokens(&out);
  std::vector<int32_t> head(1 << 16, -1), prev(n, -1);
  auto insert = [&](size_t p) {
    // Hash4 would read past the end for the last three positions.
    if (p + kMinMatch > n) return;
    const uint32_t h = Hash4(in + p);
    prev[p] = head[h];
    head[h] = static_cast<int32_t>(p);
  };
  size_t pos = 0, litStart = 0;
  auto flushLiterals = [&](size_t end) {
    while (litStart < end) {
      // A run of 600 bytes goes out as 255, 255 and 90.
      const size_t run = std::min<size_t>(255, end - litStart);
      tokens.Literal(data.data() + litStart, run);
      litStart += run;
    }
  };
  while (pos < n) {
    size_t bestLen = 0, bestDist = 0;
    if (pos + kMinMatch <= n) {
      int32_t cand = head[Hash4(in + pos)];
      for (int step = 0; cand >= 0 && step < kChainSteps; ++step, cand = prev[cand]) {
        const size_t dist = pos - static_cast<size_t>(cand);
        // The chain runs from newest to oldest, so every later candidate would be further away
        // still.
        if (dist > kMaxDistance) break;
        // Distances below 4 only in the short form (byte-by-byte copy).
        const size_t most = std::min(n - pos, dist < 4 ? kMaxShort : kMaxLong);
        // The source may run past pos into the bytes being matched. Eight equal bytes become one
        // literal and a reference of distance 1, length 7.
        size_t len = 0;
        while (len < most && in[cand + len] == in[pos + len]) ++len;
        // The strict comparison keeps the nearest of equally long matches.
        if (len > bestLen) bestLen = len, bestDist = dist;
        // This also stops at the limit of 11 for near distances, so a long run of one byte is
        // coded as a series of references of length 11.
        if (len == most) break;
      }
    }
    if (bestLen >= kMinMatch) {
      // Pending literals come before the match in the data, so they must be written before the
      // reference.
      flushLiterals(pos);
      tokens.Reference(bestDist, bestLen);
      // Positions inside the match are entered too, so later matches can start there. Doing this
      // only after the search keeps a position from finding itself.
      for (size_t i = 0; i < bestLen; ++i) insert(pos + i);
      pos += bestLen;
      litStart = pos;
    } else {
      insert(pos);
      ++pos;
    }
  }
  flushLiterals(n);
  return out;
}

// Tries each predictor on each row and keeps the cheapest: 0 raw, 1 left, 2 above, 4 average of
// both. All row flags come first in the result, followed by all row bytes.
std::string RowsEncode(const uint32_t* pixels, int width, int height, int pitch, int bitsPerPixel) {
  const int ch = bitsPerPixel == 24 ? 3 : 4;
  std::string flags, rows;
  std::vector<uint8_t> best, trial;
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
    const uint32_t* above = y ? row - pitch : nullptr;
    long bestCost = -1;
    uint8_t bestFlag = 0;
    for (uint8_t flag : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{4}}) {
      // The first row has nothing above it to predict from.
      if (!above && (flag == 2 || flag == 4)) continue;
      trial.clear();
      long cost = 0;
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < ch; ++c) {
          const int actual = Byte(row[x], c);
          const int left = x ? Byte(row[x - 1], c) : 0, up = above ? Byte(above[x], c) : 0;
          int predicted = actual;  // raw, and the first pixel of left and average
          if (flag == 1 && x) predicted = left;
          if (flag == 2) predicted = up;
          if (flag == 4 && x) predicted = (left + up) >> 1;
          // Stores prediction minus actual modulo 256, so decoding subtracts the stored byte from
          // the prediction. Left 10 and actual 12 store 254, and 10 - 254 wraps back to 12.
          const uint8_t stored = flag == 0 || ((flag == 1 || flag == 4) && x == 0)
                                     ? static_cast<uint8_t>(actual)
                                     : static_cast<uint8_t>(predicted - actual);
          trial.push_back(stored);
          // Counts a byte by its distance from zero either way, so 254 costs 2. This estimates how
          // well the row will pack without running LzEncode.
          cost += std::min<int>(stored, 256 - stored);
        }
      }
      if (bestCost < 0 || cost < bestCost) bestCost = cost, bestFlag = flag, best.swap(trial);
    }
    flags.push_back(static_cast<char>(bestFlag));
    rows.append(reinterpret_cast<const char*>(best.data()), best.size());
  }
  return flags + rows;
}

bool WriteBase(const Picture& picture, const BaseOptions& options, std::string* file, std::string* error) {
  file->clear();
  if (picture.width < 0 || picture.height < 0 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height) {
    *error = "picture size does not match its pixels";
    return false;
  }
  // From here on a failure leaves the header in *file, so callers must go by the return value.
  Header(file, picture, options);
  const size_t area = picture.pixels.size();
  std::string body;
  switch (options.method) {
    case 1:
      body = Planes(picture);
      break;
    case 2:
      body = ColourDiff(picture);
      break;
    case 3: {
      if (picture.width > 0xFFFF || picture.height > 0xFFFF) {
        *error = "row prediction holds at most 65535 x 65535 pixels";
        return false;
      }
      int bpp = options.bitsPerPixel;
      // 0 means choose by content. An explicit 24 is taken as given, and RowsEncode then leaves
      // alpha out.
      if (bpp == 0) bpp = AllOpaque(picture.pixels.data(), picture.width, picture.height, picture.width) ? 24 : 32;
      if (bpp != 24 && bpp != 32) {
        *error = "bits per pixel must be 24 or 32";
        return false;
      }
      // These eight bytes belong to the body, so they are packed with the rows and count towards
      // the unpacked size.
      Put16(&body, 0);
      Put16(&body, static_cast<uint32_t>(bpp));
      Put16(&body, static_cast<uint32_t>(picture.width));
      Put16(&body, static_cast<uint32_t>(picture.height));
      body += RowsEncode(picture.pixels.data(), picture.width, picture.height, picture.width, bpp);
      break;
    }
    default: {  // raw pixels: 0, and any other value the format reads as raw
      // Nothing is packed here, so both sizes are the same.
      Put32(file, static_cast<uint32_t>(area * 4));
      Put32(file, static_cast<uint32_t>(area * 4));
      file->append(reinterpret_cast<const char*>(picture.pixels.data()), area * 4);
      return true;
    }
  }
  const std::string packed = LzEncode(body);
  Put32(file, static_cast<uint32_t>(body.size()));
  Put32(file, static_cast<uint32_t>(packed.size()));
  *file += packed;
  return true;
}

bool WriteDelta(const Picture& base, const Picture& target, std::string_view baseName, const DeltaOptions& options,
                std::string* file, std::string* error) {
  file->clear();
  if (base.width != target.width || base.height != target.height ||
      base.pixels.size() != static_cast<size_t>(base.width) * base.height ||
      target.pixels.size() != base.pixels.size()) {
    *error = "base and target differ in size";
    return false;
  }
  if (baseName.size() > 33) {
    *error = "the base name holds at most 33 bytes";
    return false;
  }
  const int w = base.width;
  int x0 = options.x, y0 = options.y, x1 = options.x + options.width, y1 = options.y + options.height;
  if (options.autoRect) {
    // Starts as an inverted box that the first difference replaces; x1 and y1 are exclusive. A
    // single change at (5, 7) gives 5, 7, 6, 8.
    x0 = w, y0 = base.height, x1 = 0, y1 = 0;
    for (int y = 0; y < base.height; ++y)
      for (int x = 0; x < w; ++x)
        if (base.pixels[static_cast<size_t>(y) * w + x] != target.pixels[static_cast<size_t>(y) * w + x])
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
    // Equal pictures give a 0 x 0 rectangle, which passes the checks below and encodes to an empty
    // body.
    if (x1 <= x0) x0 = y0 = x1 = y1 = 0;
  }
  if (x0 < 0 || y0 < 0 || x1 < x0 || y1 < y0 || x1 > w || y1 > base.height || x1 > 0xFFFF || y1 > 0xFFFF) {
    *error = "the rectangle does not lie inside the image";
    return false;
  }
  const int rw = x1 - x0, rh = y1 - y0;
  std::vector<uint32_t> masks(static_cast<size_t>(rw) * rh);
  bool alphaChanges = false;
  for (int y = 0; y < rh; ++y)
    for (int x = 0; x < rw; ++x) {
      const size_t at = static_cast<size_t>(y0 + y) * w + x0 + x;
      // Unchanged pixels become 0, which packs well, and applying the same XOR to the base
      // restores the target.
      const uint32_t m = base.pixels[at] ^ target.pixels[at];
      masks[static_cast<size_t>(y) * rw + x] = m;
      alphaChanges |= (m >> 24) != 0;
    }
  int bpp = options.bitsPerPixel ? options.bitsPerPixel : (alphaChanges ? 32 : 24);
  if (bpp != 24 && bpp != 32) {
    *error = "bits per pixel must be 24 or 32";
    return false;
  }
  // RowsEncode would drop the top byte of each mask at 24 bits, so the alpha change would be lost.
  if (bpp == 24 && alphaChanges) {
    *error = "a 24-bit delta cannot change alpha";
    return false;
  }
  // The masks hold only the rectangle, so the pitch is rw and not the picture width.
  const std::string body = RowsEncode(masks.data(), rw, rh, rw, bpp);
  const std::string packed = LzEncode(body);
  file->append(options.qim2 ? "QIM2" : "QIM3", 4);
  Put16(file, static_cast<uint32_t>(x0));
  Put16(file, static_cast<uint32_t>(y0));
  Put16(file, static_cast<uint32_t>(rw));
  Put16(file, static_cast<uint32_t>(rh));
  Put16(file, static_cast<uint32_t>(bpp));
  std::string name(baseName);
  // The field is always 34 bytes, so the 33-byte limit above leaves at least one zero at its end.
  name.resize(34, '\0');
  *file += name;
  Put32(file, static_cast<uint32_t>(body.size()));
  Put32(file, static_cast<uint32_t>(packed.size()));
  *file += packed;
  return true;
}

}  // namespace qimwrite
