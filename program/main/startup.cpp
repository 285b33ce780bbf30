#include "program/main/startup.h"

#include <cstdio>
#include "program/main/modules.h"

#include <cstring>
#include <new>

#include "program/main/config_file.h"
#include "host/clock.h"
#include "host/file.h"
#include "host/ini.h"
#include "host/instance_lock.h"
#include "program/kuvapi/kuv_api.h"
#include "program/engine/run/main_task.h"
#include "host/path.h"
#include "host/sjis.h"
#include "program/engine/state/script_load.h"
#include "program/engine/system/game_end.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/system/system_files.h"
#include "program/engine/state/util.h"

namespace {

constexpr size_t kPathLimit = 260;
constexpr uintptr_t kIconResource = 101;
constexpr int32_t kSurfaceCount = 1535;
constexpr uint32_t kFlagRunInactive = 1u << 0;
constexpr uint32_t kFlagDirect3D = 1u << 3;
constexpr int32_t kPacingShortSleep = 0;

// The smallest window a user can drag to on the classic desktop; a stored
// window size below it is not taken.
constexpr int32_t kMinTrackWidth = 136;
constexpr int32_t kMinTrackHeight = 39;

// --- Helpers ----------------------------------------------------------------
int Box(const std::string& text, const std::string& caption, uint32_t style) {
  return host::ShowMessageBox(text, caption, style);
}

// A message format with one %s filled in.
std::string FillIn(const std::string& format, const std::string& value) {
  size_t at = format.find("%s");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + value + format.substr(at + 2);
}

std::string TrimBlanks(std::string_view s) {
  const char* blanks = " \n\r\t\f\v";
  size_t a = s.find_first_not_of(blanks);
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(blanks);
  return std::string(s.substr(a, b - a + 1));
}

std::string WithoutTabs(const char* s) {
  std::string out;
  for (; *s; ++s)
    if (*s != '\t') out.push_back(*s);
  return out;
}

// '/'-field n of a text (double-byte characters kept whole), or empty.
std::string Field(const std::string& text, int n) {
  char buf[kStartupNameSize] = {};
  if (UtilGetField(buf, sizeof buf, text.c_str(), n, '/') == 0) return {};
  return buf;
}

class MessageBoxScope {
 public:
  explicit MessageBoxScope(const std::function<int(const host::MessageBoxRequest&)>& hook) : set_(bool(hook)) {
    if (set_) host::SetMessageBoxHook(hook);
  }
  ~MessageBoxScope() {
    if (set_) host::SetMessageBoxHook({});
  }

 private:
  bool set_;
};

// Ends a start that failed after KuvInit: the platform goes, the program
// ends with 1.
int EndFailedStart() {
  Kuv().KuvUninit();
  return 1;
}

}  // namespace

void AdvApplyCommentsWords(const std::string& comments) {
  StartupSettings& s = AdvStartupSettings();
  s.rubyEnabled = 1;
  s.positionAdjust = 1;
  auto has = [&](const char* word) { return comments.find(word) != std::string::npos; };
  if (has(" SVGA")) {
    s.windowSizeIndex = 2;
  } else if (has(" VGA")) {
    s.windowSizeIndex = 1;
  } else if (has(" W600P")) {
    s.windowSizeIndex = 3;
  } else if (has(" FHD")) {
    s.windowSizeIndex = 5;
  }
  if (has(" -RUBY")) s.rubyEnabled = 0;
  if (has(" -GRPOS")) s.positionAdjust = 0;
  if (has("-BOOT2SKIP")) s.skipSingleInstance = 1;
  if (has("-DISWND")) {
    s.fixedDesktop = 1;
    Kuv().KuvDisableChangeWindowMode(1);
    Kuv().KuvSetDesktopRect(1, 1280, 720);
  }
}

