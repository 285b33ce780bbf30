// A test double of the platform's function table. Every export records its
// call and returns zero until a test replaces the entry with its own function.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "program/kuvapi/kuv_api.h"

class FakeKuv {
 public:
  struct Trace {
    int window;
    std::string label;
    std::string text;
  };

  // Installs itself as the table in use; the destructor restores the loaded one.
  FakeKuv();
  ~FakeKuv();
  FakeKuv(const FakeKuv&) = delete;
  FakeKuv& operator=(const FakeKuv&) = delete;

  KuvApi table{};
  std::vector<std::string> calls;  // names of the exports called, in order
  bool recording = true;           // off: calls are not kept (benchmarks)
  std::vector<Trace> traces;       // KuvDebugPrintf lines (window id, label, text)
  std::vector<std::string> errorLog;

  // KuvFileCreate(Ex) open loose files of this folder (Shift-JIS path),
  // by the file name alone and without letter case, as the platform does.
  void ServeFilesFrom(const std::string& sjisFolder);
  std::string filesFolder;

  // Counted memory from the C heap (KuvMemoryAlloc, KuvMemoryFree,
  // KuvGetAllocCount); liveBlocks counts the blocks not yet freed.
  void ServeMemory();
  int liveBlocks = 0;

  // The list family in memory (KuvListCreate ... KuvListPrint), with nodes and
  // heads as counted blocks; serves memory as well.
  void ServeLists();

  // KuvtimeGetTime and KuvUpdateTime return now.
  void ServeClock();
  uint32_t now = 0;

  // KuvInputGetKeyOn, KuvInputGetKeyPush, KuvInputGetKeyPull, KuvInputGetKeyEx
  // (the frame's input events) and KuvInputGetWheel return these.
  void ServeInput();
  uint32_t keyOn = 0;
  uint32_t keyPush = 0;
  uint32_t keyPull = 0;
  uint32_t keyEvent = 0;
  int wheel = 0;

  // KuvTaskGetTaskData returns this block for every task.
  void ServeTaskData(void* data);
  void* taskData = nullptr;

  // Sprites in memory: KuvSpriteCreate, KuvSpriteLoad, KuvSpriteInfoCreate
  // (and FromCache), KuvSpriteRelease, the setters (recorded per sprite and
  // kept in its SpriteInfo), the size and info queries, KuvSpritePaint and a
  // CPU pixel store behind KuvSpriteLock/Unlock; KuvRenderGetActive gives
  // renderList. A load succeeds for a name of loadable, or a file of the
  // folder that ServeFilesFrom serves.
  struct Sprite {
    int width = 0, height = 0, priority = 0;
    std::string name;
    bool pixelsHeld = true;  // false: a size record (info) without pixels
    std::vector<uint32_t> pixels;
    SpriteInfo info{};
    std::vector<std::string> ops;  // "SetPos 1 2 3", "SetColor 80FF0000" ...
  };
  void ServeSprites();
  std::map<KuvHandle, Sprite> sprites;  // the live ones
  std::map<std::string, std::pair<int, int>> loadable;  // name -> width, height
  std::set<std::string> infoCache;  // names KuvSpriteInfoCreateFromCache knows
  bool useInfoCache = false;
  KuvHandle renderList = 0x77;
  KuvHandle nextSprite = 1;
  std::vector<std::string> released;  // names of released sprites, in order
  std::vector<std::string> loadsTried;  // names given to KuvSpriteLoad, in order
  Sprite* SpriteOf(KuvHandle h);

  // KuvRandomEx returns these in turn, from the start again after the last.
  void ServeRandom(std::vector<int> sequence);
  std::vector<int> randomSequence;
  size_t randomNext = 0;

  // Sound channels by bank as the platform keeps them (handle = index |
  // kind << 28; kinds 1-7 with 2, 2, 16, 16, 64, 16, 8 channels): loads of
  // the names in soundFiles (any letter case), reserved music channels,
  // play, fades, pause, volumes, pan, frequency, and the queries. A sound
  // that does not loop stops soundLengthMs[name] ms after it started, on
  // the fake clock (ServeClock's now; endless when no length is given); a
  // fade-in ends, and a fade-out stops the sound, after its time. PCM bytes
  // in soundPcm[name] are what KuvSoundGetPlayCursorToBuffer copies (from
  // the start), with the format of soundFormats[name] (16-bit stereo
  // 44,100 Hz unless given); these maps take upper-cased names with their
  // extension. Every sound call is logged in soundLog with
  // its arguments ("KuvSoundPlayFade 20000000 1 2000"; handles in hex).
  struct SoundChannel {
    bool loaded = false, reserved = false, playing = false, paused = false;
    int loop = 0, type = 0, volume = 10000, pan = 0, frequency = 0, status = 5;
    int fadeState = 0;  // 0 none, 1 in, 2 out
    uint32_t fadeStart = 0, fadeMs = 0, playStart = 0;
    float gain = 0.0f;
    SoundLoopRecord loopRecord{};
    std::string name;
  };
  void ServeSound();
  std::map<int, std::vector<SoundChannel>> soundBanks;  // by kind
  std::set<std::string> soundFiles;                     // upper-cased names with extension
  std::map<std::string, uint32_t> soundLengthMs;
  std::map<std::string, std::string> soundPcm;
  std::map<std::string, SoundWaveFormat> soundFormats;
  int primaryVolume = 10000;
  int typeVolumes[8] = {10000, 10000, 10000, 10000, 0, 0, 0, 0};
  std::vector<std::string> soundLog;
  // Adds a file that loads (the name with its extension; any letter case).
  void AddSound(const std::string& name, uint32_t lengthMs = 0);
  // The channel of a handle, or null.
  SoundChannel* SoundOf(SoundHandle h);
  // The log lines that begin with prefix.
  std::vector<std::string> SoundCalls(const std::string& prefix) const;

  // Trace texts of one window.
  std::vector<std::string> TraceTexts(int window) const;
  // The fake that is installed, for the table's functions.
  static FakeKuv* Current();
};
