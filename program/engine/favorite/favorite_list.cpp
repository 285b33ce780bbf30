/*
 * Keeps the favourites in a fixed array and turns them into a text file and back, one line per
 * entry. Changes stay in memory until Write formats the array and replaces the file at path; Read
 * parses that file over the array, so path must be set before either. A deleted entry keeps its
 * slot with number -1 and is left out of the file, so writing and reading back closes the gaps.
 * AdvFavoriteList hands out the one list that its callers share.
 */
#include "program/engine/favorite/favorite_list.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "host/bytes.h"
#include "host/file.h"
#include "program/engine/state/util.h"

namespace {

constexpr size_t kMixRecordBytes = 32;
constexpr int kMixRecordsMax = 8;

// Copies text into a field of size bytes, cut between characters.
void Store(char* field, size_t size, std::string_view text) {
  // At most size - 1 bytes are kept, so the zero fill below always leaves a terminator and no rest
  // of an older, longer text.
  int keep = UtilCharacterCut(text.data(), int(text.size()), int(size) - 1);
  std::memcpy(field, text.data(), size_t(keep));
  std::memset(field + keep, 0, size - size_t(keep));
}

// A decimal with optional sign and leading white space, as far as it goes.
int32_t Decimal(std::string_view field) {
  // A field without digits gives 0.
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r'))) ++i;
  bool negative = i < field.size() && field[i] == '-';
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) ++i;
  int64_t value = 0;
  // The value stops growing once it is past INT32_MAX, though the digits are still consumed, so
  // the 64-bit sum cannot overflow. 99999999999 ends as 2147483647.
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    if (value <= INT32_MAX) value = value * 10 + (field[i] - '0');
  if (negative) value = -value;
  return int32_t(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
}

// The bytes from *p up to the next stop byte (or the end); *p moves to it.
std::string_view Until(const char* data, size_t size, size_t* p, char stop) {
  // A position past the end is pulled back to it, so a line that breaks off yields empty fields
  // instead of a read beyond the data.
  size_t start = *p < size ? *p : size;
  const void* at = std::memchr(data + start, stop, size - start);
  size_t end = at ? size_t(static_cast<const char*>(at) - data) : size;
  *p = end;
  return {data + start, end - start};
}

}  // namespace

void FavoriteList::Clear() {
  count = 0;
  std::memset(entries, 0, sizeof entries);
  path.clear();
}

int32_t FavoriteList::Add(int32_t number, const std::string& name, const std::string& voice, const std::string& text,
                          int32_t capacity) {
  // Deleted slots still count towards both limits, because count never shrinks on a delete.
  if (count >= kFavoriteEntryMax || count >= capacity) return -1;
  // A negative number asks for the next one: with 3 and 7 in the list the entry becomes 8, in an
  // empty list 0. Deleted entries hold -1 and do not affect this.
  if (number < 0) {
    number = 0;
    for (int32_t i = 0; i < count; ++i)
      if (entries[i].number >= number) number = entries[i].number == INT32_MAX ? INT32_MAX : entries[i].number + 1;
  }
  FavoriteEntry& e = entries[count];
  std::memset(&e, 0, sizeof e);
  e.number = number;
  Store(e.name, sizeof e.name, name);
  Store(e.text, sizeof e.text, AdvFavoriteStripTags(text.substr(0, sizeof e.text)));
  Store(e.voice, sizeof e.voice, voice);
  ++count;
  return number;
}

// The slot is marked and not closed up, so the indexes of the other entries stay valid.
bool FavoriteList::Delete(int32_t index) {
  if (!IndexOk(index)) return false;
  std::memset(&entries[index], 0, sizeof entries[index]);
  entries[index].number = -1;
  return true;
}

bool FavoriteList::Swap(int32_t a, int32_t b) {
  if (!IndexOk(a) || !IndexOk(b)) return false;
  std::swap(entries[a], entries[b]);
  return true;
}

void FavoriteList::VoiceSetStore(int32_t index, const std::string& set) {
  if (IndexOk(index)) Store(entries[index].voice, sizeof entries[index].voice, set);
}