void AdvApplySwitches(const std::string& line, StartupParams* p) {
  size_t pos = 0;
  while ((pos = line.find('/', pos)) != std::string::npos) {
    ++pos;
    auto word = [&](const char* w) {
      size_t n = std::strlen(w);
      if (line.compare(pos, n, w) != 0) return false;
      pos += n;
      return true;
    };
    if (word("MOVIESKIP")) {
      AdvStartupSettings().movieSkip = 1;
    } else if (word("DIB")) {
      p->flags &= ~kFlagDirect3D;
    } else if (word("VS")) {
      p->pacing = kPacingShortSleep;
    } else if (word("NA")) {
      p->flags &= ~kFlagRunInactive;
    } else if (word("DX")) {
      p->flags |= kFlagDirect3D;
    }
  }
}

void AdvSystemIniRead(const StartupEnvironment& e) {
  StartupSettings& s = AdvStartupSettings();
  std::string text;
  if (!AdvPlatformFileRead("System.ini", &text)) text.clear();
  std::string product = host::IniGetStringFromText(text, "initialize", "PRODUCT_NAME", "");
  if (!product.empty()) AdvCopyField(s.productName, sizeof s.productName, TrimBlanks(product));
  std::string company = host::IniGetStringFromText(text, "initialize", "COMPANY_NAME", "");
  if (!company.empty()) {
    AdvCopyField(s.companyName, sizeof s.companyName, TrimBlanks(Field(company, 0)));
    AdvCopyField(s.companySubName, sizeof s.companySubName, TrimBlanks(Field(company, 1)));
  }
  bool lossless = true;
  std::string name = host::SjisPath(e.programFileName, &lossless);
  if (name.size() < kPathLimit) AdvCopyField(s.programFileName, sizeof s.programFileName, name);
}

int AdvVersionInfoRead(const StartupEnvironment& e, const std::string& folder) {
  StartupSettings& s = AdvStartupSettings();
  AdvStartupSettingsClearNames();
  AdvCopyField(s.saveFolder, sizeof s.saveFolder, folder + "/save");

  auto refuse = [](const char* utf8) {
    Box(host::Utf8ToSjis(utf8), SJ("起動エラー"), host::kMbOk | host::kMbIconQuestion | host::kMbTopmost);
    return 0;
  };
  const VersionInfo& v = e.version;
  if (v.companyName.empty()) return refuse("ファイル情報に会社名が見つかりませんでした。[0x0004]");
  char field[kStartupNameSize] = {};
  UtilGetField(field, sizeof field, v.companyName.c_str(), 0, '/');
  AdvCopyField(s.companyName, sizeof s.companyName, WithoutTabs(field));
  field[0] = 0;
  UtilGetField(field, sizeof field, v.companyName.c_str(), 1, '/');
  AdvCopyField(s.companySubName, sizeof s.companySubName, WithoutTabs(field));
  if (v.productName.empty()) return refuse("ファイル情報に製品名が見つかりませんでした。[0x0006]");
  AdvCopyField(s.productName, sizeof s.productName, v.productName);
  if (v.originalFilename.empty()) return refuse("ファイル情報に実行ファイル名が見つかりませんでした。[0x0007]");
  AdvCopyField(s.programFileName, sizeof s.programFileName, v.originalFilename);

  // The archives are searched only while System.ini is read, so that it may
  // lie inside one.
  Kuv().KuvSystemPathInit();
  AdvArchiveDataLoad();
  AdvSystemIniRead(e);
  Kuv().KuvSystemPathUninit();

  AdvApplyCommentsWords(v.comments);

  if (e.saveFolderSystem) {
    AdvSaveFolderInit(folder, *e.saveFolderSystem);
  } else {
    AdvSaveFolderInit(folder, SaveFolderSystem(e.env));
  }
  if (!AdvSaveFolderCreate()) {
    Box(FillIn(SJ("セーブフォルダの作成に失敗しました。\nフォルダの指定先を確認してください。\n%s"), s.saveFolder),
        SJ("起動エラー"), host::kMbOk | host::kMbIconWarning | host::kMbTopmost);
    return 0;
  }
  return 1;
}

