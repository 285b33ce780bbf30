/*
 * Loads, builds and stores system.dat, and registers the archives that archive.dat lists. One
 * layout function serves both reading and writing, so the two directions cannot drift apart.
 * AdvSystemFileLoad tries the read first and falls back on AdvSystemFileCreate, which also writes
 * the new file; its failure text travels through g_createError to the game-failure record. The
 * GameState owns two calloc'ed bit maps, which AdvSystemFileRelease frees. Release empties them,
 * so a write that should keep the maps must come before it.
 */
#include "program/engine/system/system_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "host/bytes.h"
#include "host/file.h"
#include "program/engine/state/data_format.h"
#include "program/engine/state/script_load.h"
#include "program/engine/system/game_end.h"
#include "program/kuvapi/kuv_api.h"
#include "host/msgbox.h"
#include "host/path.h"
#include "host/sjis.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/state/util.h"

namespace {

// Set by CreateFailed and read by AdvSystemFileLoad straight after a failed create, so it holds
// the reason of that attempt.
std::string g_createError;

// system.dat as one layout for both directions. Read, the bit maps point
// into the file's bytes; written, they are copied from the GameState.
struct SystemFileContent {
  uint16_t mark = kSystemFileMark;
  SystemRecord system;
  SoundSettingsBlock sound;
  int32_t memory[kSystemMemorySize];
  uint32_t textBytes = 0;
  uint8_t* textBits = nullptr;
  uint32_t fileBytes = 0;
  uint8_t* fileBits = nullptr;
};

// Stores a byte count followed by that many bytes. When reading, bits borrows from the cursor's
// buffer, so that buffer must stay alive until the map has been copied, and bits must never be
// freed.
void BitsLayout(host::ByteCursor& c, uint32_t& bytes, uint8_t*& bits) {
  host::Field(c, bytes);
  uint8_t* at = c.Take(bytes);
  if (!at) return;
  if (c.reading()) {
    bits = at;
  } else if (bytes) {
    std::memcpy(at, bits, bytes);
  }
}

// The order of these calls is the file format. The mark takes two bytes, which puts word 0 of the
// SystemRecord, the script stamp, at offset 2, where AdvSystemFileStampCheck reads it directly.
// Moving a field here breaks that check as well as existing files.
void SystemFileLayout(host::ByteCursor& c, SystemFileContent& f) {
  host::Field(c, f.mark);
  host::Field(c, f.system.words);
  AdvSoundSettingsLayout(c, f.sound);
  host::Field(c, f.memory);
  BitsLayout(c, f.textBytes, f.textBits);
  BitsLayout(c, f.fileBytes, f.fileBits);
}

// Counts of the two tables that size the bit maps.
bool ReadTableCounts(uint32_t* textCount, uint32_t* fileCount) {
  return AdvTableCount("Text.dat", kTextEntryMinSize, textCount) &&
         AdvTableCount("File.dat", kFileRecordSize, fileCount);
}

// A system file that cannot be built: logged, and the reason kept for the end.
int CreateFailed(const std::string& sjis) {
  Kuv().KuvErrorLogPrintf("%s", sjis.c_str());
  g_createError = sjis;
  return 0;
}

void WarnCount(const std::string& text) {
  host::ShowMessageBox(text, SJ("警告"), host::kMbOk | host::kMbIconWarning | host::kMbTopmost);
}

// Zero-filled, so entries that no stored bit covers start as unset. The memory comes from calloc
// and must go back through std::free. Null means that the allocation failed, which callers have to
// test.
uint8_t* NewBits(uint32_t bytes) { return static_cast<uint8_t*>(std::calloc(bytes, 1)); }

void ArchiveBox(const char* text) {
  host::ShowMessageBox(text, "error", host::kMbOk | host::kMbIconWarning | host::kMbTopmost);
}

// An archive name names a folder of the game: relative, and not climbing out.
bool IsGameRelative(std::string_view name) {
  bool absolute = false;
  auto parts = host::SplitSjisPath(name, &absolute);
  // A drive prefix such as "C:" is refused apart from the absolute test, because a path like "C:x"
  // has no leading separator.
  if (absolute || (name.size() >= 2 && name[1] == ':')) return false;
  for (const auto& part : parts)
    if (part == "..") return false;
  return !parts.empty();
}

}  // namespace

