// Group 0x03, a layer's pixel bytes seen by the script through lock tokens,
// the render-target list recorded in the layer's slots, and the two
// compositor transfers between layer sprites.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/sjis.h"
#include "program/compositor/compositor.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/graphics/pixel/child_ops.h"
#include "program/graphics/pixel/lock_tokens.h"
#include "program/kuvapi/kuv_api.h"

namespace {

// Zero stands both for a layer without an object and for an object without a sprite, so callers
// need a single test. Every caller that takes the layer from the script runs GraphLayerOk on it
// first.
KuvHandle Sprite(GameContext* ctx, int32_t layer) {
  const GraphicObject* o = GraphLayerObject(ctx, layer);
  return o ? o->hSprite : 0;
}

// The same text serves two cases: a slot number out of range, and a source layer in
// SpRenderListAdd that has no sprite. The number printed is then a layer and not a slot.
void RangeTrace(int32_t value) {
  CommandTraceTo(0, SJ("graph error : 範囲外の値を指定しています。no = %d").c_str(), value);
}

// The second and third arguments name script temp cells that receive the token and the pitch. The
// token is what the read, write and copy commands later take back as their pointer argument.
int SpLockMemory(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), i = AdvArgPop(ctx), j = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  int32_t* pi = GraphTempMemory(ctx, i, 1);
  int32_t* pj = GraphTempMemory(ctx, j, 1);
  // Both cells must resolve before either is written. They are then zeroed ahead of the skip and
  // sprite tests, so a script that gets no lock finds token 0 and pitch 0 instead of stale values.
  if (!pi || !pj) return 0;
  *pi = *pj = 0;
  const KuvHandle sprite = Sprite(ctx, layer);
  if (GraphSkipping(ctx) || !sprite) return 1;
  int32_t pitch = 0;
  const uint32_t token = AdvLockTokenStart(layer, sprite, &pitch);
  *pi = int32_t(token);
  *pj = pitch;
  return 1;
}

int SpUnlockMemory(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  // SpLockMemory starts no token while skipping, so none is ended here either.
  if (!GraphSkipping(ctx)) AdvLockTokenEnd(layer);
  return 1;
}

int Read(GameContext* ctx, int size) {
  const int32_t layer = AdvArgPop(ctx), pointer = AdvArgPop(ctx), offset = AdvArgPop(ctx);
  // The result is set before any check, so a refused layer or offset reads as 0 and not as the
  // result of an earlier command.
  AdvSetResult(ctx, 0);
  if (!GraphLayerOk(layer)) return 0;
  LockedBytes bytes(ctx, layer, uint32_t(pointer));
  const int64_t at = bytes.At(offset, size);
  if (at < 0) return 1;
  // Starting from zero makes a byte read unsigned: on a little-endian machine a stored 0xFF gives
  // 255, not -1. The memcpy also lets the script read a dword from an offset that is not a
  // multiple of four.
  uint32_t value = 0;
  std::memcpy(&value, bytes.bytes() + at, size_t(size));
  AdvSetResult(ctx, int32_t(value));
  return 1;
}
int SpReadByte(GameContext* ctx) { return Read(ctx, 1); }
int SpReadDword(GameContext* ctx) { return Read(ctx, 4); }

// Takes the same three arguments as Read, then the value. One byte keeps the low part only, so
// 0x1234 stores 0x34 on a little-endian machine. An offset that At refuses writes nothing, yet the
// command still succeeds.
int Write(GameContext* ctx, int size) {
  const int32_t layer = AdvArgPop(ctx), pointer = AdvArgPop(ctx), offset = AdvArgPop(ctx);
  const uint32_t value = uint32_t(AdvArgPop(ctx));
  if (!GraphLayerOk(layer)) return 0;
  LockedBytes bytes(ctx, layer, uint32_t(pointer));
  const int64_t at = bytes.At(offset, size);
  if (at >= 0) std::memcpy(bytes.bytes() + at, &value, size_t(size));
  return 1;
}
int SpWriteByte(GameContext* ctx) { return Write(ctx, 1); }
int SpWriteDword(GameContext* ctx) { return Write(ctx, 4); }

