/*
 * Writes the snapshot in buffer 1 to files in the save folder, reads such files back, and turns
 * file times into text. A write takes the bytes up to the save position, so the capture has to
 * come first. A read goes into a separate string, is checked there and only then replaces buffer
 * 1, which leaves the running state alone when a file is refused. AdvSaveBufferPut rewinds the
 * position so that AdvSnapshotRestore can read from the start.
 */
#include "program/engine/save/save_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/file.h"
#include "host/msgbox.h"
#include "host/path.h"
#include "host/sjis.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/system/startup_settings.h"
#include "program/kuvapi/kuv_api.h"

namespace {

// 32 bytes hold each name made here: even save-2147483648.dat has only 19 characters.
std::string Formatted(const char* format, int32_t value) {
  char name[32];
  std::snprintf(name, sizeof name, format, value);
  return name;
}

}  // namespace

std::string AdvSlotFileName(int32_t slot) { return slot == -1 ? "continue.dat" : Formatted("save%03d.dat", slot); }
std::string AdvSlotFilePath(int32_t slot) { return AdvSaveFolderFile(AdvSlotFileName(slot)); }
std::string AdvSwapFilePath() { return AdvSaveFolderFile("save_tmp.dat"); }
std::string AdvHistoryFilePath(int32_t id) { return AdvSaveFolderFile(Formatted("hist%08x.dat", id)); }

int AdvSaveFileWrite(GameContext* ctx, const std::string& path) {
  SaveState& s = ctx->save;
  if (!s.buffer1) return 0;
  // After a capture the position is the end of the image, so it is also the file's length.
  const uint32_t length = s.position < kSaveBufferBytes ? s.position : kSaveBufferBytes;
  // The thumbnail of now goes over the captured one only where it has the
  // captured size: a thumbnail resized since would run into the blocks.
  if (length >= kSnapThumbnailAt && s.thumbPixels &&
      int32_t(host::LoadLe32(s.buffer1 + kSnapThumbBytesAt)) == s.thumbBytes &&
      uint64_t(kSnapThumbnailAt) + uint32_t(s.thumbBytes) <= length)
    std::memcpy(s.buffer1 + kSnapThumbnailAt, s.thumbPixels, size_t(s.thumbBytes));
  // The text may have changed since the capture, so it is copied again, unless the image is too
  // short to contain the field.
  if (length >= kSnapTextAt + sizeof s.saveText) std::memcpy(s.buffer1 + kSnapTextAt, s.saveText, sizeof s.saveText);

  const std::string_view image(reinterpret_cast<const char*>(s.buffer1), length);
  switch (host::WriteWholeFileAtomic(path, image)) {
    case host::AtomicWrite::kOk:
      return 1;
    case host::AtomicWrite::kCreateFailed:
      Kuv().KuvDebugPrintf(0, "", "save error [%s]", path.c_str());
      return 0;
    case host::AtomicWrite::kWriteFailed:
      break;
  }
  // Reached only when writing failed after the file was created: the user hears of it here, while
  // the caller gets the same 1 as on success.
  host::ShowMessageBox(SJ("セーブに失敗しました。\n保存先の容量が不足していないか確認してください。"),
                       AdvStartupSettings().productName, host::kMbOk | host::kMbIconWarning | host::kMbTopmost);
  return 1;
}

bool AdvSaveFileFetch(const GameContext* ctx, const std::string& path, std::string* bytes) {
  bytes->clear();
  const host::FileHandle h = host::CreateFile(path, host::kGenericRead, host::kFileShareRead, host::kOpenExisting, 0);
  bool ok = h != host::kInvalidFile;
  if (ok) {
    const int64_t size = host::GetFileSize(h);
    // A file larger than the buffer is refused before it is read.
    ok = size >= 0 && size <= int64_t(kSaveBufferBytes);
    if (ok) {
      bytes->resize(size_t(size));
      uint32_t read = 0;
      // A short read counts as a failure even when the call itself succeeds.
      ok = host::ReadFile(h, bytes->data(), uint32_t(size), &read) && read == uint32_t(size);
    }
    host::CloseHandle(h);
  }
  // The check runs only on a completely read file, and a refusal empties the string, so no caller
  // sees partial bytes.
  ok = ok && AdvSnapshotCheck(ctx, reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
  if (!ok) {
    bytes->clear();
    Kuv().KuvDebugPrintf(0, "", "load error [%s]", path.c_str());
  }
  return ok;
}

void AdvSaveBufferPut(GameContext* ctx, const std::string& bytes) {
  SaveState& s = ctx->save;
  if (!s.buffer1 || bytes.size() > kSaveBufferBytes) return;
  std::memcpy(s.buffer1, bytes.data(), bytes.size());
  // Restoring stops at this mark, so the tail of a longer snapshot left in the buffer is not read.
  s.lengthMark = uint32_t(bytes.size());
  s.position = 0;
}

int AdvSaveFileRead(GameContext* ctx, const std::string& path) {
  std::string bytes;
  if (!AdvSaveFileFetch(ctx, path, &bytes)) return 0;
  AdvSaveBufferPut(ctx, bytes);
  return 1;
}

void AdvHistorySnapshotWrite(GameContext* ctx) {
  if (!ctx->state.historyJumpSwitch) return;
  int32_t* memory = ctx->vars.systemMemory;
  // The id is used up before the write, and a failed write does not give it back. From counter 4,
  // the counter, the newest id and skipPoint[0] all become 5 and the file is hist00000005.dat.
  memory[kHistoryIdCounter] += 1;
  memory[kHistoryIdNewest] = memory[kHistoryIdCounter];
  ctx->state.skipPoint[0] = memory[kHistoryIdCounter];
  const std::string path = AdvHistoryFilePath(memory[kHistoryIdCounter]);
  AdvSaveFileWrite(ctx, path);
  Kuv().KuvDebugPrintf(10, "", "history_save %s", path.c_str());
}

bool AdvSaveFileTime(const std::string& path, struct tm* out) {
  struct stat st {};
  if (::stat(host::NativePath(path).c_str(), &st) != 0) return false;
  const time_t when = st.st_mtime;
  // The caller's own struct is filled, so no static buffer is shared between calls.
  return localtime_r(&when, out) != nullptr;
}

std::string AdvSaveDateText(const struct tm& t, int32_t format) {
  // tm_wday counts from Sunday as 0, which is the order of this table. Years count from 1900 and
  // months from 0, so tm_year 124 with tm_mon 0 prints as 2024/01.
  static const char* const kDays[] = {"日", "月", "火", "水", "木", "金", "土"};
  char text[64];
  if (format == 1)
    std::snprintf(text, sizeof text, "%02d/%02d/%02d (%s)", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  host::Utf8ToSjis(kDays[t.tm_wday % 7]).c_str());
  else
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return text;
}

std::string AdvSaveTimeText(const struct tm& t, int32_t format) {
  char text[64];
  switch (format) {
    case 1:
      std::snprintf(text, sizeof text, SJ("%02d時%02d分%02d秒").c_str(), t.tm_hour, t.tm_min, t.tm_sec);
      break;
    case 2:
      std::snprintf(text, sizeof text, "%02d:%02d", t.tm_hour, t.tm_min);
      break;
    case 3:
      std::snprintf(text, sizeof text, SJ("%02d時%02d分").c_str(), t.tm_hour, t.tm_min);
      break;
    default:
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
      break;
  }
  return text;
}

