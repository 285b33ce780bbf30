// The archive layout, the writer, the entry-name rule and damaged archives.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

#include "tests/kuv/files/files_fixture.h"
#include "kuv/core/files/pac.h"
#include "kuv/core/files/pac_format.h"
#include "host/sjis.h"

namespace {

// Reads four bytes in little-endian order without a bounds check, so the caller must know that at
// + 4 lies within the string.
uint32_t U32At(const std::string& s, size_t at) { return host::LoadLe32(s.data() + at); }
// Overwrites four bytes in place and never grows the string, so the position must already exist.
void PutU32(std::string& s, size_t at, uint32_t v) { host::StoreLe32(s.data() + at, v); }

TEST(PacLayout, WriterPinsTheBytes) {
  const std::string a = SJ("ア.ogg");  // 83 41
  std::string bytes = MakePac({{"b.txt", "xy"}, {"dir\\a.txt", "hello"}, {a, "z"}});
  // A 12-byte header and 255 groups of 8 bytes end at 2052, and three 40-byte entries follow, so
  // the data starts at 2172. The data is 5 + 2 + 1 bytes, which makes 2180 in all.
  const uint32_t dataStart = 2052 + 3 * 40;
  ASSERT_EQ(bytes.size(), dataStart + 8);
  EXPECT_EQ(bytes.substr(0, 4), "KPAC");
  EXPECT_EQ(U32At(bytes, 4), 3u);
  EXPECT_EQ(U32At(bytes, 8), dataStart);
  // A group is numbered by the first byte of the stored name and holds the index of its first
  // entry, then a count. For an empty group only the count is pinned.
  for (uint32_t k = 0; k < 255; ++k) {
    const uint32_t count = U32At(bytes, 12 + k * 8 + 4);
    const uint32_t first = U32At(bytes, 12 + k * 8);
    if (k == 'A') { EXPECT_EQ(first, 0u); EXPECT_EQ(count, 1u); }
    else if (k == 'B') { EXPECT_EQ(first, 1u); EXPECT_EQ(count, 1u); }
    else if (k == 0x83) { EXPECT_EQ(first, 2u); EXPECT_EQ(count, 1u); }
    else EXPECT_EQ(count, 0u) << k;
  }
  // Entries stand in the order of their stored names, not in the order given to the writer, and
  // the data follows that same order. Offsets count from the start of the archive: 2172, 2177 and
  // 2179.
  struct { std::string name; uint32_t size, offset; } dir[] = {
      {"A.TXT", 5, dataStart}, {"B.TXT", 2, dataStart + 5}, {"\x83\x41.OGG", 1, dataStart + 7}};
  for (int j = 0; j < 3; ++j) {
    const size_t at = 2052 + 40 * j;
    std::string name = dir[j].name;
    name.resize(32, '\0');
    EXPECT_EQ(bytes.substr(at, 32), name) << j;
    EXPECT_EQ(U32At(bytes, at + 32), dir[j].size) << j;
    EXPECT_EQ(U32At(bytes, at + 36), dir[j].offset) << j;
  }
  EXPECT_EQ(bytes.substr(dataStart), "helloxyz");
}

TEST(PacLayout, WriterRefusesNamesItCannotStore) {
  std::string bytes, error;
  // Both names are stored as A.TXT, so a lookup could not tell them apart.
  EXPECT_FALSE(kuvpack::BuildPac({{"a.txt", "1"}, {"A.TXT", "2"}}, &bytes, &error));
  // One byte more than the 32-byte name field holds.
  EXPECT_FALSE(kuvpack::BuildPac({{std::string(33, 'n'), "1"}}, &bytes, &error));
  // Nothing is left of this name once its folder part is dropped.
  EXPECT_FALSE(kuvpack::BuildPac({{"folder\\", "1"}}, &bytes, &error));
  // An empty list is no error: it gives the header and an index of empty groups.
  EXPECT_TRUE(kuvpack::BuildPac({}, &bytes, &error));
  EXPECT_EQ(bytes.size(), 2052u);
}

TEST(PacNames, ReducedAndUpperCasedShiftJisAware) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"bg01.qim", "BG01.QIM"},
      {"Mask\\Mask01.bmp", "MASK01.BMP"},
      {"a/b\\c.txt", "C.TXT"},
      {"C:\\game\\x.y", "X.Y"},
      {SJ("表a.txt"), SJ("表A.TXT")},          // 95 5C: the trail byte is no separator
      {"x\\" + SJ("能力"), SJ("能力")},        // 94 5C at the end
      {SJ("ヂa"), SJ("ヂA")},                  // 83 61: the trail byte is no letter
      {SJ("ｱa.ogg"), SJ("ｱa.OGG")},            // a high byte takes the byte after it along
      {std::string(259, 'n'), std::string(259, 'N')},
      {"dir\\" + std::string(260, 'n'), ""},
      {"dir\\", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kuv::pac::EntryName(c.in), c.out) << c.in;
}

