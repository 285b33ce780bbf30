// Expands arbitrary bytes as a message text, then wraps the result as a save
// text, each into a buffer of exactly 4096 bytes; both stay terminated
// inside it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/support/engine_support.h"
#include "program/message/text/text_expand.h"
#include "tests/program/message/text/fake_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakeKuv* kuv = new FakeKuv;
  static FakeFont* font = new FakeFont(*kuv);
  kuv->calls.clear();
  GameState* gs = fuzz::FreshState();
  GameContext* ctx = &gs->ctx;
  // The player name and a few memory words from the input's first bytes.
  const size_t head = size < 40 ? size : 40;
  std::memcpy(ctx->playerName.name, data, head < 32 ? head : 32);
  ctx->playerName.length = head > 32 ? int8_t(data[32]) : 0;
  ctx->vars.userMemory[1] = head > 36 ? int32_t(uint32_t(data[33]) << 24 | data[34]) : 0;
  ctx->vars.tempMemory[4095] = INT32_MIN;
  const std::string text(reinterpret_cast<const char*>(data) + head, size - head);
  auto out = std::make_unique<char[]>(4096);
  if (AdvTextExpand(ctx, out.get(), 4096, text.c_str()) != 1) std::abort();
  if (!std::memchr(out.get(), 0, 4096)) std::abort();
  auto wrapped = std::make_unique<char[]>(4096);
  font->size = 24;
  AdvSaveTextWrap(wrapped.get(), 4096, out.get(), 200, 100 + (size & 0x3FF), 24);
  if (!std::memchr(wrapped.get(), 0, 4096)) std::abort();
  return 0;
}