// The first-start question about the window mode, as a Yes/No box: Yes
// starts full screen. Nobody at the screen answers No (windowed).
int AdvStartDialog() {
  const StartupSettings& s = AdvStartupSettings();
  std::string systemFile = AdvSaveFolderFile("system.dat");
  if (host::PathExists(systemFile) && !host::IsDirectory(systemFile)) return 0;
  std::string text = SJ("初起動時のウインドウモードを設定します。") + "\n" + SJ("フルスクリーンでゲームを開始する。");
  int answer = Box(text, s.productName,
                   host::kMbYesNo | host::kMbIconQuestion | host::kMbDefButton2 | host::kMbTopmost);
  return answer == host::kIdYes ? 1 : 0;
}

int AdvGameMain(const StartupEnvironment& e) {
  AdvStartupSettingsReset();
  MessageBoxScope boxes(e.messageBox);
  StartupSettings& s = AdvStartupSettings();

  // The program's path and folder, measured and checked in their Shift-JIS form.
  bool lossless = true;
  std::string fullPath = host::SjisPath(e.programFolder + "/" + e.programFileName);
  if (fullPath.size() >= kPathLimit) {
    Box(SJ("フォルダー名が長すぎます。フォルダー名を短くするか、フォルダー階層の浅い場所へ移動し、起動してください。"),
        SJ("エラー フォルダー名"), host::kMbOk | host::kMbIconError | host::kMbTopmost);
    return 1;
  }
  std::string folder = host::SjisPath(e.programFolder, &lossless);
  if (!lossless) {
    Box(FillIn(SJ("フォルダー名に SHIFT-JIS 以外の文字コードが入っています。\nSHIFT-JISの文字コード以外を削除(下記の ? "
                  "の辺り)、\nまたは、インストール先を変更して起動してください。\n\n%s"),
               folder),
        SJ("エラー フォルダー名"), host::kMbOk | host::kMbIconError | host::kMbTopmost);
    return 1;
  }

  // The platform library comes from the program's own folder, never from a
  // search path; it stays loaded until the process ends. Every export is
  // checked here, so that a wrong library is refused before any platform
  // call rather than in the middle of a run.
  bool loaded = false;
  std::string error;
  if (e.loadPlatform) {
    loaded = e.loadPlatform();
  } else {
    loaded = KuvApiLoad(e.programFolder + "/dll/libkuv.so", &error);
  }
  if (!loaded) {
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    Box(SJ("kuv_d.dll が見つかりません"), "DLL NOT FOUND", host::kMbOk | host::kMbIconError);
    return 1;
  }

  // A test run with a stepped frame clock: the program's own clock is the
  // platform's frame stamp, so that ticks follow the frames.
  if (auto it = e.env.find("KUV_TEST_FRAME_MS"); it != e.env.end() && !it->second.empty())
    host::SetClockSource([] { return Kuv().KuvtimeGetTime(); });

  if (!AdvVersionInfoRead(e, folder)) return 1;

  // One game per save folder: the lock is the save folder itself, so two
  // starts that share it exclude each other whatever their environment.
  host::InstanceLock instance;
  if (!s.skipSingleInstance &&
      instance.Acquire(host::NativePath(s.saveFolder)) == host::InstanceLock::Result::kHeldElsewhere)
    return 1;

  StartupParams params{};
  Kuv().KuvDefaultCreate(&params);
  params.instance = 0;
  params.startCallback = AdvStartCallback;
  WindowSizeRow row = AdvWindowSizeRow(s.windowSizeIndex);
  params.width = row.width;
  params.height = row.height;
  params.virtualWidth = row.virtualWidth;
  params.virtualHeight = row.virtualHeight;

  KuvRect desk{};
  Kuv().KuvGetDesktopRect(&desk);
  if (desk.right - desk.left <= params.width || desk.bottom - desk.top <= params.height || s.fixedDesktop) {
    params.fullScreen = 1;
  } else {
    params.fullScreen = AdvStartDialog();
  }

  s.screenWidth = params.width;
  s.screenHeight = params.height;
  params.fps = 60;
  params.surfaceCount = kSurfaceCount;
  params.reserved = kSurfaceCount;
  params.title = s.productName;
  params.className = s.productName;
  params.icon = kIconResource;
  params.debug = 0;

  const std::string configPath = AdvSaveFolderFile("config.dat");
  ConfigRecord config{};
  if (AdvConfigRead(configPath, &config)) {
    AdvConfigToParams(config, &params);
    // A size the desktop cannot hold would fail every start: it falls back to
    // the default as a size below the smallest window does.
    if (params.width < kMinTrackWidth || params.width > desk.right - desk.left) params.width = s.screenWidth;
    if (params.height < kMinTrackHeight || params.height > desk.bottom - desk.top) params.height = s.screenHeight;
  } else {
    AdvConfigWrite(configPath, &params);
  }

  std::string commandLine;
  for (const std::string& a : e.args) commandLine += " " + a;
  AdvApplySwitches(commandLine, &params);

  s.started = 1;
  s.startValue = 1;
  AdvModulesInstall();
  // The platform showed its box; a launcher must see the failure too.
  if (!Kuv().KuvInit(&params)) return 1;

  AdvArchiveDataLoad();

  // Script data that would not load is told now, before the stamp check
  // could take it for a changed script and before any system file is
  // written for a game that never starts.
  if (const char* loadError = AdvScriptDataCheck()) {
    Box(loadError, s.productName, host::kMbOk | host::kMbIconError | host::kMbTopmost);
    return EndFailedStart();
  }

  if (!AdvSystemFileStampCheck()) {
    int answer = host::kIdYes;
    if (!s.fixedDesktop) {
      // Yes deletes the save data, so nobody's answer is taken as Yes: a
      // question that cannot be shown keeps the data and ends the start.
      answer = host::AskMessageBox(
          SJ("スクリプトファイルが更新されています。\nシステムデータ/セーブデータを削除しますか？"), SJ("検証結果"),
          host::kMbYesNo | host::kMbIconQuestion | host::kMbTopmost, 0);
      if (answer == 0) return EndFailedStart();
    }
    // No ends the program; after a deletion the game starts afresh.
    if (answer != host::kIdYes) {
      Kuv().KuvUninit();
      return 0;
    }
    if (!AdvSaveFolderClear()) {
      Box(SJ("データの削除に失敗しました。\n手動で削除してください。"), SJ("予期せぬエラー"),
          host::kMbOk | host::kMbIconQuestion | host::kMbTopmost);
      return EndFailedStart();
    }
  }

  // The game's debug windows exist only in debug mode, and the game always
  // starts with the debug flag 0.

  // A run that could not start its threads has shown its box.
  const bool runFailed = Kuv().KuvRun() < 0;

  // config.dat from the live values; the Direct3D bit is kept on so that a
  // run with "/DIB" is not remembered.
  StartupParams live = params;
  Kuv().KuvGetSystemParameters(&live);
  ConfigRecord out = AdvConfigFromParams(live);
  out.flags |= kFlagDirect3D;
  if (host::WriteWholeFileAtomic(configPath, AdvConfigBytes(out)) == host::AtomicWrite::kWriteFailed) {
    Box(FillIn(SJ("コンフィグ情報の保存に失敗しました。\n%s"), configPath), SJ("エラー報告"),
        host::kMbOk | host::kMbIconWarning | host::kMbTopmost);
  }

  Kuv().KuvUninit();
  s.productInfoFunction = nullptr;

  // A game that could not go on tells why once its window is gone.
  std::string reason;
  if (AdvGameFailure(&reason) != GameFailure::kNone) {
    Box(reason, s.productName, host::kMbOk | host::kMbIconError | host::kMbTopmost);
    return 1;
  }
  return runFailed ? 1 : 0;
}
