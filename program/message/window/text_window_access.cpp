/*
 * Gives bounded access to the window's text fields, to the speaker colours inside the SystemRecord
 * and to a pool of reveal mask buffers. The text setters cut and zero-fill a field, and the
 * getters return views into it that change with the next set. Mask buffers live in the shared
 * slots of g_buffers; an id from AdvMaskBufferAlloc is resolved through BufferOf, which refuses it
 * once its slot is freed or reused.
 */
#include "program/message/window/text_window_access.h"

#include <cstring>
#include <string>

#include "host/zeroed_array.h"
#include "program/engine/state/util.h"
#include "program/kuvapi/kuv_api.h"

namespace {

std::string_view FieldOf(const char* field, size_t size) { return {field, strnlen(field, size)}; }

// One byte is kept back for the terminator, so a 32-byte field takes at most 31. The rest is
// zeroed so nothing of a longer earlier text stays behind. The text must not be a view of the same
// field, since memcpy forbids overlap.
void FieldSet(char* field, size_t size, std::string_view text) {
  int keep = UtilCharacterCut(text.data(), int(text.size()), int(size) - 1);
  std::memcpy(field, text.data(), size_t(keep));
  std::memset(field + keep, 0, size - size_t(keep));
}

struct MaskBuffer {
  uint16_t generation = 0;
  bool used = false;
  host::ZeroedArray<uint8_t> bytes;  // untouched pages stay unbacked
};
std::vector<MaskBuffer> g_buffers;

// The low half of an id is the slot number plus 1, the high half the generation. The pointer is
// only good until g_buffers grows.
MaskBuffer* BufferOf(uint32_t id) {
  uint32_t index = id & 0xFFFFu, generation = id >> 16;
  if (id == 0 || index == 0 || index > g_buffers.size()) return nullptr;
  MaskBuffer& b = g_buffers[index - 1];
  return b.used && b.generation == generation ? &b : nullptr;
}

}  // namespace

std::string_view AdvTextNameOf(const GameContext* ctx) {
  return FieldOf(ctx->textWindow.nameText, sizeof ctx->textWindow.nameText);
}
std::string_view AdvTextPageOf(const GameContext* ctx) {
  return FieldOf(ctx->textWindow.pageText, sizeof ctx->textWindow.pageText);
}
std::string_view AdvTextVoiceOf(const GameContext* ctx) {
  return FieldOf(ctx->textWindow.voiceName, sizeof ctx->textWindow.voiceName);
}
void AdvTextNameSet(GameContext* ctx, std::string_view text) {
  FieldSet(ctx->textWindow.nameText, sizeof ctx->textWindow.nameText, text);
}
void AdvTextPageSet(GameContext* ctx, std::string_view text) {
  FieldSet(ctx->textWindow.pageText, sizeof ctx->textWindow.pageText, text);
}
void AdvTextVoiceSet(GameContext* ctx, std::string_view text) {
  FieldSet(ctx->textWindow.voiceName, sizeof ctx->textWindow.voiceName, text);
}

NameColourEntry AdvNameColourGet(const SystemRecord& system, int i) {
  NameColourEntry e{};
  if (i < 0 || i >= kNameColourCount) return e;
  std::memcpy(&e, reinterpret_cast<const uint8_t*>(&system) + kNameColourTableAt + size_t(i) * sizeof e, sizeof e);
  // A record may hold 32 name bytes without a terminator, so the copy is cut to 31.
  e.name[sizeof e.name - 1] = '\0';
  return e;
}

void AdvNameColourSet(SystemRecord* system, int i, const NameColourEntry& entry) {
  if (i < 0 || i >= kNameColourCount) return;
  std::memcpy(reinterpret_cast<uint8_t*>(system) + kNameColourTableAt + size_t(i) * sizeof entry, &entry,
              sizeof entry);
}
static_assert(kNameColourTableAt + kNameColourCount * sizeof(NameColourEntry) == sizeof(SystemRecord));

uint32_t AdvMaskBufferAlloc(size_t bytes) {
  size_t index = 0;
  while (index < g_buffers.size() && g_buffers[index].used) ++index;
  if (index == g_buffers.size()) {
    // The slot number plus 1 has to fit in 16 bits.
    if (g_buffers.size() >= 0xFFFF) return 0;
    g_buffers.emplace_back();
  }
  MaskBuffer& b = g_buffers[index];
  b.used = true;
  // A slot's first id is 0x00010001 for slot 0; after a free and reuse it is 0x00020001, and the
  // old id no longer matches.
  b.generation = uint16_t(b.generation + 1);
  b.bytes = host::ZeroedArray<uint8_t>(bytes);
  return uint32_t(b.generation) << 16 | uint32_t(index + 1);
}

uint8_t* AdvMaskBufferData(uint32_t id) {
  MaskBuffer* b = BufferOf(id);
  return b ? b->bytes.data() : nullptr;
}

size_t AdvMaskBufferSize(uint32_t id) {
  MaskBuffer* b = BufferOf(id);
  return b ? b->bytes.size() : 0;
}

void AdvMaskBufferFree(uint32_t id) {
  MaskBuffer* b = BufferOf(id);
  if (!b) return;
  // The slot and its generation stay in the vector, which keeps the other ids' indices valid.
  b->used = false;
  b->bytes = host::ZeroedArray<uint8_t>();
}

void AdvDumpTextInfo(GameContext* ctx) {
  // The views carry no terminator of their own, so they are copied for %s.
  const std::string name(AdvTextNameOf(ctx)), voice(AdvTextVoiceOf(ctx)), page(AdvTextPageOf(ctx));
  Kuv().KuvDebugPrintf(0, "", "name=%s / voice=%s / %s", name.c_str(), voice.c_str(), page.c_str());
}
