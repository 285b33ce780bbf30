// Script memory beyond the integer memories: numbered blocks that are byte
// buffers (read and written little-endian at byte offsets) or string maps
// from an integer key to a text. The blocks live for the whole run: not part
// of the game state, not saved, not touched by a reset or a load.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

struct VmemBlock {
  uint32_t id = 0;
  int32_t kind = 0;             // 0 bytes, 1 strings, other: no buffer
  int32_t size = 0;             // bytes of the buffer (kind 0), 0 for kind 1
  std::vector<uint8_t> buffer;  // kind 0: size bytes, zero-filled; else empty
  bool hasBuffer = false;
  std::map<int32_t, std::string> strings;
};

enum : int32_t { kVmemBytes = 0, kVmemStrings = 1 };

class VmemBlocks {
 public:
  VmemBlocks() : blocks_(8) {}
  VmemBlocks(const VmemBlocks&) = delete;
  VmemBlocks& operator=(const VmemBlocks&) = delete;

  // Replaces a block of the id; false when the buffer could not be allocated
  // (the old block is gone all the same).
  bool Create(uint32_t id, int32_t size, int32_t kind);
  bool Free(uint32_t id);
  void FreeAll();
  VmemBlock* Find(uint32_t id);

  // The buffer at offset when width bytes from there lie inside a byte block;
  // else null.
  uint8_t* At(uint32_t id, int32_t offset, int32_t width);
  uint32_t Get(uint32_t id, int32_t offset, int width);
  void Set(uint32_t id, int32_t offset, int width, uint32_t value);
  // Copies length bytes; the ranges may overlap.
  bool Copy(uint32_t destination, int32_t destinationOffset, uint32_t source, int32_t sourceOffset, int32_t length);

 private:
  std::unordered_map<uint32_t, VmemBlock> blocks_;
};

// The blocks of the run.
VmemBlocks& AdvVmemBlocks();