// Shift-JIS names in several first-byte groups (one of 60 names for the
// binary search), packed from a folder of UTF-8 names.
TEST_F(FilesTest, ArchiveFromFolderReadsBackByteForByte) {
  // The fixed seed gives the same file contents on every run.
  std::mt19937 rng(7);
  struct File {
    std::string utf8, data;
  };
  std::vector<File> files;
  for (const char* n : {"背景01.qim", "背景02.qim", "能力.txt", "表示.txt", "ソ.dat", "ア.dat", "ｱｲｳ.ogg",
                        "立ち絵.png", "abc.txt", "Zz.bin", "a", "empty.bin"})
    files.push_back({n, ""});
  // These names share the group of 'F', f100.bin to f159.bin, so finding one takes several search
  // steps.
  for (int i = 0; i < 60; ++i) files.push_back({"f" + std::to_string(100 + i) + ".bin", ""});
  for (File& f : files) {
    if (f.utf8 == "empty.bin") continue;
    // The length is 1 to 3000, so empty.bin stays the one file without data.
    f.data.resize(rng() % 3000 + 1);
    for (char& c : f.data) c = static_cast<char>(rng());
    WriteNative(root / "src" / f.utf8, f.data);
  }
  WriteNative(root / "src" / "empty.bin", "");
  fs::create_directories(root / "src" / "subfolder");  // not packed

  std::vector<kuvpack::PacFile> packed;
  std::string error, bytes;
  ASSERT_TRUE(kuvpack::CollectFolder((root / "src").string(), &packed, &error)) << error;
  ASSERT_EQ(packed.size(), files.size());
  ASSERT_TRUE(kuvpack::BuildPac(packed, &bytes, &error)) << error;
  WriteNative(root / "data.pac", bytes);
  // The folder "data" itself is never created; only data.pac beside it exists, so each hit must
  // come from the archive.
  ASSERT_EQ(KuvSystemPathSet(Folder("data").c_str()), 1);

  for (const File& f : files) {
    const std::string sjis = host::Utf8ToSjis(f.utf8);
    FileWindow w{};
    EXPECT_EQ(Open(sjis, &w), f.data) << f.utf8;
    EXPECT_GE(w.start, 2052u + 40 * files.size()) << f.utf8;
    // The window read again from the archive file itself.
    EXPECT_EQ(bytes.substr(w.start, w.size), f.data) << f.utf8;
  }
  // Index 8 is abc.txt in the list above; a name added before it would shift this.
  EXPECT_EQ(Open("ABC.TXT"), files[8].data);
  EXPECT_EQ(Open("F159.BIN"), files.back().data);
  // Absent names: an empty group, a filled group, a trail byte that is not
  // upper-cased (ヂ must not find ア).
  for (const char* n : {"q.txt", "f999.bin", "ヂ.dat", "背景03.qim"})
    EXPECT_EQ(Open(host::Utf8ToSjis(n)), "<none>") << n;
}

