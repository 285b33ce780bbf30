// Frame animations: tasks, made as the first child of the current task so
// that they run before it in every walk, that flip a sprite through the
// cells of its image on the frame clock. The handle is the task's.
#include <cstring>

#include "kuv/core/task.h"
#include "kuv/include/kuv.h"

namespace {

// The task name tells the two kinds of animation apart, and with it the type of the task's data.
// The names must differ, and each must be created with the struct that its accessor below casts
// to.
constexpr const char* kCellName = "Animation";
constexpr const char* kTableName = "KuvAnimationEx";

enum : uint8_t { kHorizontal = 1, kVertical = 2 };

// Steps through equal cells in one row or column. The count is worked out on the task's first run,
// not at creation.
struct CellAnimation {
  KuvHandle sprite;
  int32_t interval;
  uint32_t lastStep;
  uint16_t frame, count;
  uint8_t mode, running, looped;
};

// Follows a caller's table, where each entry gives a rectangle, a duration and the index of the
// next entry. The table is kept by pointer, so it must stay valid as long as the animation uses
// it.
struct TableAnimation {
  KuvHandle sprite;
  const AnimationFrame* table;
  uint32_t duration;
  uint32_t start;
  int32_t index;  // -1: stopped for good
  int32_t running;
};

CellAnimation* Cell(KuvHandle task) {
  return static_cast<CellAnimation*>(kuv::TaskDataNamed(task, kCellName));
}
TableAnimation* Table(KuvHandle task) {
  return static_cast<TableAnimation*>(kuv::TaskDataNamed(task, kTableName));
}

void ShowCell(const CellAnimation& a) {
  if (a.mode == kVertical)
    KuvSpriteRectSetPos(a.sprite, 0, a.frame);
  else
    KuvSpriteRectSetPos(a.sprite, a.frame, 0);
}

void CellStep(void* data) {
  auto* a = static_cast<CellAnimation*>(data);
  // No whole cell in the image (a cell side of 0 or larger than the image):
  // there is nothing to step through.
  if (!a->running || a->count == 0) return;
  uint32_t now = KuvtimeGetTime();
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 it gives 32.
  // An interval of 0 steps on every run.
  if (now - a->lastStep < static_cast<uint32_t>(a->interval)) return;
  // With 3 cells the frame goes 0, 1, 2, then reaches 3 and returns to 0, which marks a loop.
  if (++a->frame == a->count) {
    a->frame = 0;
    a->looped = 1;
  }
  ShowCell(*a);
  // Counted from now, not from when the step was due, so lateness is not made up: at an interval
  // of 100, a step made at 112 puts the next at 212 or later.
  a->lastStep = now;
}

// First run of the task: measures the image, starts the clock and hands over to CellStep. It
// leaves the sprite's cell alone, so the first one set by stepping is cell 1 (or 0 if there is
// only one).
void CellFirst(void* data) {
  auto* a = static_cast<CellAnimation*>(data);
  SpriteInfo info{};
  a->count = 0;
  if (KuvSpriteGetInfo(a->sprite, &info)) {
    int32_t whole = a->mode == kVertical ? info.imageHeight : info.imageWidth;
    int32_t cell = a->mode == kVertical ? info.cellHeight : info.cellWidth;
    // Only whole cells count: an image 200 wide with cells of 64 gives 3. Otherwise the count
    // stays 0 and CellStep does nothing.
    if (cell > 0 && whole > 0) a->count = static_cast<uint16_t>(whole / cell);
  }
  a->frame = 0;
  a->looped = 0;
  a->lastStep = KuvtimeGetTime();
  KuvTaskChangeNext(CellStep);
}

void ShowEntry(KuvHandle sprite, const AnimationFrame& e) { KuvSpriteSetRect(sprite, &e.rect); }

void TableStep(void* data) {
  auto* a = static_cast<TableAnimation*>(data);
  if (!a->running || a->index < 0) return;
  uint32_t now = KuvtimeGetTime();
  if (now - a->start < a->duration) return;
  // An entry lasting 100 with next 1, then one lasting 50 with next -1, shows both in turn and
  // leaves the second on the sprite. The table carries no length, so next must be a valid index or
  // negative.
  int32_t next = a->table[a->index].next;
  // Any negative index ends the table; only -1 is written for it.
  if (next < 0) {
    a->index = -1;
    return;
  }
  a->index = next;
  a->duration = a->table[next].duration;
  ShowEntry(a->sprite, a->table[next]);
  a->start = now;
}

// The first entry's time runs from this first run, though KuvAnimationEx has already shown it.
void TableFirst(void* data) {
  auto* a = static_cast<TableAnimation*>(data);
  if (a->index >= 0) a->duration = a->table[a->index].duration;
  a->start = KuvtimeGetTime();
  KuvTaskChangeNext(TableStep);
}

// Only the flag changes, not the time of the last step. If the wait ran out during a stop, the
// animation steps on its first run after the start.
template <typename T>
int SetRunning(T* a, int32_t running) {
  if (!a) return 0;
  a->running = static_cast<decltype(a->running)>(running);
  return 1;
}

// The caller fills in the data after this returns. The first function reads it, so the task must
// not run before then.
template <typename T>
KuvHandle Create(TaskFunc first, const char* name, T** out) {
  void* data = nullptr;
  KuvHandle task = KuvTaskCreate(first, nullptr, sizeof(T), &data, 2, 0, name);
  *out = static_cast<T*>(data);
  return task;
}

}  // namespace