int32_t FavoriteList::FindNumber(int32_t number) const {
  for (int32_t i = 0; i < count; ++i)
    if (entries[i].number == number) return i;
  return -1;
}

std::string FavoriteList::Format() const {
  std::string out;
  for (int32_t i = 0; i < count; ++i) {
    const FavoriteEntry& e = entries[i];
    if (e.number < 0) continue;
    char number[32];
    // Parse steps over this layout by fixed counts, so both must change together. A line looks
    // like 000012,1,"name","voice","text" and ends in CR LF.
    std::snprintf(number, sizeof number, "%06d,%1d,", e.number, int(e.flag));
    out += number;
    out += "\"" + std::string(e.name, strnlen(e.name, sizeof e.name)) + "\",\"" +
           std::string(e.voice, strnlen(e.voice, sizeof e.voice)) + "\",\"" +
           std::string(e.text, strnlen(e.text, sizeof e.text)) + "\"\r\n";
  }
  return out;
}

int32_t FavoriteList::Parse(const char* data, size_t size) {
  int32_t n = 0;
  size_t p = 0;
  while (p < size && n < kFavoriteEntryMax) {
    FavoriteEntry& e = entries[n];
    e.number = Decimal(Until(data, size, &p, ','));
    // Until stops on the stop byte itself. From there 1 steps over the comma, 2 over a comma and
    // the opening quote, 3 over the quote, comma and quote between texts, and the last 3 over the
    // closing quote and CR LF.
    p += 1;
    e.flag = int8_t(Decimal(Until(data, size, &p, ',')));
    p += 2;
    Store(e.name, sizeof e.name, Until(data, size, &p, '"'));
    p += 3;
    Store(e.voice, sizeof e.voice, Until(data, size, &p, '"'));
    p += 3;
    Store(e.text, sizeof e.text, Until(data, size, &p, '"'));
    p += 3;
    ++n;
  }
  count = n;
  return n;
}

bool FavoriteList::Write() const { return host::WriteWholeFileAtomic(path, Format()) == host::AtomicWrite::kOk; }

// Gives -1 and leaves the list alone if there is no path or the file cannot be read; an empty file
// gives 0 and an empty list.
int32_t FavoriteList::Read() {
  std::string bytes;
  if (path.empty() || !host::ReadWholeFile(path, bytes)) return -1;
  return Parse(bytes.data(), bytes.size());
}

FavoriteList& AdvFavoriteList() {
  static FavoriteList list;
  return list;
}

// Removes each stretch from < to the next >, so "a<b>c" becomes "ac". An unclosed < drops the rest
// of the text.
std::string AdvFavoriteStripTags(const std::string& text) {
  std::string out;
  bool inTag = false;
  for (char c : text) {
    if (!inTag && c == '<') inTag = true;
    else if (inTag) inTag = c != '>';
    else out.push_back(c);
  }
  return out;
}

// Builds one string from the voice and up to eight 32-byte name records, such as
// voice|NAME1|NAME2, with the record names in upper case.
std::string AdvFavoriteVoiceSet(const std::string& voice, const std::string& mix) {
  std::string set = voice;
  host::ByteCursor c = host::ByteCursor::Reader(mix);
  size_t full = 0;
  for (int attempt = 0; attempt < kMixRecordsMax; ++attempt) {
    char record[kMixRecordBytes];
    if (!c.Bytes(record, sizeof record)) break;
    ++full;
    std::string name(record, strnlen(record, sizeof record));
    for (size_t i = 0; i < name.size(); ++i) {
      // A byte from 0x80 up is taken as the first of a two-byte character and its second byte
      // skipped, since that one can lie between a and z and changing it would turn it into another
      // character.
      if (uint8_t(name[i]) >= 0x80) ++i;
      else if (name[i] >= 'a' && name[i] <= 'z') name[i] = char(name[i] - 'a' + 'A');
    }
    set += "|" + name;
    if (kMixRecordBytes * full >= mix.size()) break;
  }
  return set;
}