struct CopyArgs {
  int32_t layer, pointer, offset, sourceLayer, sourcePointer, sourceOffset, count;
};
CopyArgs PopCopy(GameContext* ctx) {
  CopyArgs a;
  // The order of this list is the order in which the script's arguments are popped; changing it
  // changes the command format of both sp_copy_memory and sp_get_info.
  for (int32_t* v : {&a.layer, &a.pointer, &a.offset, &a.sourceLayer, &a.sourcePointer, &a.sourceOffset, &a.count})
    *v = AdvArgPop(ctx);
  return a;
}

// The source and destination windows: one lock when both are the same layer.
struct Pair {
  LockedBytes dst;
  LockedBytes other;
  bool same;
  // Stays -1 when the source has no usable window, which is what valid() tests.
  int64_t sourceStart = -1;
  // Borrowed from dst or other, so it must not be used after the Pair is gone.
  uint8_t* sourceBytes = nullptr;
  int64_t sourceSize = 0;
  // For two different layers each gets its own window, destination first. For one layer, other is
  // built with layer -1 and the source pointer is resolved inside dst's window, so both pointers
  // may name different starts in the same bytes.
  Pair(GameContext* ctx, const CopyArgs& a)
      : dst(ctx, a.layer, uint32_t(a.pointer)),
        other(ctx, a.layer == a.sourceLayer ? -1 : a.sourceLayer, uint32_t(a.sourcePointer)),
        same(a.layer == a.sourceLayer) {
    if (same) {
      sourceStart = dst.StartOf(uint32_t(a.sourcePointer));
      sourceBytes = dst.bytes();
      sourceSize = dst.size();
    } else if (other.valid()) {
      sourceStart = other.Start();
      sourceBytes = other.bytes();
      sourceSize = other.size();
    }
  }
  bool valid() const { return dst.valid() && sourceStart >= 0; }
};

int SpCopyMemory(GameContext* ctx) {
  const CopyArgs a = PopCopy(ctx);
  if (!GraphLayerOk(a.layer) || !GraphLayerOk(a.sourceLayer)) return 0;
  Pair p(ctx, a);
  // A negative source offset has to be refused here, because the test below checks only the upper
  // end of the source.
  if (!p.valid() || a.offset < 0 || a.sourceOffset < 0 || a.count <= 0) return 1;
  const int64_t to = p.dst.At(a.offset, a.count);
  const int64_t from = p.sourceStart + a.sourceOffset;
  // The copy is all or nothing. With a source of 100 bytes, start 0, offset 90 and count 20, the
  // end would be 110, so no byte moves and the command still returns 1.
  if (to < 0 || from + a.count > p.sourceSize) return 1;
  // Source and destination may overlap when both are the same layer, which memcpy does not allow.
  std::memmove(p.dst.bytes() + to, p.sourceBytes + from, size_t(a.count));
  return 1;
}

// Adds the size once to a negative offset, then reduces a large one: for size 100, -5 gives 95 and
// 250 gives 50, but -150 gives -50. Callers must therefore still test for a negative result. The
// size is a divisor and must not be zero.
int64_t Wrap(int64_t offset, int64_t size) {
  if (offset < 0) offset += size;
  if (offset >= size) offset %= size;
  return offset;
}

// One byte lane: every fourth byte from the source into the destination,
// the source wrapping to its start (same lane) at its end.
int SpGetInfo(GameContext* ctx) {
  const CopyArgs a = PopCopy(ctx);
  if (!GraphLayerOk(a.layer) || !GraphLayerOk(a.sourceLayer)) return 0;
  Pair p(ctx, a);
  if (!p.valid() || a.count <= 0) return 1;
  const int64_t d = p.dst.size(), s = p.sourceSize;
  int64_t to = Wrap(p.dst.Start() + a.offset, d);
  int64_t from = Wrap(p.sourceStart + a.sourceOffset, s);
  if (to < 0 || from < 0) return 1;
  int64_t count = a.count;
  // The destination does not wrap; the count is cut to the whole groups of four left in it. With d
  // 100 and to 92 that is 2 bytes, at 92 and 96.
  if ((d - to) / 4 < count) count = (d - to) / 4;
  for (int64_t k = 0; k < count; ++k, to += 4, from += 4) {
    if (from >= s) from %= 4;
    // A source shorter than its lane number has no byte to restart from: with s 2 and from 3, the
    // remainder is still 3.
    if (from >= s) break;
    p.dst.bytes()[to] = p.sourceBytes[from];
  }
  return 1;
}

