/*
 * Keeps script memory as numbered blocks in one map and checks each buffer access against the
 * block it names. Create replaces, so the old contents are gone even if the new buffer then fails.
 * Get, Set and Copy go through At, whose null they turn into 0, no write or false.
 */
#include "program/engine/vmem/vmem_blocks.h"

#include <cstring>

#include <new>

bool VmemBlocks::Create(uint32_t id, int32_t size, int32_t kind) {
  Free(id);
  VmemBlock block;
  block.id = id;
  block.kind = kind;
  block.size = kind == kVmemStrings ? 0 : size;
  if (kind == kVmemBytes) {
    if (size < 0) return false;
    try {
      block.buffer.assign(size_t(size), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    block.hasBuffer = true;
  }
  blocks_.emplace(id, std::move(block));
  return true;
}

bool VmemBlocks::Free(uint32_t id) {
  auto it = blocks_.find(id);
  if (it == blocks_.end()) return false;
  blocks_.erase(it);
  return true;
}

void VmemBlocks::FreeAll() {
  blocks_.clear();
}

// The pointer holds until the block itself is replaced or freed; adding other blocks does not move
// it.
VmemBlock* VmemBlocks::Find(uint32_t id) {
  auto it = blocks_.find(id);
  return it == blocks_.end() ? nullptr : &it->second;
}

uint8_t* VmemBlocks::At(uint32_t id, int32_t offset, int32_t width) {
  VmemBlock* block = Find(id);
  // The sum is taken in 64 bits: offset 2147483647 with width 4 would overflow in 32.
  if (!block || !block->hasBuffer || offset < 0 || width < 0 || int64_t(offset) + width > block->size) return nullptr;
  return block->buffer.data() + offset;
}

uint32_t VmemBlocks::Get(uint32_t id, int32_t offset, int width) {
  const uint8_t* p = At(id, offset, width);
  uint32_t value = 0;
  // Goes from the last byte down, so the bytes 0x34 0x12 give 0x1234.
  for (int i = width - 1; p && i >= 0; --i) value = value << 8 | p[i];
  return value;
}

void VmemBlocks::Set(uint32_t id, int32_t offset, int width, uint32_t value) {
  uint8_t* p = At(id, offset, width);
  for (int i = 0; p && i < width; ++i) p[i] = uint8_t(value >> (8 * i));
}

bool VmemBlocks::Copy(uint32_t destination, int32_t destinationOffset, uint32_t source, int32_t sourceOffset,
                      int32_t length) {
  uint8_t* to = At(destination, destinationOffset, length);
  const uint8_t* from = At(source, sourceOffset, length);
  if (!to || !from) return false;
  std::memmove(to, from, size_t(length));
  return true;
}

VmemBlocks& AdvVmemBlocks() {
  static VmemBlocks blocks;
  return blocks;
}
