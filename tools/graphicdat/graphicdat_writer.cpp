/*
 * Turns the text source into the bytes of a graphic.dat file in two passes. Build first sends each
 * record line through ParseLine and files the result in the bucket given by the first byte of its
 * name. With the total known, it sizes the output once and writes the count, the bucket table and
 * the records. Scrambling comes last because it runs over the finished payload. The first bad line
 * ends the build and leaves *file untouched.
 */
#include "tools/graphicdat/graphicdat_writer.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "host/bytes.h"
#include "program/engine/state/data_format.h"
#include "program/graphics/data/graphic_data_format.h"

namespace graphicdat {

namespace {

// Base 0 lets a 0x prefix select hexadecimal. The whole word must be consumed, so "12a" is
// refused.
bool Number(const std::string& text, int64_t* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 0);
  if (*end != 0) {
    unsigned long long u = std::strtoull(text.c_str(), &end, 0);
    if (*end != 0) return false;
    v = static_cast<long long>(u);
  }
  *out = v;
  return true;
}

// A 32-byte name fills the field with no terminator. Shorter names and "-" leave the remaining
// bytes as they were, which is why ParseLine resets the record first.
bool Name(const std::string& text, char (&field)[32], bool dashEmpty) {
  if (dashEmpty && text == "-") return true;
  if (text.size() > sizeof field) return false;
  std::memcpy(field, text.data(), text.size());
  return true;
}

bool ParseLine(const std::string& line, GraphicInfo* r, std::string* why) {
  std::istringstream in(line);
  std::vector<std::string> f;
  for (std::string w; in >> w;) f.push_back(w);
  // Splitting at whitespace means a name cannot hold a blank, and no field is empty, so f[0][0]
  // below exists.
  if (f.size() != 12) {
    *why = "12 fields expected";
    return false;
  }
  *r = GraphicInfo{};
  if (uint8_t(f[0][0]) == 0xFF) {
    *why = "a name cannot begin with byte 0xFF";
    return false;
  }
  if (!Name(f[0], r->name, false) || !Name(f[2], r->file, true) || !Name(f[3], r->anime, true)) {
    *why = "a name is over 32 bytes";
    return false;
  }
  int64_t v[9];
  for (int k = 0; k < 9; ++k) {
    // Skips the two names in fields 2 and 3: k = 0 reads field 1, k = 1 reads field 4 and k = 8
    // reads field 11.
    const std::string& t = f[k == 0 ? 1 : k + 3];
    if (!Number(t, &v[k])) {
      *why = "not a number: " + t;
      return false;
    }
  }
  // The casts keep the low 32 bits, so 0xFFFFFFFF and -1 store the same value.
  r->flags = uint32_t(v[0]);
  r->priorityOffset = int32_t(v[1]);
  r->renderMode = int32_t(v[2]);
  r->x = int32_t(v[3]);
  r->y = int32_t(v[4]);
  r->scale = int32_t(v[5]);
  r->colour = uint32_t(v[6]);
  r->centreX = int32_t(v[7]);
  r->centreY = int32_t(v[8]);
  return true;
}

}  // namespace

bool Build(const std::string& source, bool scramble, std::string* file, std::string* error) {
  std::vector<GraphicInfo> buckets[kGraphicBucketCount];
  std::istringstream in(source);
  std::string line;
  size_t total = 0;
  // The number also counts skipped lines, so messages match the line shown in an editor.
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 2, "//") == 0) continue;
    GraphicInfo r;
    std::string why;
    if (!ParseLine(line, &r, &why)) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    auto& b = buckets[uint8_t(r.name[0])];
    // The bucket table holds the count in 16 bits.
    if (b.size() == 0xFFFF) {
      *error = "line " + std::to_string(number) + ": more than 65535 records in one bucket";
      return false;
    }
    b.push_back(r);
    ++total;
  }
  std::string out(kGraphicRecordsAt + total * sizeof(GraphicInfo), '\0');
  uint8_t* p = reinterpret_cast<uint8_t*>(out.data());
  host::StoreLe32(p + kDataCountOffset, uint32_t(total));
  uint32_t offset = 0;
  for (uint32_t n = 0; n < kGraphicBucketCount; ++n) {
    uint8_t* bucket = p + kGraphicBucketsAt + n * kGraphicBucketSize;
    host::StoreLe16(bucket, uint16_t(buckets[n].size()));
    // A byte distance from the first record, not a record index. An empty bucket gets the place
    // where the next record goes.
    host::StoreLe32(bucket + 4, offset);
    for (const GraphicInfo& r : buckets[n]) {
      // Copies the structure as it lies in memory, so the layout of GraphicInfo is the file
      // layout.
      std::memcpy(p + kGraphicRecordsAt + offset, &r, sizeof r);
      offset += sizeof r;
    }
  }
  if (scramble) {
    p[0] = kDataScrambledMark;
    AdvDataScramble(p + kDataHeaderSize, uint32_t(out.size() - kDataHeaderSize));
  }
  *file = std::move(out);
  return true;
}

}  // namespace graphicdat