// A byte source that records what the lookup reads.
class CountingSource : public kuv::pac::Source {
 public:
  explicit CountingSource(const std::string& bytes) : mem_(bytes.data(), bytes.size()), size_(bytes.size()) {}
  int64_t Size() override { return static_cast<int64_t>(size_); }
  // The position is noted whether or not the seek succeeds.
  bool SeekTo(int64_t o) override { pos_ = o; return mem_.SeekTo(o); }
  bool SeekBy(int64_t d) override { pos_ += d; return mem_.SeekBy(d); }
  bool Read(void* b, uint32_t n) override {
    // Logged before the read is passed on, so a read that fails is counted too.
    reads.push_back({pos_, n});
    pos_ += n;
    return mem_.Read(b, n);
  }
  // Position and length of each read, in call order; seeks and size queries are not logged.
  std::vector<std::pair<int64_t, uint32_t>> reads;

 private:
  kuv::pac::MemorySource mem_;
  size_t size_;
  int64_t pos_ = 0;
};

TEST(PacLookup, ReadsTheIndexThenOneNamePerStep) {
  std::vector<kuvpack::PacFile> files;
  for (int i = 0; i < 100; ++i) files.push_back({"n" + std::to_string(1000 + i), std::to_string(i)});
  // This entry lies right behind the 100 names of group 'N', so a search that ran past its group
  // would have something to read there.
  files.push_back({"zeta", "z"});
  const std::string bytes = MakePac(files);

  {  // A first byte without entries: the index and nothing else.
    CountingSource src(bytes);
    EXPECT_FALSE(kuv::pac::FindEntry(src, "Q.TXT", nullptr));
    ASSERT_EQ(src.reads.size(), 1u);
    // The whole index of 255 * 8 bytes is fetched in one read.
    EXPECT_EQ(src.reads[0], (std::pair<int64_t, uint32_t>{12, 2040}));
  }
  {  // A first byte of 255 has no group at all.
    CountingSource src(bytes);
    EXPECT_FALSE(kuv::pac::FindEntry(src, "\xff", nullptr));
    EXPECT_TRUE(src.reads.empty());
  }
  // The first, an inner and the last entry of the group.
  for (int i : {0, 37, 99}) {
    CountingSource src(bytes);
    FileWindow w{};
    ASSERT_TRUE(kuv::pac::FindEntry(src, "N" + std::to_string(1000 + i), &w));
    EXPECT_EQ(bytes.substr(w.start, w.size), std::to_string(i));
    // Index, at most ceil(log2(101)) names, then size and offset.
    ASSERT_GE(src.reads.size(), 3u);
    // The 2 stands for the index read and the final read; 100 names need at most 7 halvings, since
    // 64 < 100 < 128.
    EXPECT_LE(src.reads.size(), 2u + 7u);
    for (size_t r = 1; r + 1 < src.reads.size(); ++r) {
      EXPECT_EQ(src.reads[r].second, 32u);
      // Each name read must begin exactly at the start of a 40-byte entry.
      EXPECT_EQ((src.reads[r].first - 2052) % 40, 0);
      EXPECT_LT(src.reads[r].first, 2052 + 100 * 40);  // inside the group
    }
    // Size and offset are adjacent, so one read after the match fetches both.
    EXPECT_EQ(src.reads.back().second, 8u);
  }
}