extern "C" KuvHandle KuvAnimation(KuvHandle sprite, int mode, int interval) {
  if (!sprite) return 0;
  CellAnimation* a = nullptr;
  KuvHandle task = Create(CellFirst, kCellName, &a);
  if (!task) return 0;
  a->sprite = sprite;
  a->interval = interval;
  // Horizontal wins unless only the vertical bit is set: of modes 0 to 3, only 2 is vertical.
  a->mode = (mode & 1) || !(mode & 2) ? kHorizontal : kVertical;
  a->running = 1;
  return task;
}

extern "C" int KuvAnimationStart(KuvHandle task) { return SetRunning(Cell(task), 1); }

extern "C" int KuvAnimationStop(KuvHandle task) { return SetRunning(Cell(task), 0); }

// Goes back to the first cell, which is (0, 0) in both directions. The running flag is kept, so a
// stopped animation stays stopped.
extern "C" int KuvAnimationReset(KuvHandle task) {
  CellAnimation* a = Cell(task);
  if (!a) return 0;
  KuvSpriteRectSetPos(a->sprite, 0, 0);
  a->lastStep = KuvtimeGetTime();
  a->frame = 0;
  a->looped = 0;
  return 1;
}

// Reading clears the mark, so several loops between two calls are reported once.
extern "C" int KuvAnimationLoopIs(KuvHandle task) {
  CellAnimation* a = Cell(task);
  if (!a || !a->looped) return 0;
  a->looped = 0;
  return 1;
}

extern "C" int KuvAnimationGetTime(KuvHandle task) {
  CellAnimation* a = Cell(task);
  return a ? a->interval : -1;
}

extern "C" int KuvAnimationSetTime(KuvHandle task, int ms) {
  CellAnimation* a = Cell(task);
  if (!a) return 0;
  a->interval = ms;
  // The present cell gets the whole new interval: changed to 50 when 90 have passed, it stays 50
  // more.
  a->lastStep = KuvtimeGetTime();
  return 1;
}

extern "C" int KuvAnimationRelease(KuvHandle task) {
  if (!Cell(task) && !Table(task)) return 0;
  return KuvTaskFree(task);
}

extern "C" KuvHandle KuvAnimationEx(KuvHandle sprite, const AnimationFrame* table) {
  if (!sprite || !table) return 0;
  TableAnimation* a = nullptr;
  KuvHandle task = Create(TableFirst, kTableName, &a);
  if (!task) return 0;
  a->sprite = sprite;
  a->table = table;
  a->index = 0;
  a->running = 1;
  ShowEntry(sprite, table[0]);
  return task;
}

// Returns 1 for a table that has ended too, but does not revive it, as its index stays -1;
// KuvAnimationResetEx does.
extern "C" int KuvAnimationStartEx(KuvHandle task) { return SetRunning(Table(task), 1); }

extern "C" int KuvAnimationStopEx(KuvHandle task) { return SetRunning(Table(task), 0); }

extern "C" int KuvAnimationResetEx(KuvHandle task, const AnimationFrame* table) {
  TableAnimation* a = Table(task);
  if (!a || !table) return 0;
  a->table = table;
  a->index = 0;
  // Unlike KuvAnimationReset, this also sets a stopped or ended animation going again.
  a->running = 1;
  ShowEntry(a->sprite, table[0]);
  a->duration = table[0].duration;
  a->start = KuvtimeGetTime();
  return 1;
}

extern "C" int KuvAnimationGetAnimationPoint(KuvHandle task) {
  TableAnimation* a = Table(task);
  return a ? a->index : -1;
}