// Render-target list.

int SpRenderListClear(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  // Every slot of the layer is emptied, including those written by the pixel commands, since they
  // share childOps. The library's list is cleared without naming a layer.
  for (LayerChildOp& op : ctx->layers[layer].childOps) op = LayerChildOp{};
  Kuv().KuvTargetRenderListClear();
  return 1;
}

int SpRenderListAdd(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), source = AdvArgPop(ctx), slot = AdvArgPop(ctx);
  if (!GraphLayerOk(layer) || !GraphLayerOk(source)) return 0;
  if (slot < 0 || slot >= kLayerChildOpCount) {
    RangeTrace(slot);
    return 0;
  }
  LayerRecord& r = ctx->layers[layer];
  // The slot is recorded only if the target layer has a sprite, while the source joins the
  // library's list either way. The mode bit is OR-ed in, so one slot can hold both an add and a
  // draw; source is simply replaced by the later command.
  if (Sprite(ctx, layer)) {
    r.childOps[slot].mode |= kChildListAdd;
    r.childOps[slot].source = source;
    r.flags |= kLayerChildren;
  }
  if (const KuvHandle s = Sprite(ctx, source)) {
    Kuv().KuvTargetRenderListAdd(s);
    return 1;
  }
  RangeTrace(source);
  return 0;
}

int SpRenderListDraw(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), slot = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  if (slot < 0 || slot >= kLayerChildOpCount) {
    RangeTrace(slot);
    return 0;
  }
  LayerRecord& r = ctx->layers[layer];
  // Recorded ahead of the skip test, so the slot is filled even when nothing is drawn now. Only
  // the draw bit is passed to the applier, whatever other bits the slot has gathered.
  r.childOps[slot].mode |= kChildListDraw;
  r.childOps[slot].source = layer;
  r.flags |= kLayerChildren;
  if (GraphSkipping(ctx)) return 1;
  return AdvChildOpApply(ctx, layer, kChildListDraw, r.childOps[slot]);
}

// Compositor transfers.

struct Transfer {
  int32_t layer, dx, dy, dw, dh, source, sx, sy, sw, sh, flags, colour, angle, pivotX, pivotY, hue, saturation,
      value;
};