// Damaged copies of a good archive of A.TXT (entry 0) and B.TXT (entry 1):
// each is refused without reading outside the file.
TEST_F(FilesTest, DamagedArchivesFindNothing) {
  const std::string good = MakePac({{"a.txt", "hello"}, {"b.txt", "bye"}});
  // Group 'A' sits at 12 + 65 * 8 = 532. The data starts at 2132 and the archive ends at 2140, so
  // losing its last byte harms only B.TXT.
  const size_t groupA = 12 + 'A' * 8, entryA = 2052, entryB = 2092;
  // The wrapping cases use sums that look small in 32 bits: 0xFFFFFFF0 + 0x20 gives 0x10, so a
  // range check must not add in that width.
  struct Case {
    const char* what;
    const char* name;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"empty file", "a.txt", [](std::string& s) { s.clear(); }},
      {"index cut short", "a.txt", [](std::string& s) { s.resize(2051); }},
      {"header only", "a.txt", [](std::string& s) { s.resize(12); }},
      {"directory cut inside entry B", "b.txt", [=](std::string& s) { s.resize(entryB + 20); }},
      {"data cut short", "b.txt", [](std::string& s) { s.pop_back(); }},
      {"count past the directory", "a.txt", [=](std::string& s) { PutU32(s, groupA + 4, 3); }},
      {"count overflows", "a.txt", [=](std::string& s) { PutU32(s, groupA + 4, 0xFFFFFFFF); }},
      {"first + count wraps", "a.txt", [=](std::string& s) { PutU32(s, groupA, 0xFFFFFFF0); PutU32(s, groupA + 4, 0x20); }},
      {"first past the end", "a.txt", [=](std::string& s) { PutU32(s, groupA, 0xFFFFFFFF); PutU32(s, groupA + 4, 1); }},
      {"offset past the end", "a.txt", [=](std::string& s) { PutU32(s, entryA + 36, static_cast<uint32_t>(s.size())); }},
      {"size past the end", "a.txt", [=](std::string& s) { PutU32(s, entryA + 32, 0xFFFFFFFF); }},
      {"offset + size wraps", "a.txt", [=](std::string& s) { PutU32(s, entryA + 36, 0xFFFFFFF0); PutU32(s, entryA + 32, 0x20); }},
  };
  ASSERT_EQ(KuvSystemPathSet(Folder("data").c_str()), 1);
  // The intact archive is read first, which shows that the failures below come from the damage
  // alone.
  WriteNative(root / "data.pac", good);
  ASSERT_EQ(Open("a.txt"), "hello");
  ASSERT_EQ(Open("b.txt"), "bye");
  for (const Case& c : cases) {
    // Each case starts from a new copy, so damage does not add up.
    std::string bad = good;
    c.damage(bad);
    WriteNative(root / "data.pac", bad);
    EXPECT_EQ(Open(c.name), "<none>") << c.what;
    kuv::pac::MemorySource mem(bad.data(), bad.size());
    // The same bytes are searched directly, without the folder lookup. FindEntry takes a name
    // already reduced and upper-cased, and it must refuse bad sizes and offsets even when no
    // window is asked for.
    EXPECT_FALSE(kuv::pac::FindEntry(mem, kuv::pac::EntryName(c.name), nullptr)) << c.what;
  }
}

TEST_F(FilesTest, CommandLineToolPacksFilesAndFolders) {
  WriteNative(root / "in" / "One.txt", "1");
  WriteNative(root / "in" / "二.txt", "2");
  WriteNative(root / "loose.bin", "3");
  const std::string tool = KUVPACK_PATH;
  const std::string byDir = (root / "dir.pac").string(), byFiles = (root / "files.pac").string();
  ASSERT_EQ(std::system((tool + " " + byDir + " --dir " + (root / "in").string() + " " +
                         (root / "loose.bin").string()).c_str()), 0);
  ASSERT_EQ(std::system((tool + " " + byFiles + " " + (root / "loose.bin").string() + " " +
                         (root / "in" / "One.txt").string() + " " + (root / "in" / "二.txt").string()).c_str()), 0);
  // Both runs must give these bytes although their inputs came in different orders, because the
  // directory is sorted.
  const std::string expect = MakePac({{"ONE.TXT", "1"}, {SJ("二.TXT"), "2"}, {"LOOSE.BIN", "3"}});
  EXPECT_EQ(ReadNative(byDir), expect);
  EXPECT_EQ(ReadNative(byFiles), expect);
  // An output name without inputs must fail, as must an input that does not exist; the expected
  // error text is kept out of the test log.
  EXPECT_NE(std::system((tool + " " + byDir + " 2>/dev/null").c_str()), 0);
  EXPECT_NE(std::system((tool + " " + byDir + " " + (root / "nothing").string() + " 2>/dev/null").c_str()), 0);
}

}  // namespace
