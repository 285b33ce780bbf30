// The rows the debug windows show: the main window's status and the
// watched values of kind-3 windows, with the sound windows' channel rows.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "host/format.h"
#include "host/sjis.h"
#include "kuv/core/system_core.h"
#include "kuv/debug/model.h"
#include "kuv/debug/rows.h"

namespace kuv::debug {

namespace {

using host::Format;

std::atomic<bool> g_soundMissing{false};

// Values of the game's memory, read while the game may write them.
int Peek(const int* p) { return p ? __atomic_load_n(p, __ATOMIC_RELAXED) : 0; }

std::string Binary(uint32_t word) {
  std::string s(32, '0');
  for (int i = 0; i < 32; ++i)
    if (word & (1u << (31 - i))) s[i] = '1';
  return s;
}

// Record layouts of the game's sound slots that the sound windows are bound
// to: the words per record; word 0 of each is the slot's sound handle.
struct SoundWindowShape {
  const char* head;  // printf form of the head row: slot number, handle
  int stride;
  bool stream;  // music: the stream rows too
};

const SoundWindowShape* ShapeOf(int id) {
  static const SoundWindowShape kSe{"se(%d) ch=&H%08X", 16, false};
  static const SoundWindowShape kBgm{"bgm(%d) ch=&H%08X", 23, true};
  static const SoundWindowShape kBgv{"bgv(%d) ch=&H%08X", 23, false};
  switch (id) {
    case kSeWindow: return &kSe;
    case kBgmWindow: return &kBgm;
    case kBgvWindow: return &kBgv;
    default: return nullptr;
  }
}

// The query type of a handle's bank (the inverse of the type-to-bank table
// of the sound channels), -1 for a handle of no bank.
int TypeOfKind(uint32_t kind) {
  static constexpr int kTypes[8] = {-1, 0, 3, 1, 4, 5, 6, 2};
  return kind < 8 ? kTypes[kind] : -1;
}

void ChannelRows(uint32_t handle, bool stream, int (*param)(int, int, int), std::vector<Row>& out) {
  int type = TypeOfKind(handle >> 28);
  if (!param) {
    g_soundMissing.store(true);  // said once, outside the model's lock
    return;
  }
  if (type < 0) return;
  int index = static_cast<int>(handle & 0x0FFFFFFFu);
  auto p = [&](int n) { return param(type, index, n); };
  int channelType = p(14);
  int single = channelType != 0 && channelType != 3;  // a static buffer, not a stream
  out.push_back({"", Format("[%d] init=%d / play=%d / reserved=%d / loop=%d / ogg=%d / single=%d / pause=%d", index,
                            p(7), p(8), p(17), p(9), p(10), single, p(12))});
  out.push_back({"", Format("    hFile=%08Xh / filename=%s", static_cast<uint32_t>(p(19)), "")});
  out.push_back({"", Format("    start=%d / end=%d / loop=%d / now=%d", p(0), p(2), p(1), p(6))});
  if (stream) {
    out.push_back({"", Format("    start=%d / end=%d / loop=%d / sendpos=%d", p(0), p(2), p(1), p(3))});
    out.push_back({"", Format("    totalpos=%d / prevCursor=%d", p(23), p(22))});
  }
  out.push_back({"", Format("    mode=%d / type=%d / fadetype=%d / fadetime=%d / vol=%d", p(13), channelType, p(15),
                            p(16), p(21))});
}

}  // namespace

std::vector<Row> WatchRows(const ListWindow& w) {
  std::vector<Row> rows;
  const SoundWindowShape* shape = ShapeOf(w.id);
  if (!shape) {
    rows.reserve(static_cast<size_t>(w.count));
    for (int i = 0; i < w.count; ++i) rows.push_back({std::to_string(i), std::to_string(Peek(w.values + i))});
    return rows;
  }
  int (*param)(int, int, int) = Sources().soundParam;
  for (int slot = 0; w.values && (slot + 1) * shape->stride <= w.count; ++slot) {
    uint32_t handle = static_cast<uint32_t>(Peek(w.values + slot * shape->stride));
    rows.push_back({std::to_string(slot), Format(shape->head, slot, handle)});
    if (handle) ChannelRows(handle, shape->stream, param, rows);
  }
  return rows;
}

void ReportMissingSources() {
  static std::atomic<bool> said{false};
  if (g_soundMissing.load() && !said.exchange(true)) KuvDebugPrintf(0, "", "sound channels : not built");
}

std::vector<Row> StatusRows(const MainWindow& m, int vram) {
  std::vector<Row> rows;
  SystemCore* core = Core();
  if (!core) return rows;
  const InputWords& in = core->input;
  rows.push_back({"mouse", Format("( %d, %d )[ %d, %d ] wheel = %d", in.mouseX.load(), in.mouseY.load(),
                                  in.moveX.load(), in.moveY.load(), in.wheel.load())});
  rows.push_back({"key", Binary(in.now.load())});
  rows.push_back({"joy", Binary(in.padNow.load())});
  rows.push_back({"fps", std::to_string(core->measuredFps.load())});
  rows.push_back({"task", std::to_string(core->liveTasks.load())});
  rows.push_back({"VRAM", vram >= 0 ? Format("%d M", vram) : std::string("-")});
  rows.push_back({"mem_cnt", std::to_string(core->allocCount.load())});
  uint32_t reg = static_cast<uint32_t>(m.registryCount);
  rows.push_back({"reg_cnt", Format("%d / %d", static_cast<int>(reg >> 16), static_cast<int>(reg & 0xFFFF))});
  rows.push_back({"ebp/esp", Format("%d / %d", Peek(m.ebp), Peek(m.esp))});
  rows.push_back({"mosaic", m.saveThumbnail ? SJ("●●●") : std::string("---")});
  rows.push_back({"keyrept", Binary(in.repeat.load())});
  rows.push_back({"str_no", std::to_string(m.stringNo)});
  rows.push_back({"action", m.action});
  return rows;
}

}  // namespace kuv::debug