// Shared by both transfers. Resolves the two sprites, locks them, turns the script's numbers into
// BlendParams and unlocks on every path after a successful lock. While skipping it succeeds before
// looking at the sprites, so a missing one is not reported then.
int Blend(GameContext* ctx, const Transfer& t, bool rotating, const char* name) {
  if (!GraphLayerOk(t.layer) || !GraphLayerOk(t.source)) return 0;
  if (GraphSkipping(ctx)) return 1;
  const KuvHandle dst = Sprite(ctx, t.layer), src = Sprite(ctx, t.source);
  if (!dst) {
    CommandTrace("*** ERROR %s NOT layerD %d", name, t.layer);
    return 0;
  }
  if (!src) {
    CommandTrace("*** ERROR %s NOT layerS %d", name, t.source);
    return 0;
  }
  KuvApi& kuv = Kuv();
  int dp = 0, dh = 0, sp = 0, sh = 0;
  uint32_t* dpx = kuv.KuvSpriteLock(dst, &dp, &dh);
  if (!dpx) {
    CommandTrace("*** ERROR %s: lock error layerD %d", name, t.layer);
    return 0;
  }
  // One sprite used as both ends is locked and unlocked once, and the source then views the
  // destination's pixels.
  const bool same = src == dst;
  uint32_t* spx = dpx;
  sp = dp;
  sh = dh;
  if (!same && !(spx = kuv.KuvSpriteLock(src, &sp, &sh))) {
    CommandTrace("*** ERROR %s: lock error layerS %d", name, t.source);
    kuv.KuvSpriteUnlock(dst);
    return 0;
  }
  comp::BlendParams b;
  comp::BlendParamsInit(&b);
  b.srcX = t.sx;
  b.srcY = t.sy;
  // Sizes go on as magnitudes and the sign becomes a flip: sw -64 gives width 64 and, without
  // rotation, flipX.
  const int32_t sw = int32_t(std::abs(int64_t(t.sw))), shh = int32_t(std::abs(int64_t(t.sh)));
  b.srcWidth = sw;
  b.srcHeight = shh;
  // The colour carries two values: 0x80FF0000 gives tint 0xFF0000 and opacity 128.
  b.tint = uint32_t(t.colour) & 0xFFFFFFu;
  b.opacity = uint8_t(uint32_t(t.colour) >> 24);
  b.mode = t.flags & 0xFF;
  // These two bits switch a feature off: flags 0x302 means mode 2 without source alpha and without
  // bilinear sampling.
  b.useSourceAlpha = (t.flags & 0x100) == 0;
  b.bilinear = (t.flags & 0x200) == 0;
  if (!rotating) {
    b.flipX = t.sw < 0;
    b.flipY = t.sh < 0;
  } else {
    // The low 16 bits are a fraction of a full turn: 0x4000 is a quarter turn, and -0x4000 becomes
    // 0xC000, three quarters.
    if (t.angle != 0) b.angle = float(double(uint32_t(t.angle) & 0xFFFFu) * 2.0 * M_PI / 65536.0);
    // A destination 200 wide from a source 100 wide gives 2.0. A zero source size would divide by
    // zero, so the value from BlendParamsInit is kept.
    if (sw != 0) b.scaleX = float(std::abs(double(t.dw)) / double(sw));
    if (shh != 0) b.scaleY = float(std::abs(double(t.dh)) / double(shh));
    // Without bit 0x400 the pivot is the middle of the source rectangle, 50.0 for a width of 100.
    b.pivotX = (t.flags & 0x400) ? float(t.pivotX) : float(sw) / 2.0f;
    b.pivotY = (t.flags & 0x400) ? float(t.pivotY) : float(shh) / 2.0f;
    // Negative sizes on both sides cancel each other out.
    b.flipX = (t.dw < 0) != (t.sw < 0);
    b.flipY = (t.dh < 0) != (t.sh < 0);
    b.grayscale = (t.flags & 0x800) != 0;
    b.fill = (t.flags & 0x1000) != 0;
    if (t.hue != 0) b.hueShift = t.hue;
    b.saturation = t.saturation;
    b.value = t.value;
  }
  const comp::PixelImage dv{dpx, dp, dh, dp}, sv{spx, sp, sh, sp};
  comp::BlendTransfer(dv, sv, t.dx, t.dy, b);
  kuv.KuvSpriteUnlock(dst);
  if (!same) kuv.KuvSpriteUnlock(src);
  return 1;
}

int SpBitbltEx(GameContext* ctx) {
  // Arguments this command does not take stay zero; Blend ignores dw and dh when not rotating.
  Transfer t{};
  for (int32_t* v : {&t.layer, &t.dx, &t.dy, &t.sw, &t.sh, &t.source, &t.sx, &t.sy, &t.flags, &t.colour})
    *v = AdvArgPop(ctx);
  return Blend(ctx, t, false, "sp_bitblt_ex");
}

int SpRotStretchblt(GameContext* ctx) {
  Transfer t{};
  for (int32_t* v : {&t.layer, &t.dx, &t.dy, &t.dw, &t.dh, &t.source, &t.sx, &t.sy, &t.sw, &t.sh, &t.flags,
                     &t.colour, &t.angle, &t.pivotX, &t.pivotY, &t.hue, &t.saturation, &t.value})
    *v = AdvArgPop(ctx);
  return Blend(ctx, t, true, "sp_rot_stretchblt");
}

}  // namespace

void RegisterGraphMemoryCommands(CommandTable& table) {
  table.Set(CMD_sp_lock_memory, SpLockMemory);
  table.Set(CMD_sp_unlock_memory, SpUnlockMemory);
  table.Set(CMD_sp_read_byte, SpReadByte);
  table.Set(CMD_sp_read_dword, SpReadDword);
  table.Set(CMD_sp_write_byte, SpWriteByte);
  table.Set(CMD_sp_write_dword, SpWriteDword);
  table.Set(CMD_sp_copy_memory, SpCopyMemory);
  table.Set(CMD_sp_get_info, SpGetInfo);
  table.Set(CMD_sp_render_list_clear, SpRenderListClear);
  table.Set(CMD_sp_render_list_add, SpRenderListAdd);
  table.Set(CMD_sp_render_list_draw, SpRenderListDraw);
  table.Set(CMD_sp_bitblt_ex, SpBitbltEx);
  table.Set(CMD_sp_rot_stretchblt, SpRotStretchblt);
}
