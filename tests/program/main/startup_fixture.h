// Shared pieces of the start-up tests: scratch folders, file helpers, the
// platform double with the calls start-up makes, and recorded message boxes.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "program/engine/state/data_format.h"
#include "tests/support/fake_kuv.h"
#include "tests/support/temp_folder.h"
#include "host/file.h"
#include "program/engine/state/game_state.h"
#include "host/msgbox.h"
#include "host/path.h"
#include "host/sjis.h"
#include "program/engine/system/sound_settings.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/system/system_files.h"

namespace fs = std::filesystem;

inline void WriteBytes(const std::string& nativePath, const std::string& bytes) {
  fs::create_directories(fs::path(nativePath).parent_path());
  std::ofstream f(nativePath, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& nativePath) {
  std::ifstream f(nativePath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  host::StoreLe32(reinterpret_cast<uint8_t*>(s.data()), v);
  return s;
}

inline uint32_t Le32At(const std::string& bytes, size_t at) {
  return host::LoadLe32(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}

// The five script files, as small as they can be: an image without code
// and tables that hold exactly the units their counts name.
inline std::string ScriptSrc(uint32_t stamp) { return std::string("Qx20") + Le32(stamp) + Le32(12); }
inline std::string DataTable(uint32_t count, uint32_t unitSize) {
  return std::string(12, '\0') + Le32(count) + std::string(size_t(count) * unitSize, '\0');
}

inline void WriteScriptFiles(const std::string& folder, uint32_t stamp, uint32_t textCount, uint32_t fileCount) {
  WriteBytes(folder + "/Script.src", ScriptSrc(stamp));
  WriteBytes(folder + "/Text.dat", DataTable(textCount, kTextEntryMinSize));
  WriteBytes(folder + "/File.dat", DataTable(fileCount, kFileRecordSize));
  WriteBytes(folder + "/Mem.dat", DataTable(0, 1));
  WriteBytes(folder + "/Point.dat", DataTable(0, 1));
}

// GameState is big: always on the heap, zero-filled as the platform gives it.
struct GameStateFree {
  void operator()(GameState* gs) const {
    AdvSystemFileRelease(gs);
    std::free(gs);
  }
};
using GameStatePtr = std::unique_ptr<GameState, GameStateFree>;
inline GameStatePtr NewGameState() { return GameStatePtr(static_cast<GameState*>(std::calloc(1, sizeof(GameState)))); }

// The platform double as start-up uses it: files by absolute path or else by
// name from the game folder, the base folder, lists and memory, and the
// platform's defaults of the start-up record.
class StartupKuv {
 public:
  explicit StartupKuv(const std::string& gameFolder) {
    Current() = this;
    base_ = host::SjisPath(gameFolder);
    kuv.ServeLists();
    kuv.table.KuvFileCreate = [](const char* name, FileWindow* out) -> KuvFile {
      Current()->kuv.calls.emplace_back("KuvFileCreate");
      *out = FileWindow{0, 0, 0};
      std::string n = name ? name : "";
      auto parts = host::SplitSjisPath(n);
      if (parts.empty()) return KUV_INVALID_FILE;
      std::string path = n[0] == '/' ? n : Current()->base_ + "/" + parts.back();
      host::FileHandle h = host::CreateFile(path, host::kGenericRead, host::kFileShareRead, host::kOpenExisting, 0);
      if (h == host::kInvalidFile) return KUV_INVALID_FILE;
      uint32_t size = static_cast<uint32_t>(host::GetFileSize(h));
      *out = FileWindow{0, size, size};
      return h;
    };
    kuv.table.KuvGetFilePath = []() -> const char* { return Current()->base_.c_str(); };
    kuv.table.KuvSystemPathSet = [](const char* folder) {
      Current()->searchFolders.emplace_back(folder);
      return 1;
    };
    // A 1920 x 1080 desktop, or the fixed rect once one is set.
    kuv.table.KuvSetDesktopRect = [](int flag, int width, int height) {
      Current()->desktopFixed = flag != 0;
      Current()->fixedDesktop = KuvRect{0, 0, width, height};
    };
    kuv.table.KuvGetDesktopRect = [](KuvRect* out) {
      *out = Current()->desktopFixed ? Current()->fixedDesktop : KuvRect{0, 0, 1920, 1080};
      return 1;
    };
    kuv.table.KuvWindowGetPosCenter = [](int* out, int width, int height) {
      KuvRect d;
      Current()->kuv.table.KuvGetDesktopRect(&d);
      out[0] = (d.right - width) >> 1;
      out[1] = (d.bottom - height) >> 1;
      return 1;
    };
    kuv.table.KuvDefaultCreate = [](StartupParams* p) {
      *p = StartupParams{};
      p->title = "WindowTitle";
      p->className = "CLASS";
      p->style = 0x02CF0000;
      p->fps = 60;
      p->x = (1920 - 1280) / 2;
      p->y = (1080 - 720) / 2;
      p->width = 1280;
      p->height = 720;
      p->virtualWidth = 1280;
      p->virtualHeight = 720;
      p->surfaceCount = 256;
      p->reserved = 512;
      p->randomCount = 2048;
      p->flags = 0x441B;
      p->pacing = 2;
      p->aspect = 1;
      p->wmvFromFile = 1;
    };
  }
  ~StartupKuv() { Current() = nullptr; }

  static StartupKuv*& Current() {
    static StartupKuv* current = nullptr;
    return current;
  }
  int CallCount(const std::string& name) const {
    int n = 0;
    for (const auto& c : kuv.calls) n += c == name;
    return n;
  }

  FakeKuv kuv;
  std::vector<std::string> searchFolders;
  bool desktopFixed = false;
  KuvRect fixedDesktop{};

 private:
  std::string base_;
};

// Records every message box and answers from a queue (then the default).
class BoxRecorder {
 public:
  BoxRecorder() {
    host::SetMessageBoxHook([this](const host::MessageBoxRequest& r) {
      boxes.push_back(r);
      if (!answers.empty()) {
        int a = answers.front();
        answers.pop_front();
        return a;
      }
      return host::DefaultAnswer(r.style);
    });
  }
  ~BoxRecorder() { host::SetMessageBoxHook({}); }
  // Boxes with this (UTF-8) caption.
  int Count(const char* captionUtf8) const {
    int n = 0;
    for (const auto& b : boxes) n += b.caption == host::Utf8ToSjis(captionUtf8);
    return n;
  }

  std::vector<host::MessageBoxRequest> boxes;
  std::deque<int> answers;
};
