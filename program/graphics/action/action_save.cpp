// Block 26 of the snapshot: the engine's words, the easing window, and each
// running list with its header and the lines that hold sections, each line
// after its index, the lines ended by 0xFFFFFFFF. Live states are not
// stored (their word is 0): a loaded list starts again from the first
// section of every line, its clock starting at the load.
#include <cstring>
#include <utility>

#include "host/bytes.h"
#include "program/engine/save/snapshot.h"
#include "program/graphics/action/action_engine.h"
#include "program/graphics/action/action_kinds.h"
#include "program/graphics/action/action_state.h"
#include "program/graphics/object/graphic_object.h"
#include "program/kuvapi/kuv_api.h"

namespace {

using host::ByteCursor;
using host::Field;

constexpr uint32_t kEndOfLines = 0xFFFFFFFFu;

struct ListHeader {
  int32_t passFlag, lineMarker, reserved;
  uint32_t start;
  int32_t limit, mode;
};

void HeaderFields(ByteCursor& c, ListHeader& h) {
  Field(c, h.passFlag);
  Field(c, h.lineMarker);
  Field(c, h.reserved);
  Field(c, h.start);
  Field(c, h.limit);
  Field(c, h.mode);
}

// A line as stored: count, a state word (written 0, ignored when read), the
// 120 sections.
void LineFields(ByteCursor& c, ActionLine& line) {
  Field(c, line.count);
  uint32_t state = 0;
  Field(c, state);
  for (ActionSection& s : line.sections) Field(c, s.words);
}

// What the reader no longer trusts: a count beyond the line drops it, a kind
// beyond the table only takes its time, a target beyond the pool is none.
void LineSanitise(ActionLine& line) {
  if (line.count < 0 || line.count > kActionSectionCount) {
    std::memset(&line, 0, sizeof line);
    return;
  }
  line.state = 0;
  for (int n = 0; n < line.count; ++n) {
    int32_t* w = line.sections[n].words;
    if (w[kSectionKind] < 0 || w[kSectionKind] >= kActionKindCount) w[kSectionKind] = kActionWait;
    if (!AdvActionKindTargetsById(w[kSectionKind]) && (w[0] < -1 || w[0] >= kPoolSize)) w[0] = -1;
  }
}

}  // namespace

void AdvActionSave(GameContext* ctx, ByteCursor& c) {
  ActionEngine& e = ctx->actions;
  EaseWindow& w = AdvEaseWindow();
  Field(c, e.active);
  Field(c, e.clearFlags);
  Field(c, e.stopFlags);
  Field(c, w.start);
  Field(c, w.end);
  for (ActionList& l : e.lists) {
    int32_t running = l.running;
    Field(c, running);
    if (!running) continue;
    ListHeader h{l.passFlag, l.lineMarker, l.reserved, l.start, l.limit, l.mode};
    HeaderFields(c, h);
    for (uint32_t k = 0; k < uint32_t(kActionLineCount); ++k) {
      if (l.lines[k].count == 0) continue;
      Field(c, k);
      LineFields(c, l.lines[k]);
    }
    uint32_t end = kEndOfLines;
    Field(c, end);
  }
}

namespace {

// Reads the block into the engine, or with e null only passes over it. A
// block cut short ends at the cursor's end with what was read.
void Read(ByteCursor& c, ActionEngine* e) {
  int32_t active = 0, flags[2][kActionListCount];
  EaseWindow w{};
  Field(c, active);
  Field(c, flags[0]);
  Field(c, flags[1]);
  Field(c, w.start);
  Field(c, w.end);
  if (c.overrun()) return;
  KuvApi& kuv = Kuv();
  if (e) {
    e->active = active >= 0 && active < kActionListCount ? active : 0;
    std::memcpy(e->clearFlags, flags[0], sizeof e->clearFlags);
    std::memcpy(e->stopFlags, flags[1], sizeof e->stopFlags);
    // As set_action_ease_range holds it.
    uint32_t start = uint32_t(w.start) > 1000 ? 0 : uint32_t(w.start);
    uint32_t end = uint32_t(w.end) > 1000 ? 1000 : uint32_t(w.end);
    if (end < start) std::swap(start, end);
    AdvEaseWindow() = {int32_t(start), int32_t(end)};
    kuv.KuvUpdateTime();
  }
  for (int i = 0; i < kActionListCount; ++i) {
    int32_t running = 0;
    if (!Field(c, running)) return;
    if (!running) continue;
    ListHeader h{};
    HeaderFields(c, h);
    if (c.overrun()) return;
    ActionList* l = e && h.mode >= kActionModeRun && h.mode <= kActionModeLoop ? &e->lists[i] : nullptr;
    if (l) {
      for (const ActionLine& line : l->lines) AdvActionStateFree(line.state);
      std::memset(l, 0, sizeof *l);
      l->running = 1;
      l->passFlag = h.passFlag;
      l->lineMarker = h.lineMarker;
      l->reserved = h.reserved;
      l->limit = h.limit;
      l->mode = h.mode;
      l->start = kuv.KuvtimeGetTime();
    }
    for (;;) {
      uint32_t index = 0;
      if (!Field(c, index) || index == kEndOfLines) break;
      if (index >= uint32_t(kActionLineCount) || !l) {
        c.Skip(sizeof(ActionLine));
        continue;
      }
      ActionLine& line = l->lines[index];
      LineFields(c, line);
      if (c.overrun()) {
        std::memset(&line, 0, sizeof line);
        break;
      }
      LineSanitise(line);
    }
    if (c.overrun()) return;
  }
}

}  // namespace

void AdvActionLoad(GameContext* ctx, ByteCursor& c) { Read(c, &ctx->actions); }

bool AdvActionCheck(const GameContext*, ByteCursor& c) {
  Read(c, nullptr);
  return c.ok();
}

void AdvActionSnapshotBlocksRegister() {
  AdvSnapshotBlockRegister(kBlockActions, {AdvActionSave, AdvActionLoad, AdvActionCheck});
}