std::string AdvSystemFileImage(const GameState* gs) {
  SystemFileContent f;
  f.system = gs->system;
  f.sound = AdvSoundSettingsGet(&gs->ctx);
  std::memcpy(f.memory, gs->ctx.vars.systemMemory, sizeof f.memory);
  // The content borrows the GameState's maps without copying them. A null map leaves its count at
  // 0, so the file then holds just the four count bytes for it.
  if (gs->textReadBits) {
    f.textBytes = gs->textReadBytes;
    f.textBits = gs->textReadBits;
  }
  if (gs->fileSeenBits) {
    f.fileBytes = gs->fileSeenBytes;
    f.fileBits = gs->fileSeenBits;
  }
  std::string out;
  // The 8 covers the two 4-byte counts. Without any maps the image is 7866 + 8 = 7874 bytes.
  out.reserve(kSystemFileFixedBytes + 8 + f.textBytes + f.fileBytes);
  host::ByteCursor c = host::ByteCursor::Appender(&out);
  SystemFileLayout(c, f);
  return out;
}

int AdvSystemFileWrite(GameState* gs) {
  // A game whose data did not load has nothing to keep; what is on disk stays.
  if (AdvGameFailure() == GameFailure::kNotStarted) return 0;
  // The mode is asked from the platform at the moment of writing and stored in the GameState too,
  // so the image carries the current mode and not the one last loaded.
  gs->system.words[kSysWindowMode] = Kuv().KuvCheckWindowMode();
  std::string image;
  try {
    image = AdvSystemFileImage(gs);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (host::WriteWholeFileAtomic(AdvSaveFolderFile("system.dat"), image) != host::AtomicWrite::kOk) {
    Kuv().KuvErrorLogPrintf("%s", SJ("システムファイルの読み込みに失敗 [file open error]").c_str());
    return 0;
  }
  return 1;
}

// Pointers and counts are cleared together, so a second call does nothing and a later image sees
// empty maps. It has to run before anything overwrites the pointers, or the memory is lost.
void AdvSystemFileRelease(GameState* gs) {
  std::free(gs->textReadBits);
  std::free(gs->fileSeenBits);
  gs->textReadBits = gs->fileSeenBits = nullptr;
  gs->textReadBytes = gs->fileSeenBytes = 0;
}

// Everything that can fail happens on local copies first; the GameState is touched from the
// release call onward, where no failure return remains. That order is what lets the caller keep
// its old state after a 0.
int AdvSystemFileRead(GameState* gs, SystemFileStatus* status) {
  SystemFileStatus scratch;
  SystemFileStatus& why = status ? *status : scratch;
  std::string path = AdvSaveFolderFile("system.dat");
  if (!host::PathExists(path)) {
    why = SystemFileStatus::kMissing;
    return 0;
  }
  std::string file;
  // Set in advance, so the returns for an unreadable file, lack of memory and a bad layout all
  // report damage, and AdvSystemFileLoad then renames the file. Later steps overwrite it with
  // their own status.
  why = SystemFileStatus::kDamaged;
  try {
    if (!host::ReadWholeFile(path, file)) return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Every stored size must lie inside the file.
  auto f = std::make_unique<SystemFileContent>();
  if (!host::ReadRecord(file.data(), file.size(), *f, SystemFileLayout)) return 0;

  uint32_t textCount = 0, fileCount = 0;
  if (!ReadTableCounts(&textCount, &fileCount)) {
    why = SystemFileStatus::kNoTables;
    return 0;
  }
  // The maps take the size of the current tables, not the stored one. If the file was written with
  // 800 texts (101 bytes) and there are now 1000 (126 bytes), 101 bytes are copied and the last 25
  // stay zero. With fewer texts than before, the surplus is dropped.
  uint32_t textSize = AdvTextReadBytes(textCount), fileSize = AdvFileSeenBytes(fileCount);
  uint8_t* textBits = NewBits(textSize);
  uint8_t* fileBits = NewBits(fileSize);
  // Either pointer may be null here, and freeing null is harmless. The status is not kDamaged,
  // since the file itself was readable and must not be moved aside.
  if (!textBits || !fileBits) {
    std::free(textBits);
    std::free(fileBits);
    why = SystemFileStatus::kNoTables;
    return 0;
  }
  if (f->textBytes) std::memcpy(textBits, f->textBits, std::min(textSize, f->textBytes));
  if (f->fileBytes) std::memcpy(fileBits, f->fileBits, std::min(fileSize, f->fileBytes));

  // The old maps go before their pointers are replaced below; the new ones then belong to the
  // GameState.
  AdvSystemFileRelease(gs);
  gs->system = f->system;
  AdvSoundSettingsPut(&gs->ctx, f->sound);
  std::memcpy(gs->ctx.vars.systemMemory, f->memory, sizeof gs->ctx.vars.systemMemory);
  gs->textReadBits = textBits;
  gs->textReadBytes = textSize;
  gs->fileSeenBits = fileBits;
  gs->fileSeenBytes = fileSize;

  // The platform is told last, from the values just stored. AdvSoundSettingsApply reads the
  // context, so it must follow AdvSoundSettingsPut.
  Kuv().KuvWindowChangeMode(gs->system.words[kSysWindowMode]);
  Kuv().KuvEffectEnable(gs->system.words[kSysTransitions]);
  Kuv().KuvCursorSetAutoHideTime(static_cast<uint32_t>(gs->system.words[kSysCursorHideTime]));
  AdvSoundSettingsApply(&gs->ctx);
  why = SystemFileStatus::kOk;
  return 1;
}

// The release must precede the memset, which would otherwise wipe the map pointers without freeing
// them. The entry-file list is carried across by hand for the same reason. After a failure the
// GameState stays cleared and partly filled; a text map already allocated is still owned by it and
// freed by the next release.
int AdvSystemFileCreate(GameState* gs) {
  ListNode* entries = gs->entryFileList;
  AdvSystemFileRelease(gs);
  std::memset(static_cast<void*>(gs), 0, sizeof *gs);
  gs->entryFileList = entries;

  int32_t* w = gs->system.words;
  w[kSysTransitions] = 1;
  w[kSysDisplaySwitch] = 1;
  w[kSysLastSavedSlot] = -1;
  w[kSysAutoSpeed] = 50;
  w[kSysTextSpeed] = 50;
  w[kSysSetting10] = -1;
  w[kSysSetting11] = -1;
  AdvSoundSettingsDefault(&gs->ctx);

  uint32_t stamp = 0;
  if (!AdvPlatformFileWord("Script.src", kScriptStampOffset, &stamp)) return CreateFailed(SJ("システムファイルの作成に失敗。[Script.rc]"));
  w[kSysScriptStamp] = static_cast<int32_t>(stamp);

  uint32_t count = 0;
  if (!AdvTableCount("Text.dat", kTextEntryMinSize, &count)) return CreateFailed(SJ("システムファイルの作成に失敗。[Text.dat]"));
  // Going over the limit gives a warning and nothing more: the map is still sized for the full
  // count.
  if (count > kTextCountLimit) WarnCount(SJ("テキストワード数が基準値をオーバーしました。\n管理者に報告してください。"));
  gs->textReadBits = NewBits(AdvTextReadBytes(count));
  if (!gs->textReadBits) return CreateFailed(SJ("システムファイルの作成に失敗。[メモリ不足 : 0x00]"));
  // The size is set after the allocation has succeeded, so a null map never comes with a non-zero
  // size.
  gs->textReadBytes = AdvTextReadBytes(count);

  if (!AdvTableCount("File.dat", kFileRecordSize, &count)) return CreateFailed(SJ("システムファイルの作成に失敗。[File.dat]"));
  if (count > kFileCountLimit) WarnCount(SJ("画像ファイル数が基準値をオーバーしました。\n管理者に報告してください。"));
  gs->fileSeenBits = NewBits(AdvFileSeenBytes(count));
  if (!gs->fileSeenBits) return CreateFailed(SJ("システムファイルの作成に失敗。[メモリ不足 : 0x01]"));
  gs->fileSeenBytes = AdvFileSeenBytes(count);

  // The result is not tested. The defaults are already in memory, so the function returns 1 even
  // when the file could not be stored.
  AdvSystemFileWrite(gs);
  Kuv().KuvErrorLogPrintf("%s", SJ("システムファイルを作成。").c_str());
  return 1;
}

int AdvSystemFileLoad(GameState* gs) {
  SystemFileStatus status = SystemFileStatus::kMissing;
  if (AdvSystemFileRead(gs, &status)) return 1;
  // A damaged file is not overwritten by the defaults: it is kept aside.
  if (status == SystemFileStatus::kDamaged)
    host::RenameFile(AdvSaveFolderFile("system.dat"), AdvSaveFolderFile(kSystemFileKeptAside));
  if (AdvSystemFileCreate(gs)) return 1;
  // Each 0 from AdvSystemFileCreate passes through CreateFailed, so the text is fresh here.
  AdvGameFail(GameFailure::kNotStarted, g_createError);
  return 0;
}

int AdvSystemFileStampCheck() {
  std::string path = AdvSaveFolderFile("system.dat");
  FileWindow window{};
  // Opened to learn whether the file exists, and closed at once; the stamp is read separately.
  KuvFile h = Kuv().KuvFileCreate(path.c_str(), &window);
  if (h == KUV_INVALID_FILE) return 1;
  host::CloseHandle(h);
  uint32_t saved = 0, script = 0;
  // A file too short to hold a stamp is left to the read, which keeps it
  // aside; it does not count as a changed script.
  if (!AdvPlatformFileWord(path.c_str(), 2, &saved)) return 1;
  if (!AdvPlatformFileWord("Script.src", kScriptStampOffset, &script)) return 0;
  return saved == script ? 1 : 0;
}

int AdvArchiveDataLoad() {
  Kuv().KuvSystemPathSet("data");
  const char* baseText = Kuv().KuvGetFilePath();
  std::string base = baseText ? baseText : "";
  FileWindow window{};
  KuvFile h = Kuv().KuvFileCreate((base + "/data/archive.dat").c_str(), &window);
  if (h == KUV_INVALID_FILE) h = Kuv().KuvFileCreate((base + "/csv/archive.dat").c_str(), &window);
  if (h == KUV_INVALID_FILE) {
    ArchiveBox("ArchiveData Fail");
    return 0;
  }
  std::string text;
  try {
    // One byte more than the file, left zero, because the text is handed on as a C string.
    text.assign(size_t(window.size) + 1, '\0');
  } catch (const std::bad_alloc&) {
    host::CloseHandle(h);
    ArchiveBox("ArchiveData Memory Allocate");
    return 0;
  }
  uint32_t got = 0;
  // Reading starts at the window's own offset and covers its size alone. A short read counts as a
  // failure.
  bool ok = host::SetFilePointer(h, window.start, host::kFileBegin) >= 0 &&
            host::ReadFile(h, text.data(), window.size, &got) && got == window.size;
  host::CloseHandle(h);
  if (!ok) {
    ArchiveBox("ArchiveData Read Fail");
    return 0;
  }
  // As large as the whole text, so the first comma-separated field fits even when there is no
  // comma.
  std::string field(text.size(), '\0');
  if (UtilGetField(field.data(), int(field.size()), text.c_str(), 0, ',') == 0) {
    ArchiveBox("ArchiveData Read Fail");
    return 0;
  }
  field.resize(std::strlen(field.c_str()));
  std::string names;
  // Blanks and line breaks are dropped before the split at '|', so the list may run over several
  // lines: "a |\r\nb" becomes "a|b".
  for (char c : field)
    if (c != '\r' && c != '\n' && c != ' ' && c != '\t') names.push_back(c);

  // The archives beside the game, listed once, so that a name without an
  // archive costs no lookup of its own.
  const std::vector<std::string> beside = host::FindFiles(base, "*.pac");
  auto isBeside = [&](const std::string& file) {
    return std::any_of(beside.begin(), beside.end(),
                       [&](const std::string& b) { return host::SjisEqualNoCase(b, file); });
  };

  std::string name(names.size() + 1, '\0');
  for (int n = 0; UtilGetField(name.data(), int(name.size()), names.c_str(), n, '|') != 0; ++n) {
    const char* archive = name.c_str();
    // Tested before registration, so an empty or climbing name never becomes a search folder. The
    // loop goes on with the next name.
    if (!*archive || !IsGameRelative(archive)) continue;
    Kuv().KuvSystemPathSet(archive);
    // Touch the archive once so that its header is read at start-up. It is
    // opened where the search folder names it, not searched for through every
    // folder registered so far, so that a long list starts in linear time.
    const std::string pacName = std::string(archive) + ".pac";
    // The listing covers the game folder itself, so a name with a subfolder cannot be found in it
    // and is tried directly. A name skipped here stays registered as a search folder, and so does
    // one whose archive fails to open.
    const bool nested = host::SplitSjisPath(pacName).size() > 1;
    if (!nested && !isBeside(pacName)) continue;
    host::FileHandle pac = host::CreateFile(base + "\\" + pacName, host::kGenericRead, host::kFileShareRead,
                                            host::kOpenExisting, 0);
    if (pac != host::kInvalidFile) {
      uint8_t head[4];
      uint32_t read = 0;
      host::ReadFile(pac, head, sizeof head, &read);
      host::CloseHandle(pac);
    }
  }
  return 1;
}
